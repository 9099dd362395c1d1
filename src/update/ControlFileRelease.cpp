#include "update/ControlFileRelease.h"

#include "update/IniFile.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace {
std::optional<int64_t> ParseNumber(const std::string& text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
} // namespace

std::optional<int64_t> ParseUtcTime(const std::string& text)
{
    // Fixed width, every field checked: "YYYY-MM-DDTHH:MM:SSZ".
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    auto field = [&](size_t at, size_t width) { return ParseNumber(text.substr(at, width)); };
    const auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const auto hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *year < 1970 || *month < 1 || *month > 12 ||
        *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    std::tm parts = {};
    parts.tm_year = static_cast<int>(*year - 1900);
    parts.tm_mon = static_cast<int>(*month - 1);
    parts.tm_mday = static_cast<int>(*day);
    parts.tm_hour = static_cast<int>(*hour);
    parts.tm_min = static_cast<int>(*minute);
    parts.tm_sec = static_cast<int>(*second);
    const std::time_t seconds = ::timegm(&parts);
    // timegm rolls 31 February over into March; such a date was never written by the signer.
    if (seconds == static_cast<std::time_t>(-1) || parts.tm_mday != *day)
        return std::nullopt;
    return static_cast<int64_t>(seconds);
}

std::string FormatUtcTime(int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts = {};
    ::gmtime_r(&time, &parts);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::optional<ReleaseStamp> ReadReleaseStamp(const IniFile& ini)
{
    const std::optional<int64_t> serial = ParseNumber(ini.ReadString("release", "serial"));
    const std::optional<int64_t> expires = ParseUtcTime(ini.ReadString("release", "expires"));
    if (!serial || *serial < 0 || !expires)
        return std::nullopt;
    return ReleaseStamp{*serial, *expires};
}

ReleaseCheck CheckRelease(const std::optional<ReleaseStamp>& stamp, int64_t now, int64_t highestSerial)
{
    if (!stamp)
        return ReleaseCheck::Missing;
    if (stamp->expires <= now)
        return ReleaseCheck::Expired;
    if (stamp->serial < highestSerial)
        return ReleaseCheck::Replayed;
    return ReleaseCheck::Fresh;
}

std::string FormatReleaseSection(const ReleaseStamp& stamp)
{
    return "[release]\r\nserial=" + std::to_string(stamp.serial) + "\r\nexpires=" + FormatUtcTime(stamp.expires) +
           "\r\n";
}
