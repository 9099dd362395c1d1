/*
 * Builds the numbers for a period. It splits the period into equal slices that end with the
 * current hour or UTC day, and fetches each tally and the chat census peaks from storage. It
 * spreads them into one value per slice, and adds the top alerts and the per-site click counts.
 * Total and Peak reduce a series for the totals table.
 */
#include "server/console/NumbersReport.h"

#include <algorithm>
#include <ctime>

namespace {
constexpr int64_t Hour = 3600;
constexpr int64_t Day = 24 * Hour;
constexpr int AlertRows = 20;

// Puts each count at its bucket index and ignores out-of-range buckets. Slices with no count keep
// missing: 3 slices with bucket 1 = 5 and missing 0 give [0, 5, 0].
std::vector<int64_t> Spread(const std::vector<BucketCount>& counts, int slices, int64_t missing)
{
    std::vector<int64_t> values(static_cast<size_t>(slices), missing);
    for (const BucketCount& count : counts) {
        if (count.bucket >= 0 && count.bucket < slices)
            values[static_cast<size_t>(count.bucket)] = count.count;
    }
    return values;
}
} // namespace

std::optional<NumbersPeriod> ParseNumbersPeriod(const std::string& name)
{
    if (name == "day")
        return NumbersPeriod::Day;
    if (name == "week")
        return NumbersPeriod::Week;
    if (name == "month")
        return NumbersPeriod::Month;
    if (name == "year")
        return NumbersPeriod::Year;
    return std::nullopt;
}

PeriodSlices SlicesOf(NumbersPeriod period, int64_t now)
{
    const auto slices = [](int64_t end, int64_t size, int count) {
        return PeriodSlices{end - size * count, end, size, count};
    };
    // The window ends at the end of the current hour or UTC day. For a day, a now of 10:20 gives
    // 24 hourly slices from 11:00 the day before to 11:00.
    const int64_t endOfHour = (now / Hour + 1) * Hour;
    const int64_t endOfDay = (now / Day + 1) * Day;
    switch (period) {
    case NumbersPeriod::Day:
        return slices(endOfHour, Hour, 24);
    case NumbersPeriod::Week:
        return slices(endOfDay, Day, 7);
    case NumbersPeriod::Month:
        return slices(endOfDay, Day, 30);
    case NumbersPeriod::Year:
        return slices(endOfDay, 7 * Day, 52);
    }
    // Used only for a value outside the enum's four cases.
    return slices(endOfHour, Hour, 24);
}

std::string SliceLabel(NumbersPeriod period, int64_t sliceStart)
{
    const std::time_t time = static_cast<std::time_t>(sliceStart);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[16];
    // Day slices are labelled by UTC hour and the others by UTC month and day.
    std::strftime(text, sizeof text, period == NumbersPeriod::Day ? "%H:00" : "%m-%d", &parts);
    return text;
}

NumbersReport BuildNumbersReport(Storage& storage, NumbersPeriod period, int64_t now)
{
    NumbersReport report;
    report.period = period;
    report.slices = SlicesOf(period, now);
    const PeriodSlices& s = report.slices;
    const auto tally = [&](Tally kind) { return Spread(storage.Tallies(kind, s.from, s.to, s.bucket), s.count, 0); };
    report.logins = tally(Tally::Logins);
    report.newAccounts = tally(Tally::NewAccounts);
    report.siteClicks = tally(Tally::SiteClicks);
    report.messageClicks = tally(Tally::MessageClicks);
    // Chat slices without a census stay -1, apart from a real zero. Total counts them as 0, and
    // Peak gives -1 when every slice is missing.
    report.chatPeaks = Spread(storage.ChatCensusPeaks(s.from, s.to, s.bucket), s.count, -1);
    // At most AlertRows (20) alerts are listed.
    report.alerts = storage.AlertClicks(s.from, s.to, AlertRows);
    report.sites = storage.SiteClicks(s.from, s.to);
    return report;
}

int64_t Total(const std::vector<int64_t>& values)
{
    int64_t total = 0;
    for (int64_t value : values)
        total += std::max<int64_t>(value, 0);
    return total;
}

int64_t Peak(const std::vector<int64_t>& values)
{
    // The largest value in the series, or -1 for an empty one.
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}
