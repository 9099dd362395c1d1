#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The service turned a request away for now: it is busy (503) or has seen too many attempts
// (429). Neither is a refusal nor a missing answer: the same request may succeed after the wait
// the service asked for, which the error answer carries on a line of its own after the status
// line ("Retry-After: N").
struct BusyAnswer
{
    // The wait asked for in seconds; nothing when the service did not say.
    std::optional<int64_t> retryAfterSeconds;
};

// The error answer of a busy response: "!ERROR! - " + status line, then the wait when given.
std::string BusyErrorAnswer(const std::string& statusLine, std::optional<uint64_t> retryAfterSeconds);

// Whether a status turns a request away for now.
bool IsBusyStatus(int status);

// nullopt unless answer is the error answer of a busy or throttled request.
std::optional<BusyAnswer> ReadBusyAnswer(const std::string& answer);

// What to tell the user: "busy, try again in N seconds" (in minutes from two minutes on, "in a
// moment" when the service gave no wait).
std::string BusyText(const BusyAnswer& busy);
// Its second half: "try again in N seconds".
std::string BusyWaitText(const BusyAnswer& busy);
