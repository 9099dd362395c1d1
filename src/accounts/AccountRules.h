#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// What an account's fields may hold. The account dialogs check these before anything is sent and
// the service checks them again, so the two cannot drift apart. Plain C++: the service links it.

// The chat nick is user name + "_" + id and the chat server takes at most 31 characters; 20
// leaves room for ids of up to ten digits.
inline constexpr size_t MaxUserNameLength = 20;
inline constexpr size_t MaxPasswordLength = 128;
inline constexpr size_t MaxEmailLength = 254;

// Characters that cannot travel whole in a request's query: the client's encoding cuts a value at
// "&" and sends a whole address unencoded when any value holds "%".
inline constexpr std::string_view QueryBreakingCharacters = "&%";

// A user name that is a valid start of a chat nick: letters, digits and - [ ] \ ` ^ { } |, not
// starting with a digit or "-", 1 to MaxUserNameLength characters. "_" is refused because it
// separates name and id in the nick.
bool IsValidUserName(std::string_view name);

// Why a new password cannot be taken; None when it can.
enum class PasswordProblem
{
    None,
    Empty,
    TooLong,
    ControlCharacter,
    // "&" or "%": it would reach the service changed.
    QueryBreaking,
    // ";" separates name and password in the stored log-in.
    Separator,
    // The stored log-in is trimmed when it is read back.
    BlankAtEnd,
};
PasswordProblem FindPasswordProblem(std::string_view password);
inline bool IsAcceptablePassword(std::string_view password)
{
    return FindPasswordProblem(password) == PasswordProblem::None;
}
// The whole rule in a few words, as the service gives it for a refusal.
std::string PasswordRuleText();

// One address: some text, "@", a domain with a dot inside; no blanks, control characters, "&" or
// "%"; at most MaxEmailLength characters.
bool IsValidEmail(std::string_view email);

// Any byte below 32 or 127.
bool HasControlCharacters(std::string_view text);
