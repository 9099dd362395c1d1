/*
 * Makes and checks six-digit time-based codes. Secrets are random bytes shown in base32. TotpCode
 * turns a secret and a 30-second step into a code by HMAC-SHA1 and truncation. MatchTotp compares
 * a typed code against the current step and its two neighbours. The provisioning address gives an
 * authenticator app the base32 secret and the escaped account.
 */
#include "server/Totp.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

namespace {
// A character's index here is its five-bit value, used for encoding and, through find, for
// decoding.
constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Letters, digits and the few marks an address may carry unescaped.
std::string UriEscape(const std::string& text)
{
    std::string escaped;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            escaped += static_cast<char>(c);
        } else {
            // Each byte not kept becomes %XY from its high and low nibble: a space (32) gives %20,
            // '@' (64) gives %40.
            static constexpr char Hex[] = "0123456789ABCDEF";
            escaped += '%';
            escaped += Hex[c >> 4];
            escaped += Hex[c & 15];
        }
    }
    return escaped;
}
} // namespace

std::string Base32Encode(std::string_view bytes)
{
    std::string text;
    uint32_t buffer = 0;
    int bits = 0;
    // Bits gather in buffer and leave five at a time from the top; only the low bits are ever
    // read, so bits shifted out of range do no harm.
    for (unsigned char byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            text += Alphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // Leftover bits are padded with zeros on the right: one byte is 8 bits, giving 5 plus 3
    // padded, two characters, while 20 bytes are 160 bits, exactly 32 characters.
    if (bits > 0)
        text += Alphabet[(buffer << (5 - bits)) & 31];
    return text;
}

std::optional<std::string> Base32Decode(std::string_view text)
{
    std::string bytes;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == ' ' || c == '=' || c == '-')
            continue;
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        const size_t value = Alphabet.find(upper);
        if (value == std::string_view::npos)
            return std::nullopt;
        buffer = (buffer << 5) | static_cast<uint32_t>(value);
        bits += 5;
        // Fewer than 8 bits remain before each character, so at most one byte completes per
        // character; trailing bits short of a byte are dropped.
        if (bits >= 8) {
            bytes += static_cast<char>((buffer >> (bits - 8)) & 255);
            bits -= 8;
        }
    }
    return bytes;
}

std::string TotpCode(std::string_view secret, int64_t step)
{
    // The step is written big-endian into eight bytes: step 1 gives seven zero bytes, then 1.
    unsigned char counter[8];
    for (int i = 7; i >= 0; --i) {
        counter[i] = static_cast<unsigned char>(step & 255);
        step >>= 8;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), counter, sizeof counter, mac, &macLength);
    // Dynamic truncation: four bytes at the offset the last nibble names, top bit cleared.
    const int offset = mac[macLength - 1] & 15;
    // An offset of at most 15 reads up to byte 18, inside the 20-byte SHA-1 result.
    const uint32_t number = (static_cast<uint32_t>(mac[offset] & 0x7f) << 24) |
                            (static_cast<uint32_t>(mac[offset + 1]) << 16) |
                            (static_cast<uint32_t>(mac[offset + 2]) << 8) | static_cast<uint32_t>(mac[offset + 3]);
    std::string code = std::to_string(number % 1000000);
    // Pads to six digits: 123 becomes 000123.
    return std::string(6 - code.size(), '0') + code;
}

std::optional<int64_t> MatchTotp(std::string_view secret, std::string_view code, int64_t now)
{
    // Only six-character codes go on, so the six-byte compare below never reads past the code.
    if (code.size() != 6 || secret.empty())
        return std::nullopt;
    const int64_t current = now / TotpStepSeconds;
    // The current step is tried first, then the ones before and after it: at now 59, current is 1,
    // then 0 and 2.
    for (int64_t step : {current, current - 1, current + 1}) {
        const std::string expected = TotpCode(secret, step);
        // sodium_memcmp takes the same time wherever the bytes differ.
        if (sodium_memcmp(expected.data(), code.data(), 6) == 0)
            return step;
    }
    return std::nullopt;
}

std::string NewTotpSecret()
{
    unsigned char bytes[20];
    randombytes_buf(bytes, sizeof bytes);
    // Twenty bytes encode to exactly 32 base32 characters, with no padding bits.
    return Base32Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string TotpProvisioningUri(const std::string& account, const std::string& base32Secret)
{
    // Only the account is escaped; the base32 secret holds only letters and digits.
    return "otpauth://totp/Daubmate:" + UriEscape(account) + "?secret=" + base32Secret +
           "&issuer=Daubmate&algorithm=SHA1&digits=6&period=30";
}
