/*
 * Reads, checks and writes the [release] section that dates a signed control file.
 * ReadReleaseStamp takes the serial and expiry from a parsed IniFile through ParseNumber and
 * ParseUtcTime. CheckRelease compares a stamp with the current time and the highest serial acted
 * on. FormatReleaseSection writes the stamp back, using FormatUtcTime for the expiry.
 */
#include "update/ControlFileRelease.h"

#include "update/IniFile.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace {
// The whole text must be one decimal integer in int64 range. from_chars takes a leading '-' but
// not '+' or spaces, so "-3" parses and " 3" does not.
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
    // Here the day is only held to 1–31; month lengths are left to ok() below. A second of 60
    // passes and rolls into the next minute, so "…23:59:60Z" gives the same count as the next day
    // at 00:00:00.
    if (!year || !month || !day || !hour || !minute || !second || *year < 1970 || *month < 1 || *month > 12 ||
        *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(static_cast<int>(*year)),
                              std::chrono::month(static_cast<unsigned>(*month)),
                              std::chrono::day(static_cast<unsigned>(*day))};
    // 31 February was never written by the signer.
    if (!date.ok())
        return std::nullopt;
    // sys_days counts days from 1970-01-01 UTC, so adding the clock gives Unix seconds. Example:
    // 1970-01-02T00:00:01Z gives 86401.
    const sys_seconds time = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second);
    return static_cast<int64_t>(time.time_since_epoch().count());
}

std::string FormatUtcTime(int64_t seconds)
{
    using namespace std::chrono;
    const sys_seconds time{std::chrono::seconds(seconds)};
    // floor, not truncation, keeps a negative count on the earlier day, so the clock part stays
    // within 0 to 86399. Example: 86401 gives "1970-01-02T00:00:01Z".
    const sys_days date = floor<days>(time);
    const year_month_day ymd(date);
    const hh_mm_ss clock(time - date);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<ReleaseStamp> ReadReleaseStamp(const IniFile& ini)
{
    const std::optional<int64_t> serial = ParseNumber(ini.ReadString("release", "serial"));
    const std::optional<int64_t> expires = ParseUtcTime(ini.ReadString("release", "expires"));
    // An unreadable field or a negative serial gives no stamp at all, which CheckRelease reports
    // as Missing.
    if (!serial || *serial < 0 || !expires)
        return std::nullopt;
    return ReleaseStamp{*serial, *expires};
}

// The order decides which answer wins: Missing, then Expired, then Replayed. An expiry equal to
// now already counts as expired. A serial equal to highestSerial is Fresh, so the same file can be
// acted on again.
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
