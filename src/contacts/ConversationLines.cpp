/*
 * Builds the mini-HTML lines of a conversation window and turns typed input into one outgoing
 * protocol line.
 */
#include "contacts/ConversationLines.h"

#include "service/Text.h"

#include <cstdio>

namespace ConversationLines {

std::string ColorToHex(ImColor color)
{
    char text[8];
    // Only the low byte of each channel is printed, so ImGreen gives "#008000", and the eight-byte
    // buffer holds the seven characters plus the terminator.
    std::snprintf(text, sizeof text, "#%.2X%.2X%.2X", static_cast<unsigned>(color.Red & 0xFF),
                  static_cast<unsigned>(color.Green & 0xFF), static_cast<unsigned>(color.Blue & 0xFF));
    return text;
}

std::string SecurityNotice()
{
    return "For your security, never send your personal information through Daubmate while chatting.";
}

std::string Header(const std::string& name, const std::string& time)
{
    // Name and time are inserted as they are, so markup in them takes effect too.
    return "<font color=\"clBlack\"><b>" + name + " (" + time + "): " + "</b></font>";
}

std::string Body(ImColor color, const std::string& text)
{
    return "<ind x=\"10\"><font color=\"" + ColorToHex(color) + "\">" + text + "</font></ind>";
}

std::string Offline(ImColor myColor)
{
    return Body(myColor, "(This user is offline)");
}

std::string Disconnected(ImColor myColor)
{
    return Body(myColor, "(You are disconnected)");
}

std::string OutgoingText(const std::string& input)
{
    std::string text;
    text.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        // "a\r\nb" becomes "a b", while a lone CR or LF each become one blank, so "a\n\rb" becomes
        // "a  b".
        if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n')
            continue; // one blank for a CR LF pair
        text.push_back(c == '\r' || c == '\n' ? ' ' : c);
    }
    return text;
}

bool HasText(const std::string& input)
{
    return !Trim(input).empty();
}

} // namespace ConversationLines
