#pragma once
#include <cstdint>
#include <string>

// Chat tokens: the chat password the log-in answer hands out when the chat server binds chat
// identities to accounts. A token is good for one account id until it expires, and only the
// holder of the key can make one, so the chat server's check needs the key and no database:
//   <expiry, seconds since the epoch>-<HMAC-SHA256 of "daubmate-chat <id> <expiry>", hex>
std::string MakeChatToken(const std::string& key, int64_t userId, int64_t expiresAt);

// Whether token is a token for the account whose id is userName (decimal digits, nothing else)
// that has not expired at now.
bool IsValidChatToken(const std::string& key, const std::string& userName, const std::string& token, int64_t now);
