/*
 * Builds and reads the error answers of requests the service turned away for now (429 or 503), and
 * words the wait for the user. BusyErrorAnswer writes the Retry-After line that ReadBusyAnswer
 * later searches for, so both depend on the same RetryAfterLine text and on ErrorAnswerStatus
 * reading the status code.
 */
#include "service/BusyAnswer.h"

#include "service/HttpTransport.h"

#include <algorithm>
#include <charconv>

namespace {
constexpr const char* RetryAfterLine = "\r\nRetry-After: ";
// Longer waits are no use to a person and would only overflow.
constexpr int64_t LongestWait = 7 * 24 * 3600;
} // namespace

std::string BusyErrorAnswer(const std::string& statusLine, std::optional<uint64_t> retryAfterSeconds)
{
    std::string answer = ErrorAnswerPrefix + statusLine;
    if (retryAfterSeconds)
        answer += RetryAfterLine + std::to_string(*retryAfterSeconds);
    return answer;
}

bool IsBusyStatus(int status)
{
    return status == 429 || status == 503;
}

std::optional<BusyAnswer> ReadBusyAnswer(const std::string& answer)
{
    const std::optional<int> status = ErrorAnswerStatus(answer);
    if (!status || !IsBusyStatus(*status))
        return std::nullopt;
    BusyAnswer busy;
    const size_t line = answer.find(RetryAfterLine);
    if (line == std::string::npos)
        return busy;
    const char* first = answer.data() + line + std::char_traits<char>::length(RetryAfterLine);
    const char* last = answer.data() + answer.size();
    uint64_t seconds = 0;
    // The number must run to the answer's end. "30" gives 30, while "30 s" or "-5" gives no wait.
    // A value over LongestWait is cut to it, and digits too many for 64 bits count as the longest
    // wait.
    const auto [end, error] = std::from_chars(first, last, seconds);
    if (error == std::errc() && end == last)
        busy.retryAfterSeconds = static_cast<int64_t>(std::min<uint64_t>(seconds, LongestWait));
    else if (error == std::errc::result_out_of_range)
        busy.retryAfterSeconds = LongestWait;
    return busy;
}

std::string BusyText(const BusyAnswer& busy)
{
    return "busy, " + BusyWaitText(busy);
}

std::string BusyWaitText(const BusyAnswer& busy)
{
    if (!busy.retryAfterSeconds)
        return "try again in a moment";
    // A wait of 0 reads as "1 second". From 120 seconds on, minutes are rounded up, so 150 seconds
    // gives (150 + 59) / 60 = 3 minutes.
    const int64_t seconds = std::max<int64_t>(*busy.retryAfterSeconds, 1);
    if (seconds < 120)
        return "try again in " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    return "try again in " + std::to_string((seconds + 59) / 60) + " minutes";
}
