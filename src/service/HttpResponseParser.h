#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Reads one HTTP/1.x response from a byte stream fed in pieces. Interim 100 responses are
// skipped; a 2xx status without a Location header is a success and its body is handed to the
// body sink as it arrives (by Content-Length, chunked coding or up to the end of the
// connection); every other status is a failure decided as soon as the headers are in. A body
// longer than maxBody (announced or as it comes) fails the response.
class HttpResponseParser
{
public:
    enum class State
    {
        Reading,
        Succeeded,
        Failed
    };
    // Returns false to abandon the response (the parser then fails).
    using BodySink = std::function<bool(std::string_view chunk)>;

    explicit HttpResponseParser(BodySink sink, std::optional<uint64_t> maxBody = std::nullopt)
        : m_sink(std::move(sink)), m_maxBody(maxBody)
    {}

    State Feed(std::string_view bytes);
    // The connection ended: only a body read up to the end of the connection completes here.
    State Finish();

    State GetState() const { return m_state; }
    // The last status line received, without its line end; empty when none came.
    const std::string& StatusLine() const { return m_statusLine; }
    int StatusCode() const { return m_status; }
    // Content-Length of a successful response when it announced one.
    std::optional<uint64_t> ContentLength() const { return m_contentLength; }
    // The body was, or was announced to be, longer than maxBody.
    bool TooLarge() const { return m_tooLarge; }
    // The wait in seconds a Retry-After header asked for; only its seconds form is read.
    std::optional<uint64_t> RetryAfter() const { return m_retryAfter; }

private:
    enum class Phase
    {
        StatusLine,
        Headers,
        FixedBody,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        Trailers,
        BodyToClose,
        Done
    };

    bool TakeLine(std::string_view& bytes, std::string& line);
    bool OnStatusLine(const std::string& line);
    bool OnHeaderLine(const std::string& line);
    bool OnHeadersComplete();
    bool Deliver(std::string_view chunk);
    State Fail();
    State Succeed();

    BodySink m_sink;
    std::optional<uint64_t> m_maxBody;
    uint64_t m_bodyBytes = 0;
    bool m_tooLarge = false;
    State m_state = State::Reading;
    Phase m_phase = Phase::StatusLine;
    std::string m_pending;
    std::string m_statusLine;
    int m_status = 0;
    bool m_interim = false;
    bool m_chunked = false;
    bool m_hasLocation = false;
    std::optional<uint64_t> m_contentLength;
    std::optional<uint64_t> m_retryAfter;
    uint64_t m_remaining = 0;
    size_t m_headerBytes = 0;
};
