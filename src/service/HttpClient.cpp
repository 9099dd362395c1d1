/*
 * Turns a URL into one HTTP/1.1 GET and runs it. RequestBytes writes the request text. Get opens a
 * connection, sends the request and feeds what arrives to an HttpResponseParser until the parser
 * decides or a read fails. The body reaches the caller's sink through the parser, which also holds
 * it to the size limit. The client counts received bytes for progress and turns network outcomes
 * into an HttpResult.
 */
#include "service/HttpClient.h"

#include "net/NetStream.h"
#include "service/HttpResponseParser.h"
#include "service/Url.h"

#include <vector>

std::optional<std::string> HttpClient::RequestBytes(const std::string& url) const
{
    const std::optional<ParsedUrl> parsed = ParseUrl(url);
    if (!parsed)
        return std::nullopt;
    // Built by appending: "[" + host prepends, which GCC 12 at -O3 takes for an overlapping copy.
    const bool bracketed = parsed->host.find(':') != std::string::npos;
    std::string host;
    if (bracketed)
        host += '[';
    host += parsed->host;
    if (bracketed)
        host += ']';
    if (parsed->port != 80)
        host.append(":").append(std::to_string(parsed->port));
    std::string request = "GET " + parsed->target + " HTTP/1.1\r\n";
    request += "Content-Type: text/html\r\n";
    request += "Host: " + host + "\r\n";
    request += "Accept: text/html, */*\r\n";
    request += "User-Agent: " + m_options.userAgent + "\r\n";
    for (const auto& [name, value] : m_options.extraHeaders)
        request += name + ": " + value + "\r\n";
    request += "\r\n";
    return request;
}

HttpResult HttpClient::Get(const std::string& url, const BodySink& sink, const Progress& progress)
{
    HttpResult result;
    const std::optional<std::string> request = RequestBytes(url);
    if (!request) {
        result.failure = NetFailure::Refused;
        result.error = "not an address this client requests";
        return result;
    }
    // RequestBytes returned a request only because this same url parsed, so the dereference
    // follows from the check above.
    const ParsedUrl parsed = *ParseUrl(url);
    NetStream::Opened opened = NetStream::Open({parsed.host, parsed.port, parsed.Secure()}, m_options.net);
    if (!opened.stream) {
        result.failure = opened.failure;
        result.error = opened.error;
        return result;
    }
    NetStream& stream = *opened.stream;
    if (const NetFailure sent = stream.SendAll(*request, m_options.net.idleTimeout); sent != NetFailure::None) {
        result.failure = sent;
        result.error = "the request could not be sent";
        return result;
    }

    uint64_t received = 0;
    // The sink lambda needs the parser's announced length for progress, but the parser cannot be
    // named in its own constructor's arguments. The pointer is filled right after construction,
    // before any Feed can call the lambda.
    HttpResponseParser* parserRef = nullptr;
    HttpResponseParser parser(
        [&](std::string_view chunk) {
            received += chunk.size();
            if (progress)
                progress(received, parserRef->ContentLength());
            // With no sink the body is counted and dropped. A sink returning false makes the
            // parser fail.
            return !sink || sink(chunk);
        },
        m_options.maxBodyBytes);
    parserRef = &parser;

    const NetClock::time_point answerDeadline =
        m_options.answerTimeout ? DeadlineIn(*m_options.answerTimeout) : NetClock::time_point::max();
    // A block size of 0 falls back to 4096 bytes.
    std::vector<char> buffer(m_options.blockSize > 0 ? m_options.blockSize : 4096);
    HttpResponseParser::State state = HttpResponseParser::State::Reading;
    while (state == HttpResponseParser::State::Reading) {
        size_t got = 0;
        // Each read gets a deadline built from the idle timeout and the overall answer deadline.
        // That overall deadline is the latest possible time when answerTimeout is unset.
        const NetStream::Read read =
            stream.Receive(buffer.data(), buffer.size(), got, DeadlineIn(m_options.net.idleTimeout, answerDeadline));
        if (read == NetStream::Read::Data) {
            state = parser.Feed(std::string_view(buffer.data(), got));
        } else if (read == NetStream::Read::Closed) {
            // A closed connection completes only a body read to the end of the connection; any
            // other phase still being read fails.
            state = parser.Finish();
        } else {
            result.failure = read == NetStream::Read::TimedOut ? NetFailure::TimedOut
                             : read == NetStream::Read::Ended  ? NetFailure::Ended
                                                               : NetFailure::Broken;
            result.error = read == NetStream::Read::TimedOut ? "the service stopped answering"
                           : read == NetStream::Read::Ended  ? "the application is ending"
                                                             : "the connection broke";
            break;
        }
    }
    // The parser reports an oversized body as a plain failure, so the cause is named here after
    // the loop.
    if (parser.TooLarge()) {
        result.failure = NetFailure::TooLarge;
        result.error = "the answer is larger than this client takes";
    }
    result.ok = state == HttpResponseParser::State::Succeeded;
    // The status line, code and Retry-After are filled in on failure too, so callers can tell a
    // refusal or a busy answer from a broken transfer.
    result.statusLine = parser.StatusLine();
    result.status = parser.StatusCode();
    result.retryAfterSeconds = parser.RetryAfter();
    return result;
}
