/*
 * Signs and checks chat tokens with libsodium's HMAC-SHA256. MakeChatToken and IsValidChatToken
 * both go through Signature over the same space-separated message, so a check recomputes it from
 * the token's own expiry and generation text and the claimed id, then compares. The optional
 * Storage adds the account checks only after the signature passes.
 */
#include "server/ChatToken.h"

#include "server/InputRules.h"
#include "server/Storage.h"

#include <sodium.h>

namespace {
std::string Signature(const std::string& key, const std::string& userId, const std::string& expiry,
                      const std::string& generation)
{
    const std::string message = "daubmate-chat " + userId + " " + expiry + " " + generation;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    // 32 MAC bytes give 64 hex digits plus the terminating NUL that sodium_bin2hex writes.
    char hex[2 * sizeof mac + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

bool IsDecimal(const std::string& text)
{
    // At most 18 digits stays below INT64_MAX; refusing leading zeros keeps one spelling per
    // number, the one std::to_string gives, which the generation comparison below relies on.
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos &&
           (text.size() == 1 || text[0] != '0');
}
} // namespace

std::string MakeChatToken(const std::string& key, int64_t userId, int64_t expiresAt, int64_t generation)
{
    const std::string expiry = std::to_string(expiresAt);
    const std::string generationText = std::to_string(generation);
    // E.g. expiresAt 5000, generation 3 gives "5000-3-" followed by 64 hex digits.
    return expiry + "-" + generationText + "-" + Signature(key, std::to_string(userId), expiry, generationText);
}

bool IsValidChatToken(const std::string& key, const std::string& userName, const std::string& token, int64_t now,
                      Storage* accounts)
{
    if (key.empty() || !IsDecimal(userName))
        return false;
    const size_t firstDash = token.find('-');
    const size_t secondDash = firstDash == std::string::npos ? std::string::npos : token.find('-', firstDash + 1);
    // Fewer than two dashes; any further dash lands in the signature part and fails its length
    // check.
    if (secondDash == std::string::npos)
        return false;
    const std::string expiry = token.substr(0, firstDash);
    const std::string generation = token.substr(firstDash + 1, secondDash - firstDash - 1);
    const std::string signature = token.substr(secondDash + 1);
    if (!IsDecimal(expiry) || !IsDecimal(generation))
        return false;
    const auto expiresAt = ParseInteger(expiry, 0, INT64_MAX);
    if (!expiresAt || *expiresAt <= now)
        return false;
    const std::string expected = Signature(key, userName, expiry, generation);
    // Lengths are compared first because sodium_memcmp compares a fixed count of bytes, in
    // constant time.
    if (signature.size() != expected.size() || sodium_memcmp(signature.data(), expected.data(), expected.size()) != 0)
        return false;
    const int64_t userId = *ParseInteger(userName, 0, INT64_MAX);
    // Without storage, or for the census account, signature and expiry alone decide.
    if (accounts == nullptr || userId == ChatCensusAccount)
        return true;
    const auto user = accounts->FindUserById(userId);
    // A new password moves the stored generation, so tokens made before it stop matching here.
    return user && user->disabledAt == 0 && std::to_string(user->chatTokenGeneration) == generation;
}
