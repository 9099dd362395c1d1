#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A version a.b.c.d as the two 32-bit numbers a*65536+b and c*65536+d.
struct UpdateVersion
{
    int32_t high = 0;
    int32_t low = 0;
};

// Four decimal parts separated by "." (by "," when the text holds a comma); anything else is
// no version.
std::optional<UpdateVersion> ParseUpdateVersion(const std::string& text);

// Signed comparison, high number first.
bool IsOlderVersion(const UpdateVersion& a, const UpdateVersion& b);

// -1 plus every byte of the file in 32-bit arithmetic; -1 when the file cannot be read.
int32_t AdditiveChecksum(const std::string& path);

// Lower-case hex SHA-256 of the file; empty when it cannot be read.
std::string FileSha256(const std::string& path);
