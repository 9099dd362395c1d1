/*
 * Takes a received protocol line apart into prefix, command, content and parameters, and compares
 * or folds nicks and channel names by ASCII case only. Parsing walks one position forward through
 * the text and skips runs of blanks between pieces.
 */
#include "chat/IrcLine.h"

namespace {

char FoldChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Index of the first character at or after pos that is not a blank.
size_t SkipBlanks(std::string_view text, size_t pos)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return pos;
}

} // namespace

IrcLine ParseIrcLine(std::string_view text)
{
    IrcLine line;
    size_t pos = 0;
    if (!text.empty() && text[0] == ':') {
        // With no blank, the prefix runs to the end of the text: min turns npos into the size, so
        // substr reads no further and the command comes out empty.
        const size_t end = std::min(text.find(' '), text.size());
        const std::string_view prefix = text.substr(1, end - 1);
        const size_t bang = prefix.find('!');
        if (bang == std::string_view::npos) {
            line.Address = prefix;
        } else {
            line.Nick = prefix.substr(0, bang);
            line.Address = prefix.substr(bang + 1);
        }
        pos = SkipBlanks(text, end);
    }
    const size_t commandEnd = std::min(text.find(' ', pos), text.size());
    line.Command = text.substr(pos, commandEnd - pos);
    pos = SkipBlanks(text, commandEnd);
    // Content is taken before the split, so it keeps the received spacing of every parameter.
    line.Content = text.substr(pos);

    while (pos < text.size()) {
        // A trailing parameter keeps its blanks: "PRIVMSG #c :hi there" gives the params "#c" and
        // "hi there".
        if (text[pos] == ':') {
            line.Params.emplace_back(text.substr(pos + 1));
            break;
        }
        const size_t end = std::min(text.find(' ', pos), text.size());
        line.Params.emplace_back(text.substr(pos, end - pos));
        pos = SkipBlanks(text, end);
    }
    return line;
}

bool IrcEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    }
    return true;
}

std::string IrcFold(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = FoldChar(c);
    return folded;
}
