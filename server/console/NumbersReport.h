#pragma once
#include "server/Storage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The numbers an operator watches, over a period that ends now.

enum class NumbersPeriod
{
    Day,   // 24 hours, per hour
    Week,  // 7 days, per day
    Month, // 30 days, per day
    Year,  // 52 weeks, per week
};

std::optional<NumbersPeriod> ParseNumbersPeriod(const std::string& name); // "day", "week", "month", "year"

// The slices a period is cut into: slice i covers [from + i * bucket, from + (i + 1) * bucket).
// Slices end with the one that holds now and start on the hour (days and weeks: at midnight UTC).
struct PeriodSlices
{
    int64_t from = 0;
    int64_t to = 0;
    int64_t bucket = 0;
    int count = 0;
};
PeriodSlices SlicesOf(NumbersPeriod period, int64_t now);

// What a slice is called under its bar: "13:00" for hours, "05-01" for days and weeks.
std::string SliceLabel(NumbersPeriod period, int64_t sliceStart);

struct NumbersReport
{
    NumbersPeriod period = NumbersPeriod::Day;
    PeriodSlices slices;
    std::vector<int64_t> logins;      // per slice
    std::vector<int64_t> newAccounts; // per slice
    std::vector<int64_t> siteClicks;  // per slice: directory links and alert popups
    std::vector<int64_t> messageClicks;
    std::vector<int64_t> chatPeaks; // per slice; -1 where nobody counted
    std::vector<AlertClickCount> alerts;
    std::vector<SiteClickCount> sites;
};

NumbersReport BuildNumbersReport(Storage& storage, NumbersPeriod period, int64_t now);

int64_t Total(const std::vector<int64_t>& values);
// The largest value; -1 when there is none.
int64_t Peak(const std::vector<int64_t>& values);
