/*
 * Writes one log line per request or event to a shared stream, either as plain text or as one JSON
 * object per line. Request does nothing unless request logging was enabled. Info, Warning and
 * Error all go through Event, except that a text-format warning gets its own prefix. Write holds a
 * mutex and flushes with endl, so lines from concurrent callers stay whole.
 */
#include "server/ServiceLog.h"

#include "server/LogText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
// 2026-05-01T12:00:00.123Z
std::string UtcNow()
{
    const auto now = std::chrono::system_clock::now();
    // Milliseconds within the current second, appended to the whole-second UTC time.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    // gmtime_r fills the caller's own struct instead of a shared one.
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
    return text;
}

std::string Field(const char* name, std::string_view value)
{
    // Each field carries its own leading comma, so it can follow the time and level pair directly.
    return std::string(",\"") + name + "\":\"" + JsonEscape(value) + "\"";
}
} // namespace

std::string JsonEscape(std::string_view text)
{
    // LogText leaves printable ASCII only, so quotes and backslashes are all JSON has left to mark.
    std::string escaped;
    for (char c : LogText(text)) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

ServiceLog::ServiceLog(std::ostream& out, LogFormat format, bool logRequests)
    : m_out(out), m_format(format), m_logRequests(logRequests)
{}

void ServiceLog::Request(const RequestLogRecord& record)
{
    if (!m_logRequests)
        return;
    if (m_format == LogFormat::Text) {
        // Text format keeps only client, method, page and status, each passed through LogText.
        Write(LogText(record.client) + " " + LogText(record.method) + " " + LogText(record.page) + " " +
              std::to_string(record.status));
        return;
    }
    char duration[32];
    // Converts seconds to milliseconds, printed with three decimals.
    std::snprintf(duration, sizeof duration, "%.3f", record.seconds * 1000);
    // An answer the service failed to give is an error of its own; anything else is information.
    const char* level = record.status >= 500 ? "error" : "info";
    Write("{\"time\":\"" + UtcNow() + "\",\"level\":\"" + level + "\"" + Field("request_id", record.requestId) +
          Field("method", record.method) + Field("page", record.page) + ",\"status\":" + std::to_string(record.status) +
          ",\"duration_ms\":" + duration + Field("client", record.client) + "}");
}

void ServiceLog::Info(std::string_view message)
{
    Event("info", message, {});
}

void ServiceLog::Warning(std::string_view message)
{
    if (m_format == LogFormat::Text)
        Write("daubmate-server: warning: " + LogText(message));
    else
        Event("warning", message, {});
}

void ServiceLog::Error(std::string_view message, std::string_view requestId)
{
    Event("error", message, requestId);
}

void ServiceLog::Event(const char* level, std::string_view message, std::string_view requestId)
{
    if (m_format == LogFormat::Text) {
        Write(LogText(message));
        return;
    }
    std::string line = "{\"time\":\"" + UtcNow() + "\",\"level\":\"" + level + "\"";
    // request_id is added only when one is given.
    if (!requestId.empty())
        line += Field("request_id", requestId);
    Write(line + Field("message", message) + "}");
}

void ServiceLog::Write(const std::string& line)
{
    std::lock_guard lock(m_mutex);
    m_out << line << std::endl;
}
