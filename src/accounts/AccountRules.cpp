/*
 * Checks the fields that the account dialogs and the service share: user names, new passwords,
 * e-mail addresses and control characters, plus the text that states the password rule. Letters
 * and digits are plain ASCII ranges, so bytes above 127 count as neither and fail the user-name
 * check.
 */
#include "accounts/AccountRules.h"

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

bool HasAnyOf(std::string_view text, std::string_view characters)
{
    return text.find_first_of(characters) != std::string_view::npos;
}
} // namespace

bool IsValidUserName(std::string_view name)
{
    // The size test comes first, so front() below always has a character.
    if (name.empty() || name.size() > MaxUserNameLength)
        return false;
    // "2pac" and "-x" are refused here; "a-2" gets past.
    if (IsDigit(name.front()) || name.front() == '-')
        return false;
    constexpr std::string_view Specials = "-[]\\`^{}|";
    return std::all_of(name.begin(), name.end(), [&](char c) {
        return IsAsciiLetter(c) || IsDigit(c) || Specials.find(c) != std::string_view::npos;
    });
}

// The first check that fails is the one reported: a 200-character password holding "&" gives
// TooLong, not QueryBreaking.
PasswordProblem FindPasswordProblem(std::string_view password)
{
    if (password.empty())
        return PasswordProblem::Empty;
    if (password.size() > MaxPasswordLength)
        return PasswordProblem::TooLong;
    if (HasControlCharacters(password))
        return PasswordProblem::ControlCharacter;
    if (HasAnyOf(password, QueryBreakingCharacters))
        return PasswordProblem::QueryBreaking;
    if (password.find(';') != std::string_view::npos)
        return PasswordProblem::Separator;
    // Empty passwords returned earlier, so front() and back() are valid here.
    if (password.front() == ' ' || password.back() == ' ')
        return PasswordProblem::BlankAtEnd;
    return PasswordProblem::None;
}

std::string PasswordRuleText()
{
    std::string refused;
    // For "&%" this builds "& % ", giving "without & % ; and without blanks at either end".
    for (const char c : QueryBreakingCharacters)
        refused.append(1, c).append(" ");
    return "passwords take 1 to " + std::to_string(MaxPasswordLength) + " characters without " + refused +
           "; and without blanks at either end";
}

bool IsValidEmail(std::string_view email)
{
    if (email.size() > MaxEmailLength || HasControlCharacters(email) || HasAnyOf(email, " ") ||
        HasAnyOf(email, QueryBreakingCharacters))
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
        // Bytes are read unsigned, so UTF-8 bytes above 127 do not count as control characters.
        return code < 32 || code == 127;
    });
}
