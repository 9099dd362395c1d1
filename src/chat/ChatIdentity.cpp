/*
 * Matches the user field of an address (the part before "@") against an account id; an empty id or
 * "-1" never matches.
 */
#include "chat/ChatIdentity.h"

std::string UserField(const std::string& address)
{
    const size_t at = address.find('@');
    return at == std::string::npos ? std::string() : address.substr(0, at);
}

bool IsChatUserOf(const std::string& address, const std::string& userId)
{
    return !userId.empty() && userId != "-1" && UserField(address) == userId;
}
