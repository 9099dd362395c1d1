#include "server/ChatToken.h"

#include "server/InputRules.h"

#include <sodium.h>

namespace {
std::string Signature(const std::string& key, const std::string& userId, const std::string& expiry)
{
    const std::string message = "daubmate-chat " + userId + " " + expiry;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    char hex[2 * sizeof mac + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

bool IsDecimal(const std::string& text)
{
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos &&
           (text.size() == 1 || text[0] != '0');
}
} // namespace

std::string MakeChatToken(const std::string& key, int64_t userId, int64_t expiresAt)
{
    const std::string expiry = std::to_string(expiresAt);
    return expiry + "-" + Signature(key, std::to_string(userId), expiry);
}

bool IsValidChatToken(const std::string& key, const std::string& userName, const std::string& token, int64_t now)
{
    if (key.empty() || !IsDecimal(userName))
        return false;
    const size_t dash = token.find('-');
    if (dash == std::string::npos)
        return false;
    const std::string expiry = token.substr(0, dash);
    const std::string signature = token.substr(dash + 1);
    if (!IsDecimal(expiry))
        return false;
    const auto expiresAt = ParseInteger(expiry, 0, INT64_MAX);
    if (!expiresAt || *expiresAt <= now)
        return false;
    const std::string expected = Signature(key, userName, expiry);
    return signature.size() == expected.size() &&
           sodium_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}
