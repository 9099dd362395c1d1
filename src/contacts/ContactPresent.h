#pragma once
#include <functional>
#include <string>

// Whether the chat channel holds a contact: a member with the contact's nick (compared without
// regard to case) whom the chat server vouches for as the user of account userId.
using ContactPresent = std::function<bool(const std::string& nick, const std::string& userId)>;
