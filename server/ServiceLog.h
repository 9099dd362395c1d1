#pragma once
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

enum class LogFormat
{
    Text, // one readable line per event
    Json, // one JSON object per line, for log collectors
};

// One answered request, as the log shows it. page is the path without its query (query values
// carry passwords).
struct RequestLogRecord
{
    std::string requestId;
    std::string method;
    std::string page;
    int status = 0;
    double seconds = 0;
    std::string client;
};

// The service's log on stderr: events, and each answered request when request logging is on.
// Whatever outside input a line carries has its control bytes escaped, so a request cannot forge
// a line or send the terminal escapes. Safe to use from many threads.
class ServiceLog
{
public:
    ServiceLog(std::ostream& out, LogFormat format, bool logRequests);

    bool LogsRequests() const { return m_logRequests; }
    void Request(const RequestLogRecord& record);
    void Info(std::string_view message);
    // Something the operator should change; the text form says "daubmate-server: warning: ".
    void Warning(std::string_view message);
    void Error(std::string_view message, std::string_view requestId = {});

private:
    void Event(const char* level, std::string_view message, std::string_view requestId);
    void Write(const std::string& line);

    std::ostream& m_out;
    const LogFormat m_format;
    const bool m_logRequests;
    std::mutex m_mutex;
};

// text as the inside of a JSON string: escaped for the log first (LogText: control bytes and bytes
// above 126 as \xHH), then for JSON, so the line stays one line of valid UTF-8 whatever the text holds.
std::string JsonEscape(std::string_view text);
