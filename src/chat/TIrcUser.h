#pragma once
#include <string>

// One entry of the chat user registry.
struct TIrcUser
{
    std::string Nick;
    // user@host from the message prefix; may be empty.
    std::string Address;
    // Text of the user's last PART or QUIT.
    std::string Reason;
    int RefCount = 0;
};
