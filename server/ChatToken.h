#pragma once
#include <cstdint>
#include <string>

class Storage;

// Chat tokens: the chat password the log-in answer hands out when the chat server binds chat
// identities to accounts. A token is good for one account id until it expires, and only the
// holder of the key can make one, so the chat server's check needs the key and no database:
//   <expiry, seconds since the epoch>-<generation>-<HMAC-SHA256 of
//   "daubmate-chat <id> <expiry> <generation>", hex>
// The generation is the account's chat token generation when the token was made; it moves
// with every new password, and a check that can read the accounts refuses older tokens.
std::string MakeChatToken(const std::string& key, int64_t userId, int64_t expiresAt, int64_t generation = 0);

// The account id of the console's chat census, which registers at the chat server like a client
// but never joins; ids of accounts start at 1, so no player is ever shown under it.
inline constexpr int64_t ChatCensusAccount = 0;

// Whether token is a token for the account whose id is userName (decimal digits, nothing else)
// that has not expired at now. With accounts, also whether that account exists, is not disabled
// and the token is of its current generation (the census's account exists in no database).
// Every check of a chat token goes through here.
bool IsValidChatToken(const std::string& key, const std::string& userName, const std::string& token, int64_t now,
                      Storage* accounts = nullptr);
