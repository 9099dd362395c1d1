#pragma once
#include "net/NetSettings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One HTTP/1.1 GET over a fresh connection (TLS for https addresses): nothing is reused, no
// cookies, no proxy, no redirects followed. The request carries exactly the request line and
// the headers below, in this order, whatever the scheme. Connecting, every wait for the server
// and the body's size are bounded.
struct HttpRequestOptions
{
    std::string userAgent = "Mozilla/3.0 (compatible; Daubmate)";
    // Sent after the four fixed headers, in order.
    std::vector<std::pair<std::string, std::string>> extraHeaders;
    // Size of each read from the socket; also the granularity of progress reports.
    size_t blockSize = 4096;
    // Connect and idle deadlines, and whom TLS trusts.
    NetSettings net;
    // The body may not be longer; a longer one (announced or as it comes) fails the call.
    std::optional<uint64_t> maxBodyBytes;
    // The whole answer must be in within this time, however it trickles.
    std::optional<std::chrono::milliseconds> answerTimeout;
};

struct HttpResult
{
    bool ok = false;
    // The last status line received, without line end; empty when none came.
    std::string statusLine;
    int status = 0;
    // The wait a Retry-After header of the last response asked for, in seconds.
    std::optional<uint64_t> retryAfterSeconds;
    // Why the call failed below HTTP (None when the server's answer decided); error says more.
    NetFailure failure = NetFailure::None;
    std::string error;
};

class HttpClient
{
public:
    // Receives the body as it arrives; return false to abandon the transfer.
    using BodySink = std::function<bool(std::string_view chunk)>;
    // Bytes of body received so far and the announced total when there is one.
    using Progress = std::function<void(uint64_t received, std::optional<uint64_t> total)>;

    explicit HttpClient(HttpRequestOptions options = {}) : m_options(std::move(options)) {}

    HttpResult Get(const std::string& url, const BodySink& sink, const Progress& progress = {});

    // The request bytes this client would send for url, or nothing when the url is unusable.
    std::optional<std::string> RequestBytes(const std::string& url) const;

private:
    HttpRequestOptions m_options;
};
