/*
 * Checks and makes the Ed25519 signature section at the end of a control file with libsodium.
 * VerifyControlFile finds the last "[signature]" header that starts a line, reads the hex
 * signature after it, and verifies every byte before the header against the public key; it returns
 * that body only when the check passes. SignControlFile appends a release section, signs the
 * result and appends the signature section, so its output passes VerifyControlFile for the
 * matching public key.
 */
#include "update/ControlFileSignature.h"

#include "service/Text.h"
#include "update/IniFile.h"

#include <sodium.h>
#include <vector>

namespace {
constexpr std::string_view Marker = "[signature]";
constexpr std::string_view KeyName = "ed25519=";

// Needs exactly twice size hex digits with no separators (the ignore set is null), and every byte
// must be filled. Example: 64 digits give a 32-byte public key.
std::optional<std::vector<unsigned char>> FromHex(const std::string& hex, size_t size)
{
    std::vector<unsigned char> bytes(size);
    size_t length = 0;
    if (hex.size() != size * 2 ||
        sodium_hex2bin(bytes.data(), size, hex.data(), hex.size(), nullptr, &length, nullptr) != 0 || length != size)
        return std::nullopt;
    return bytes;
}
} // namespace

VerifiedControlFile VerifyControlFile(std::string_view text, const std::string& publicKeyHex)
{
    // sodium_init must succeed before other libsodium calls. Repeated calls return 1, which passes
    // this test.
    if (sodium_init() < 0)
        return {ControlFileCheck::BadSignature, {}};
    const auto key = FromHex(Trim(publicKeyHex), crypto_sign_PUBLICKEYBYTES);
    if (!key)
        return {ControlFileCheck::NoKey, {}};
    // The section header must start a line; the last one counts so that a signed text cannot
    // smuggle a second header in front of the real one.
    size_t at = std::string_view::npos;
    // Each search restarts one past the previous hit, so every occurrence is seen.
    for (size_t pos = text.find(Marker); pos != std::string_view::npos; pos = text.find(Marker, pos + 1))
        if (pos == 0 || text[pos - 1] == '\n')
            at = pos;
    if (at == std::string_view::npos)
        return {ControlFileCheck::Unsigned, {}};
    // Everything after the header is trimmed, so "ed25519=" must be the first non-blank text. Only
    // blank text may follow the digits, since FromHex takes the rest whole.
    const std::string rest = Trim(std::string(text.substr(at + Marker.size())));
    if (rest.compare(0, KeyName.size(), KeyName) != 0)
        return {ControlFileCheck::BadSignature, {}};
    const auto signature = FromHex(Trim(rest.substr(KeyName.size())), crypto_sign_BYTES);
    if (!signature)
        return {ControlFileCheck::BadSignature, {}};
    // The body keeps the line end just before the header, the same bytes SignControlFile signed.
    const std::string_view body = text.substr(0, at);
    if (crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                                    key->data()) != 0)
        return {ControlFileCheck::BadSignature, {}};
    return {ControlFileCheck::Valid, std::string(body)};
}

std::string SignControlFile(const std::string& text, const std::string& secretKeyHex, const ReleaseStamp& stamp)
{
    if (sodium_init() < 0)
        return {};
    const auto key = FromHex(secretKeyHex, crypto_sign_SECRETKEYBYTES);
    const IniFile ini = IniFile::Parse(text);
    if (!key || ini.HasKey("release", "serial") || ini.HasKey("release", "expires"))
        return {};
    std::string body = text;
    // A last line with no line end gets CR LF, so the release header starts a line of its own.
    if (!body.empty() && body.back() != '\n')
        body += "\r\n";
    body += FormatReleaseSection(stamp);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                         key->data());
    char hex[crypto_sign_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, signature, sizeof signature);
    // The release section ends in CR LF, so the appended header starts a line, as
    // VerifyControlFile requires.
    return body + std::string(Marker) + "\r\n" + std::string(KeyName) + hex + "\r\n";
}
