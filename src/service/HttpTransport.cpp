/*
 * Holds the transport rules shared by the service code. It reads the "!ERROR!" answers that report
 * failed requests, builds service addresses from a configured host, and offers two GET helpers on
 * top of HttpClient. Both helpers collect the whole body in memory within the HttpCallLimits.
 * HttpGetText reports failure as an error answer string, HttpDownloadFile as false.
 */
#include "service/HttpTransport.h"

#include "BuildConfig.h"
#include "service/BusyAnswer.h"
#include "service/HttpClient.h"
#include "service/QueryEncoding.h"
#include "service/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

bool IsErrorAnswer(const std::string& answer)
{
    return answer.compare(0, 7, "!ERROR!") == 0;
}

std::optional<int> ErrorAnswerStatus(const std::string& answer)
{
    // "!ERROR! - HTTP/1.1 400 Bad Request": the status code follows the protocol name.
    const std::string_view prefix = ErrorAnswerPrefix;
    if (!answer.starts_with(prefix))
        return std::nullopt;
    const std::string_view statusLine = std::string_view(answer).substr(prefix.size());
    const size_t space = statusLine.find(' ');
    // "!ERROR! - HTTP/1.1 400 Bad Request" leaves "HTTP/1.1 400 Bad Request", whose first space is
    // at 8, so the code is read from 9. An answer with nothing after the dash has no status.
    if (!statusLine.starts_with("HTTP/") || space == std::string_view::npos || statusLine.size() < space + 4)
        return std::nullopt;
    const std::string_view code = statusLine.substr(space + 1, 3);
    if (!std::all_of(code.begin(), code.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

bool IsRefusalAnswer(const std::string& answer)
{
    const std::optional<int> status = ErrorAnswerStatus(answer);
    // 404 is a refusal. 429 counts as busy instead, and 5xx statuses are no refusal.
    return status && *status >= 400 && *status < 500 && !IsBusyStatus(*status);
}

std::string ServiceOrigin(const std::string& serviceHost)
{
    std::string origin = serviceHost;
    if (!origin.starts_with("http://") && !origin.starts_with("https://"))
        origin.insert(0, "http://");
    while (origin.ends_with('/'))
        origin.pop_back();
    return origin;
}

std::string ServiceBaseUrl(const std::string& serviceHost)
{
    return ServiceOrigin(serviceHost) + "/sys/";
}

std::string ServiceBaseUrl()
{
    return ServiceBaseUrl(BuildConfig::ServiceHost);
}

namespace {
HttpClient ClientWithin(const HttpCallLimits& limits)
{
    HttpRequestOptions options;
    options.net = limits.net;
    options.maxBodyBytes = limits.maxBodyBytes;
    options.answerTimeout = limits.answerTimeout;
    return HttpClient(options);
}
} // namespace

std::string HttpGetText(const std::string& url, const HttpCallLimits& limits)
{
    std::string body;
    HttpClient client = ClientWithin(limits);
    // Query values are encoded here but not in HttpDownloadFile, which only trims its url.
    const HttpResult result = client.Get(EncodeQueryString(Trim(url)), [&body](std::string_view chunk) {
        body.append(chunk);
        return true;
    });
    // Busy statuses keep the Retry-After wait for ReadBusyAnswer. Other failures carry only the
    // status line, which is empty when none came.
    if (!result.ok && IsBusyStatus(result.status))
        return BusyErrorAnswer(result.statusLine, result.retryAfterSeconds);
    if (!result.ok)
        return ErrorAnswerPrefix + result.statusLine;
    return Trim(body);
}

bool HttpDownloadFile(const std::string& url, const std::string& fileName, const HttpCallLimits& limits)
{
    // The whole body is held in memory, up to limits.maxBodyBytes, and no file is touched unless
    // the transfer succeeded.
    std::string body;
    HttpClient client = ClientWithin(limits);
    const HttpResult result = client.Get(Trim(url), [&body](std::string_view chunk) {
        body.append(chunk);
        return true;
    });
    if (!result.ok)
        return false;
    // Written beside the target and renamed over it, so a failed write never leaves a
    // truncated file where a good one was.
    const std::string temp = fileName + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(body.data(), static_cast<std::streamsize>(body.size())) || !out.flush()) {
            // The partly written ".part" file is removed so a failed write leaves nothing beside
            // the target.
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, fileName, ec);
    if (ec) {
        // A failed rename also removes the temporary copy, so the target stays exactly as it was.
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
