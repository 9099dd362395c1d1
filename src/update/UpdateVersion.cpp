/*
 * Helpers for comparing versions and checking files. ParseUpdateVersion packs a four-part version
 * into the two 32-bit numbers that IsOlderVersion compares. AdditiveChecksum and FileSha256 each
 * read a file in 4 KiB blocks to produce their checksum.
 */
#include "update/UpdateVersion.h"

#include "platform/Files.h"

#include <charconv>
#include <fstream>
#include <sodium.h>
#include <vector>

std::optional<UpdateVersion> ParseUpdateVersion(const std::string& text)
{
    const char separator = text.find(',') != std::string::npos ? ',' : '.';
    uint32_t parts[4] = {0, 0, 0, 0};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = text.find(separator, pos);
        // Exactly four parts are needed: the first three must end at a separator and the last must
        // run to the end. "1.2.3" and "1.2.3.4.5" both fail.
        if ((end == std::string::npos) != (i == 3))
            return std::nullopt;
        if (end == std::string::npos)
            end = text.size();
        const char* first = text.data() + pos;
        const char* last = text.data() + end;
        // Reading into uint16 keeps each part within 0 to 65535. "65536", an empty part or a sign
        // makes the text no version.
        uint16_t value = 0;
        const auto [stop, ec] = std::from_chars(first, last, value);
        if (first == last || ec != std::errc() || stop != last)
            return std::nullopt;
        parts[i] = value;
        pos = end + 1;
    }
    return UpdateVersion{static_cast<int32_t>(parts[0] << 16 | parts[1]),
                         static_cast<int32_t>(parts[2] << 16 | parts[3])};
}

bool IsOlderVersion(const UpdateVersion& a, const UpdateVersion& b)
{
    return a.high < b.high || (a.high == b.high && a.low < b.low);
}

int32_t AdditiveChecksum(const std::string& path)
{
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in)
        return -1;
    // Example: a file holding bytes 1 and 2 gives 0xFFFFFFFF + 3, wrapped to 2. An empty file
    // gives -1, just like an unreadable one.
    uint32_t sum = 0xFFFFFFFFu;
    char block[4096];
    // gcount covers the short last block that sets the failure flag.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            sum += static_cast<unsigned char>(block[i]);
    }
    return static_cast<int32_t>(sum);
}

std::string FileSha256(const std::string& path)
{
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in || sodium_init() < 0)
        return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block),
                                  static_cast<unsigned long long>(in.gcount()));
    // bad() tells a read error apart from the normal end of file.
    if (in.bad())
        return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    // The 32-byte digest becomes 64 hex digits plus the terminating NUL.
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}
