#pragma once
#include <cstdint>
#include <string>

// An SZDD file holding bytes as plain literals (every flag bit set): valid for any decoder and
// enough to make test files. missingChar is the last character of the expanded name.
inline std::string MakeSzdd(const std::string& bytes, char missingChar)
{
    std::string out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += missingChar;
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((length >> (8 * i)) & 0xFF);
    for (size_t pos = 0; pos < bytes.size(); pos += 8) {
        const std::string group = bytes.substr(pos, 8);
        out += static_cast<char>((1u << group.size()) - 1);
        out += group;
    }
    return out;
}
