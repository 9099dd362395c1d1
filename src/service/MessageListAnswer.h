#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One system message. ID keeps the id as the service wrote it (it goes back in the tracking
// request); IdValue is the same id as a number, for comparing with the last id seen.
struct MessageEntry
{
    std::string ID;
    int32_t IdValue = 0;
    std::string Msg;
    std::string URL;
    int32_t TTL = 0;
};

// The messages read, in document order. Complete is false when reading stopped early: not
// XML, "size" missing or not an integer, fewer items than "size", or an item without "msg" or
// "url" or with an "id" or "ttl" that is missing or not an integer. The messages before that
// point are kept; the broken one is not.
struct MessageList
{
    std::vector<MessageEntry> Messages;
    bool Complete = false;
};

// Messages beyond this many in one answer are not read.
inline constexpr int32_t MaxMessages = 500;

MessageList ReadMessageList(const std::string& answer);
