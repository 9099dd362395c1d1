#include "service/UrlDecode.h"

#include "service/Text.h"

namespace {
// The service's escapes may carry an assembler-style "H" suffix ("%4H" is byte 4); anything
// that still does not read as hexadecimal is byte 0.
char DecodePair(char first, char second)
{
    const int high = HexDigitValue(first);
    if (second == 'H')
        return static_cast<char>(high < 0 ? 0 : high);
    const int low = HexDigitValue(second);
    if (high < 0 || low < 0)
        return 0;
    return static_cast<char>(high * 16 + low);
}
} // namespace

std::string UrlDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '%' && i + 2 < text.size()) {
            out += DecodePair(text[i + 1], text[i + 2]);
            i += 2;
        } else if (ch == '+') {
            out += ' ';
        } else {
            out += ch;
        }
    }
    return out;
}
