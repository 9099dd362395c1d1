/*
 * Checks a proposed user name: 1 to 20 characters, each an ASCII letter, a digit or one of nine
 * punctuation marks, and not starting with a digit or a hyphen; "a-1" passes, while "1a" and "-a"
 * fail.
 */
#include "accounts/UserNameRule.h"

#include <algorithm>

namespace {
constexpr size_t LongestUserName = 20;

bool IsNickCharacter(char c)
{
    constexpr std::string_view Specials = "-[]\\`^{}|";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           Specials.find(c) != std::string_view::npos;
}
} // namespace

bool IsAllowedUserName(std::string_view name)
{
    if (name.empty() || name.size() > LongestUserName)
        return false;
    if ((name.front() >= '0' && name.front() <= '9') || name.front() == '-')
        return false;
    return std::all_of(name.begin(), name.end(), IsNickCharacter);
}
