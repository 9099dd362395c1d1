/*
 * Parses an HTTP/1.x response incrementally as a state machine over Phase: status line, headers,
 * then one of four body forms, ending in Done with Succeeded or Failed. Feed accepts bytes split
 * at any point and keeps an unfinished line in m_pending across calls. TakeLine hands out complete
 * lines, the On methods update the per-response header state, and Deliver passes body bytes to the
 * sink while counting them against maxBody. Once Fail or Succeed has run, every later Feed or
 * Finish returns the settled state.
 */
#include "service/HttpResponseParser.h"

#include "service/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {
// Guards against a peer that never ends its header section.
constexpr size_t MaxHeaderBytes = 64 * 1024;

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool ParseUnsigned(std::string_view text, int base, uint64_t& value)
{
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}
} // namespace

HttpResponseParser::State HttpResponseParser::Feed(std::string_view bytes)
{
    while (m_state == State::Reading && !bytes.empty()) {
        switch (m_phase) {
        case Phase::FixedBody:
        case Phase::ChunkData: {
            // Body bytes are taken only up to the remaining count. A piece holding the end of one
            // chunk and the next size line therefore loops on with the rest.
            const size_t take = static_cast<size_t>(std::min<uint64_t>(m_remaining, bytes.size()));
            if (!Deliver(bytes.substr(0, take)))
                return Fail();
            bytes.remove_prefix(take);
            m_remaining -= take;
            if (m_remaining == 0) {
                // A fixed body ends the response here, and any bytes after it in the same piece
                // are ignored.
                if (m_phase == Phase::FixedBody)
                    return Succeed();
                m_phase = Phase::ChunkDataEnd;
            }
            break;
        }
        case Phase::BodyToClose:
            if (!Deliver(bytes))
                return Fail();
            // Everything is body until the connection closes, and Finish then turns the response
            // into a success.
            bytes = {};
            break;
        case Phase::Done:
            return m_state;
        default: {
            std::string line;
            if (!TakeLine(bytes, line))
                return m_state;
            if (m_phase != Phase::StatusLine && m_phase != Phase::Headers)
                m_headerBytes = 0; // chunk framing lines are limited one by one
            bool ok = true;
            switch (m_phase) {
            case Phase::StatusLine:
                ok = OnStatusLine(line);
                break;
            case Phase::Headers:
                ok = line.empty() ? OnHeadersComplete() : OnHeaderLine(line);
                break;
            case Phase::ChunkSize: {
                uint64_t size = 0;
                // Chunk extensions after ';' are dropped before the hex size is read: "1a;name=x"
                // gives 26, and a size of 0 moves on to the trailers.
                const std::string sizeText = Trim(std::string_view(line).substr(0, line.find(';')));
                if (!ParseUnsigned(sizeText, 16, size))
                    return Fail();
                m_remaining = size;
                m_phase = size == 0 ? Phase::Trailers : Phase::ChunkData;
                break;
            }
            case Phase::ChunkDataEnd:
                // The line after each chunk's data must be empty; anything else fails once the
                // switch ends.
                ok = line.empty();
                m_phase = Phase::ChunkSize;
                break;
            case Phase::Trailers:
                // Trailer lines are read and ignored until the empty line that ends the response.
                if (line.empty())
                    return Succeed();
                break;
            default:
                break;
            }
            // OnHeadersComplete may already have settled the state and still return true, so this
            // fails only on malformed lines.
            if (!ok)
                return Fail();
        }
        }
    }
    return m_state;
}

HttpResponseParser::State HttpResponseParser::Finish()
{
    if (m_state != State::Reading)
        return m_state;
    // After a close, a short fixed or chunked body and missing or unfinished headers all fail.
    return m_phase == Phase::BodyToClose ? Succeed() : Fail();
}

bool HttpResponseParser::TakeLine(std::string_view& bytes, std::string& line)
{
    // The byte count includes each line feed. It is not reset between the status line and the
    // headers, so those share one 64 KiB limit. Without a line feed the piece waits in m_pending
    // and false asks for more bytes.
    const size_t lf = bytes.find('\n');
    const std::string_view part = bytes.substr(0, lf);
    m_headerBytes += part.size() + 1;
    if (m_headerBytes > MaxHeaderBytes) {
        Fail();
        return false;
    }
    m_pending.append(part);
    if (lf == std::string_view::npos) {
        bytes = {};
        return false;
    }
    bytes.remove_prefix(lf + 1);
    line.swap(m_pending);
    m_pending.clear();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool HttpResponseParser::OnStatusLine(const std::string& line)
{
    // "HTTP/1.x SSS reason"
    if (line.rfind("HTTP/", 0) != 0)
        return false;
    const size_t space = line.find(' ');
    // In "HTTP/1.1 200 OK" the first space is at 8 and the code is the three characters from 9.
    // Position 12 must be a space or the line's end, so "HTTP/1.1 2000" fails.
    if (space == std::string::npos || line.size() < space + 4)
        return false;
    uint64_t status = 0;
    if (!ParseUnsigned(std::string_view(line).substr(space + 1, 3), 10, status) || status < 100 || status > 999)
        return false;
    if (line.size() > space + 4 && line[space + 4] != ' ')
        return false;
    m_statusLine = line;
    m_status = static_cast<int>(status);
    // 1xx statuses other than 101 are interim: their headers are read, then another status line is
    // expected. The fields below are reset because each status line starts a new response's
    // headers.
    m_interim = m_status >= 100 && m_status < 200 && m_status != 101;
    m_chunked = false;
    m_hasLocation = false;
    m_contentLength.reset();
    m_retryAfter.reset();
    m_phase = Phase::Headers;
    return true;
}

bool HttpResponseParser::OnHeaderLine(const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const std::string_view name = std::string_view(line).substr(0, colon);
    const std::string value = Trim(std::string_view(line).substr(colon + 1));
    if (EqualsNoCase(name, "Location")) {
        m_hasLocation = true;
    } else if (EqualsNoCase(name, "Content-Length")) {
        uint64_t length = 0;
        // A repeated Content-Length is accepted only with the same value; a differing or
        // non-decimal one fails the response.
        if (!ParseUnsigned(value, 10, length) || (m_contentLength && *m_contentLength != length))
            return false;
        m_contentLength = length;
    } else if (EqualsNoCase(name, "Retry-After")) {
        // An HTTP date instead of seconds leaves the wait unknown.
        uint64_t seconds = 0;
        if (ParseUnsigned(value, 10, seconds))
            m_retryAfter = seconds;
    } else if (EqualsNoCase(name, "Transfer-Encoding")) {
        const std::string lower = Lower(value);
        // The value is compared in lower case and only its last coding counts: "gzip, Chunked" is
        // chunked, "chunked, gzip" is not.
        m_chunked = lower.size() >= 7 && lower.compare(lower.size() - 7, 7, "chunked") == 0;
    }
    return true;
}

bool HttpResponseParser::OnHeadersComplete()
{
    if (m_interim) {
        m_phase = Phase::StatusLine;
        return true;
    }
    // A 2xx carrying Location also fails. For a failure this returns true after Fail, so Feed does
    // not fail a second time, and headers such as Retry-After stay readable.
    const bool success = m_status >= 200 && m_status < 300 && !m_hasLocation;
    if (!success) {
        Fail();
        return true;
    }
    if (m_status == 204) {
        Succeed();
    } else if (m_chunked) {
        // Chunked coding wins over Content-Length. The length is cleared so ContentLength()
        // reports no total for a chunked body.
        m_contentLength.reset();
        m_phase = Phase::ChunkSize;
    } else if (m_contentLength) {
        // An announced length above maxBody fails before any body byte is read.
        if (m_maxBody && *m_contentLength > *m_maxBody) {
            m_tooLarge = true;
            Fail();
            return true;
        }
        m_remaining = *m_contentLength;
        if (m_remaining == 0)
            Succeed();
        else
            m_phase = Phase::FixedBody;
    } else {
        m_phase = Phase::BodyToClose;
    }
    return true;
}

bool HttpResponseParser::Deliver(std::string_view chunk)
{
    // Bytes are counted before the sink sees them. With maxBody 100, pieces of 60 and 50 bring the
    // count to 110 and the second piece is refused. Empty pieces never reach the sink.
    m_bodyBytes += chunk.size();
    if (m_maxBody && m_bodyBytes > *m_maxBody) {
        m_tooLarge = true;
        return false;
    }
    return chunk.empty() || !m_sink || m_sink(chunk);
}

HttpResponseParser::State HttpResponseParser::Fail()
{
    m_phase = Phase::Done;
    m_state = State::Failed;
    return m_state;
}

HttpResponseParser::State HttpResponseParser::Succeed()
{
    m_phase = Phase::Done;
    m_state = State::Succeeded;
    return m_state;
}
