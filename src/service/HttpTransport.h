#pragma once
#include "net/NetSettings.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// "!ERROR!" starts every failed service answer.
inline constexpr const char* ErrorAnswerPrefix = "!ERROR! - ";
bool IsErrorAnswer(const std::string& answer);
// The status code of an error answer's status line; nothing when no status line came.
std::optional<int> ErrorAnswerStatus(const std::string& answer);
// An error answer carrying a 4xx status: the service answered and turned the request down, as
// opposed to an answer that never came (no connection, a broken transfer, a server failure).
// Too many attempts (429) asks for a wait instead (service/BusyAnswer.h).
bool IsRefusalAnswer(const std::string& answer);

// "http://host" for a bare "host[:port]"; a host given as "http://..." or "https://..." keeps
// its scheme (the service then speaks TLS).
std::string ServiceOrigin(const std::string& serviceHost);
// ServiceOrigin + "/sys/": the folder of every service page.
std::string ServiceBaseUrl(const std::string& serviceHost);
// The same for the host the client was built for.
std::string ServiceBaseUrl();

// What one request may cost: its connection's deadlines and trust, the size of its answer and
// the time the whole answer may take to arrive.
struct HttpCallLimits
{
    NetSettings net;
    uint64_t maxBodyBytes = 1024 * 1024;
    std::chrono::milliseconds answerTimeout{std::chrono::minutes(2)};
};

// GETs url (trimmed, query values encoded) and returns the trimmed body, or "!ERROR! - " + the
// status line received (nothing after the dash when none came: no connection, a deadline passed,
// an answer over its size), followed by the wait asked for when the service is busy
// (service/BusyAnswer.h). Never throws.
std::string HttpGetText(const std::string& url, const HttpCallLimits& limits = {});

// GETs url (trimmed, not re-encoded) and writes the whole body to fileName; false on any
// failure, in which case the file is left as it was.
bool HttpDownloadFile(const std::string& url, const std::string& fileName, const HttpCallLimits& limits = {});
