/*
 * Converts between Windows-1252 bytes and QString one character at a time. Both directions share
 * HighTable, which holds the code points for bytes 0x80..0x9F; every other byte maps to the code
 * point of equal value.
 */
#include "platform/Codec1252.h"

#include <array>

namespace {
// Code points of 0x80..0x9F; 0 marks the five bytes Windows-1252 leaves undefined, which
// map to the C1 control of the same value (as Windows' own conversion does).
constexpr std::array<char16_t, 32> HighTable = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t ByteToUnicode(unsigned char b)
{
    // A zero entry falls through, so byte 0x81 returns code point 0x81.
    if (b >= 0x80 && b <= 0x9F && HighTable[b - 0x80] != 0)
        return HighTable[b - 0x80];
    return b;
}
} // namespace

QString Cp1252ToQString(const std::string& text)
{
    QString out;
    // Each byte becomes exactly one UTF-16 unit, so the output has the input's length.
    out.resize(static_cast<qsizetype>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        out[static_cast<qsizetype>(i)] = QChar(ByteToUnicode(static_cast<unsigned char>(text[i])));
    return out;
}

std::string QStringToCp1252(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII and 0xA0..0xFF are their own byte.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        // A character that matches no entry in the search below is written as '?'.
        char byte = '?';
        for (size_t i = 0; i < HighTable.size(); ++i) {
            // An undefined slot compares against its C1 control, so U+0081 goes back to byte 0x81
            // and the round trip holds.
            const char16_t mapped = HighTable[i] != 0 ? HighTable[i] : static_cast<char16_t>(0x80 + i);
            if (mapped == u) {
                byte = static_cast<char>(0x80 + i);
                break;
            }
        }
        out += byte;
    }
    return out;
}
