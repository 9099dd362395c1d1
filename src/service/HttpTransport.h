#pragma once
#include <string>

// "!ERROR!" starts every failed service answer.
inline constexpr const char* ErrorAnswerPrefix = "!ERROR! - ";
bool IsErrorAnswer(const std::string& answer);
// An error answer carrying a 4xx status: the service answered and turned the request down, as
// opposed to an answer that never came (no connection, a broken transfer, a server failure).
bool IsRefusalAnswer(const std::string& answer);

// "http://" + host + "/sys/": the folder of every service page.
std::string ServiceBaseUrl(const std::string& serviceHost);
// The same for the host the client was built for.
std::string ServiceBaseUrl();

// GETs url (trimmed, query values encoded) and returns the trimmed body, or "!ERROR! - " + the
// status line received (nothing after the dash when none came). Never throws.
std::string HttpGetText(const std::string& url);

// GETs url (trimmed, not re-encoded) and writes the whole body to fileName; false on any
// failure, in which case the file is left as it was.
bool HttpDownloadFile(const std::string& url, const std::string& fileName);
