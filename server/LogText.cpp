/*
 * Keeps printable ASCII as it is and writes every other byte, and the backslash, as \xHH, so the
 * input text "\x0A" logs as "\x5Cx0A", unlike a real line feed.
 */
#include "server/LogText.h"

std::string LogText(std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            escaped += c;
            continue;
        }
        escaped += "\\x";
        escaped += Hex[byte >> 4];
        escaped += Hex[byte & 0xF];
    }
    return escaped;
}
