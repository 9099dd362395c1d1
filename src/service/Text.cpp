/*
 * Small text helpers: trimming blanks, reading hex digit values and splitting text into trimmed,
 * non-empty pieces.
 */
#include "service/Text.h"

namespace {
bool IsBlank(char c)
{
    // The cast keeps bytes of 128 and above from reading as negative, so only codes 0 to 32 count
    // as blank.
    return static_cast<unsigned char>(c) <= 32;
}
} // namespace

std::string Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    // Stopping at begin means an all-blank text yields an empty string.
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

int HexDigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

std::vector<std::string> SplitString(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t pos = text.find(separator, start);
        // Example: "a, ,b" split at "," gives "a" and "b"; an empty text gives no pieces.
        std::string piece =
            Trim(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        if (pos == std::string_view::npos)
            break;
        start = pos + 1;
    }
    return pieces;
}
