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
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool IsValidUserName(std::string_view name)
{
    if (name.empty() || name.size() > MaxUserNameLength)
        return false;
    if (IsDigit(name.front()) || name.front() == '-')
        return false;
    constexpr std::string_view Specials = "-[]\\`^{}|";
    return std::all_of(name.begin(), name.end(), [&](char c) {
        return IsAsciiLetter(c) || IsDigit(c) || Specials.find(c) != std::string_view::npos;
    });
}

bool IsValidSiteId(std::string_view id)
{
    if (id.empty() || id.size() > 16)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || IsDigit(c); });
}

std::optional<int64_t> ParseInteger(std::string_view text, int64_t min, int64_t max)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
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

bool IsValidEmail(std::string_view email)
{
    if (email.size() > MaxEmailLength || HasControlCharacters(email) || email.find(' ') != std::string_view::npos)
        return false;
    const size_t at = email.find('@');
    if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos)
        return false;
    const std::string_view domain = email.substr(at + 1);
    const size_t dot = domain.find('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

bool HasControlCharacters(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code < 32 || code == 127;
    });
}

bool IsSafeFileName(std::string_view name)
{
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

bool IsAcceptablePassword(std::string_view password)
{
    if (password.empty() || password.size() > MaxPasswordLength || HasControlCharacters(password))
        return false;
    if (password.find(';') != std::string_view::npos)
        return false;
    return password.front() != ' ' && password.back() != ' ';
}
