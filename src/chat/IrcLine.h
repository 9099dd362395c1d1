#pragma once
#include <string>
#include <string_view>
#include <vector>

// One received protocol line taken apart. A prefix with "!" names a user (nick before it,
// user@host after it); a prefix without "!" is a server, whose whole name goes to Address.
struct IrcLine
{
    std::string Nick;
    std::string Address;
    std::string Command;
    // Everything after the command: the parameter text as received.
    std::string Content;
    // Content split at blanks; a piece starting with ":" takes the rest of the line without it.
    std::vector<std::string> Params;
};

// Never fails: any byte sequence gives some line, possibly with an empty command.
IrcLine ParseIrcLine(std::string_view text);

// ASCII case-insensitive equality, the nick and channel comparison of the chat server.
bool IrcEqual(std::string_view a, std::string_view b);
std::string IrcFold(std::string_view text);
