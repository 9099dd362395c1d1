/*
 * Helpers for building answers: XmlEscape makes arbitrary bytes fit XML content and attributes,
 * and UrlEncodeLink percent-encodes link addresses byte by byte.
 */
#include "server/AnswerText.h"

std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        // Written as a character reference because XML parsers turn a literal carriage return into
        // a line feed.
        case '\r':
            out += "&#13;";
            break;
        default:
            // The cast matters: with a signed char, bytes of 128 and up would be negative and
            // become blanks; this way UTF-8 sequences pass through unchanged.
            if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

std::string UrlEncodeLink(std::string_view address)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    // Worst case: every byte becomes three characters.
    out.reserve(address.size() * 3);
    for (char c : address) {
        const auto code = static_cast<unsigned char>(c);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' ||
            c == '*' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // E.g. "a b/" gives "a+b%2F": high nibble first, upper-case hex.
            out += '%';
            out += Hex[code >> 4];
            out += Hex[code & 0x0F];
        }
    }
    return out;
}
