/*
 * Turns unix seconds into a minute-precision UTC text for pages to show.
 */
#include "server/TimeText.h"

#include <ctime>

std::string FormatUtc(int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}
