/*
 * Checks and normalises text that arrives from outside using plain ASCII ranges with no locale, so
 * bytes above 0x7F, such as UTF-8 sequences, never count as letters or digits. Each check pairs a
 * length cap with an allowed character set, and ParseInteger accepts only an optional minus sign
 * followed by digits.
 */
#include "server/InputRules.h"

#include <algorithm>

namespace {
bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

std::string AsciiLower(std::string_view text)
{
    // Only A to Z change; every other byte, including UTF-8, is copied unchanged, so the length
    // stays the same.
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool IsValidSiteId(std::string_view id)
{
    if (id.empty() || id.size() > 16)
        return false;
    // An upper-case letter is refused here rather than folded, so "Ab1" fails while "ab1" passes.
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || IsDigit(c); });
}

std::optional<int64_t> ParseInteger(std::string_view text, int64_t min, int64_t max)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // The 18-digit cap keeps the value below 10^18, under int64_t's maximum of about 9.22e18, so
    // the loop below cannot overflow. "", "-" and "+5" are refused, and "-0" gives 0.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), IsDigit))
        return std::nullopt;
    int64_t value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    if (negative)
        value = -value;
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

bool IsSafeFileName(std::string_view name)
{
    // Refusing a leading dot rules out ".", ".." and hidden names; "/" and "\" are outside the
    // allowed set, so the name stays a single component.
    if (name.empty() || name.size() > 100 || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '.' || c == '-' || c == '_'; });
}

bool IsValidHostHeader(std::string_view host)
{
    if (host.empty() || host.size() > 255)
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return IsAsciiLetter(c) || IsDigit(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}
