#pragma once
#include <string>

// Whose account a chat user is, as the chat server vouches for it. The server checks every
// client's account id (its USER name) and chat token when it registers, and shows a checked name
// as the user field of the client's address (user@host) without the "~" it puts before names it
// did not check. Anyone can take any free nick, so only the user field says who someone is.

// The user field of a "user@host" address; empty when there is none.
std::string UserField(const std::string& address);

// Whether a chat user with this address is the user of account userId.
bool IsChatUserOf(const std::string& address, const std::string& userId);
