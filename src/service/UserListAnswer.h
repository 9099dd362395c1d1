#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One user found by the contact search.
struct UserEntry
{
    std::string UserName;
    std::string Id;
};

// The users read, in the order of the answer. Complete is false when the answer could not be
// read to its end (not XML, "size" missing or not an integer, fewer items than "size", an
// item without "username" or "id"); the users read before that point are kept.
struct UserList
{
    std::vector<UserEntry> Users;
    bool Complete = false;
};

// Users beyond this many in one answer are not read.
inline constexpr int32_t MaxUsers = 2000;

UserList ReadUserList(const std::string& answer);
