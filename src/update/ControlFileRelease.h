#pragma once
#include <cstdint>
#include <optional>
#include <string>

class IniFile;

// What keeps an old signed control file from being served again: the signed text carries
//   [release]
//   serial=<number that grows with every signing>
//   expires=<YYYY-MM-DDTHH:MM:SSZ, UTC>
// and the client acts only on a file that has not expired and whose serial is not below the
// highest it has acted on.
struct ReleaseStamp
{
    int64_t serial = 0;
    int64_t expires = 0; // seconds since 1970, UTC
};

enum class ReleaseCheck
{
    Fresh,
    Missing, // no readable serial or expiry
    Expired,
    Replayed, // a lower serial than one already acted on
};

std::optional<ReleaseStamp> ReadReleaseStamp(const IniFile& ini);
ReleaseCheck CheckRelease(const std::optional<ReleaseStamp>& stamp, int64_t now, int64_t highestSerial);

// The section as the signer appends it, with CR LF line ends.
std::string FormatReleaseSection(const ReleaseStamp& stamp);
// "2026-05-01T12:00:00Z" to seconds since 1970; nothing for any other form.
std::optional<int64_t> ParseUtcTime(const std::string& text);
std::string FormatUtcTime(int64_t seconds);
