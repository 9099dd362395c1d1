#pragma once
#include <optional>
#include <string>
#include <string_view>

// A CTCP query carried in a PRIVMSG text framed by the byte 0x01.
struct IrcCtcpQuery
{
    std::string Command;
    std::string Argument;
};

// The query in a message text, or nothing when the text does not begin with 0x01. The command
// runs to the first blank (or the closing 0x01), the argument from there to the closing 0x01;
// a missing closing byte ends both at the end of the text.
std::optional<IrcCtcpQuery> ParseCtcpQuery(std::string_view text);
