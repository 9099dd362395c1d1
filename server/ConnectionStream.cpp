/*
 * Adapts a non-blocking socket, with an optional TLS session, to cpp-httplib's stream. Fill and
 * Send retry on would-block through Wait, which polls the socket and the shared stop descriptor up
 * to the current deadline. Reads go through a 4 KiB buffer and Count, which tracks head size and
 * then body size for each request. Passing a cap sets a refusal: later reads fail and writes are
 * discarded until AnswerRefusal sends its fixed answer. BeginRequest comes before each request,
 * and SetDeadline before the handshake and before each request.
 */
#include "server/ConnectionStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>

namespace {
// Leaves ip and port unchanged when the numeric lookup fails.
void NameOf(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port)
{
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    // An IPv4 peer of a dual-stack socket reads as ::ffff:a.b.c.d; the plain form is what logs
    // and limits expect.
    if (ip.starts_with("::ffff:") && ip.find('.') != std::string::npos)
        ip = ip.substr(7);
    port = std::atoi(service);
}
} // namespace

ConnectionStream::ConnectionStream(int fd, SSL* ssl, int stopFd, std::chrono::milliseconds drainTime,
                                   size_t maxHeadBytes, size_t maxBodyBytes)
    : m_fd(fd), m_ssl(ssl), m_stopFd(stopFd), m_drainTime(drainTime), m_deadline(Clock::now()),
      m_maxHeadBytes(maxHeadBytes), m_maxBodyBytes(maxBodyBytes)
{}

void ConnectionStream::BeginRequest()
{
    m_inHead = true;
    m_counted = 0;
    m_lastBytes = 0;
}

bool ConnectionStream::Count(const char* bytes, size_t size)
{
    // Head bytes are checked one at a time so the blank line that ends the head can be found.
    // Whatever follows it in the same chunk counts toward the body.
    size_t at = 0;
    // The HTTP layer reads the head a byte at a time, so looking at each byte costs nothing.
    for (; m_inHead && at < size; ++at) {
        // With the default 64 KiB cap, the 65,537th head byte is refused.
        if (++m_counted > m_maxHeadBytes) {
            m_refusal = Refusal::HeadTooLarge;
            return false;
        }
        m_lastBytes = (m_lastBytes << 8) | static_cast<unsigned char>(bytes[at]);
        // The four most recent bytes are CR LF CR LF, the blank line. The count restarts, so the
        // body is measured from zero.
        if (m_lastBytes == 0x0D0A0D0A) {
            m_inHead = false;
            m_counted = 0;
        }
    }
    m_counted += size - at;
    if (!m_inHead && m_counted > m_maxBodyBytes) {
        m_refusal = Refusal::BodyTooLarge;
        return false;
    }
    return true;
}

void ConnectionStream::AnswerRefusal()
{
    static constexpr char HeadTooLarge[] = "HTTP/1.1 431 Request Header Fields Too Large\r\n"
                                           "Content-Type: text/plain\r\nConnection: close\r\n"
                                           "Content-Length: 28\r\n\r\nfail: request head too large";
    static constexpr char BodyTooLarge[] =
        "HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain\r\n"
        "Connection: close\r\nContent-Length: 28\r\n\r\nfail: request body too large";
    // Sent through Send, because write discards everything once a refusal is set.
    const std::string_view answer = m_refusal == Refusal::HeadTooLarge ? HeadTooLarge : BodyTooLarge;
    for (size_t sent = 0; sent < answer.size();) {
        const ssize_t wrote = Send(answer.data() + sent, answer.size() - sent);
        if (wrote <= 0)
            return;
        sent += static_cast<size_t>(wrote);
    }
    // Closing the sending side (TLS close_notify or a socket half-close) tells the peer the answer
    // is complete, while its bytes can still be read.
    if (m_ssl != nullptr) {
        SSL_shutdown(m_ssl);
    } else {
        ::shutdown(m_fd, SHUT_WR);
    }
    // A moment and a bounded amount, so a flood cannot hold the thread.
    const Clock::time_point until = std::min(m_deadline, Clock::now() + std::chrono::seconds(1));
    // With a 64 KiB head cap, at most 256 KiB is read and thrown away, and never past the request
    // deadline.
    for (size_t dropped = 0; dropped < 4 * m_maxHeadBytes;) {
        const ssize_t got = Fill(until, false);
        if (got <= 0)
            break;
        dropped += static_cast<size_t>(got);
    }
    // Empties the buffer so nothing drained here is passed on as data.
    m_begin = m_end = 0;
}

bool ConnectionStream::Wait(Want want, Clock::time_point until, bool idle) const
{
    if (idle && m_stopping)
        return false;
    for (;;) {
        // After a stop, every wait also ends at the drain deadline, which stays at the clock's
        // maximum until then.
        const Clock::time_point limit = std::min(until, m_drainDeadline);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{m_fd, static_cast<short>(want == Want::Read ? POLLIN : POLLOUT), 0}, {m_stopFd, POLLIN, 0}};
        // Once stopping, only the socket is polled, because the stop eventfd is not read after the
        // signal and would keep waking poll. Timeouts over a minute are split and recomputed by
        // the loop.
        const int ready = poll(fds, m_stopping ? 1 : 2, static_cast<int>(std::min<long long>(left, 60000)));
        if (ready < 0 && errno != EINTR)
            return false;
        // A timeout and EINTR both loop back, so the remaining time is recomputed and an expired
        // limit ends the wait.
        if (ready <= 0)
            continue;
        // The first sight of the stop signal starts the drain clock: with a 3 s drainTime, work in
        // flight gets at most 3 more seconds.
        if (!m_stopping && (fds[1].revents & POLLIN)) {
            m_stopping = true;
            m_drainDeadline = Clock::now() + m_drainTime;
        }
        // Bytes that arrived before the stop are a request in flight.
        if (fds[0].revents != 0)
            return true;
        if (idle && m_stopping)
            return false;
    }
}

bool ConnectionStream::Buffered() const
{
    // Bytes TLS has already decrypted are invisible to poll on the socket, so SSL_pending is
    // checked too.
    return m_begin < m_end || (m_ssl != nullptr && SSL_pending(m_ssl) > 0);
}

ssize_t ConnectionStream::Fill(Clock::time_point until, bool idle)
{
    for (;;) {
        if (m_ssl == nullptr) {
            const ssize_t got = ::recv(m_fd, m_buffer.data(), m_buffer.size(), 0);
            if (got >= 0) {
                m_begin = 0;
                m_end = static_cast<size_t>(got);
                return got;
            }
            if (errno == EINTR)
                continue;
            // Only would-block is waited out; any other error, or a wait that fails, ends the
            // read.
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !Wait(Want::Read, until, idle))
                return -1;
            continue;
        }
        // Clearing OpenSSL's error queue first lets SSL_get_error judge only this call.
        ERR_clear_error();
        const int got = SSL_read(m_ssl, m_buffer.data(), static_cast<int>(m_buffer.size()));
        if (got > 0) {
            m_begin = 0;
            m_end = static_cast<size_t>(got);
            return got;
        }
        // A clean TLS close_notify counts as the peer closing, just as recv returning 0 does.
        if (SSL_get_error(m_ssl, got) == SSL_ERROR_ZERO_RETURN)
            return 0;
        if (!WaitForTls(got, until, idle))
            return -1;
    }
}

bool ConnectionStream::WaitForTls(int result, Clock::time_point until, bool idle) const
{
    switch (SSL_get_error(m_ssl, result)) {
    case SSL_ERROR_WANT_READ:
        return Wait(Want::Read, until, idle);
    case SSL_ERROR_WANT_WRITE:
        return Wait(Want::Write, until, idle);
    default:
        return false;
    }
}

bool ConnectionStream::Handshake()
{
    if (m_ssl == nullptr)
        return true;
    // Repeats SSL_accept until it completes, waiting out each want-read or want-write within the
    // deadline the caller set.
    for (;;) {
        ERR_clear_error();
        const int done = SSL_accept(m_ssl);
        if (done == 1)
            return true;
        if (!WaitForTls(done, m_deadline, false))
            return false;
    }
}

bool ConnectionStream::WaitForRequest(std::chrono::milliseconds idle)
{
    // Bytes already buffered, such as a pipelined request, mean the next request has begun.
    if (Buffered())
        return true;
    // An idle wait, so a server stop ends it.
    return Fill(Clock::now() + idle, true) > 0;
}

bool ConnectionStream::is_readable() const
{
    return Buffered() || Wait(Want::Read, m_deadline, false);
}

bool ConnectionStream::is_writable() const
{
    return Wait(Want::Write, m_deadline, false);
}

ssize_t ConnectionStream::read(char* ptr, size_t size)
{
    // Once refused, reads fail so the HTTP layer gives up on the request.
    if (m_refusal != Refusal::None)
        return -1;
    if (m_begin == m_end) {
        const ssize_t got = Fill(m_deadline, false);
        if (got <= 0)
            return got;
    }
    const size_t taken = std::min(size, m_end - m_begin);
    // Bytes are counted before they are handed over, so a request over its cap never gets past the
    // buffer.
    if (!Count(m_buffer.data() + m_begin, taken))
        return -1;
    std::memcpy(ptr, m_buffer.data() + m_begin, taken);
    m_begin += taken;
    return static_cast<ssize_t>(taken);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size)
{
    // A refused request gets AnswerRefusal's answer, not the one the HTTP layer makes of the
    // failed read.
    if (m_refusal != Refusal::None)
        return static_cast<ssize_t>(size);
    return Send(ptr, size);
}

ssize_t ConnectionStream::Send(const char* ptr, size_t size)
{
    for (;;) {
        if (m_ssl == nullptr) {
            // MSG_NOSIGNAL makes writing to a closed peer an error instead of raising SIGPIPE.
            const ssize_t sent = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
            if (sent >= 0)
                return sent;
            if (errno == EINTR)
                continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !Wait(Want::Write, m_deadline, false))
                return -1;
            continue;
        }
        ERR_clear_error();
        // The length is capped at 1 GiB so it fits SSL_write's int argument; the caller gets the
        // partial count.
        const int sent = SSL_write(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
        if (sent > 0)
            return sent;
        if (!WaitForTls(sent, m_deadline, false))
            return -1;
    }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        NameOf(address, length, ip, port);
}

std::string ConnectionStream::PeerAddress(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    std::string ip;
    int port = 0;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        NameOf(address, length, ip, port);
    return ip;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        NameOf(address, length, ip, port);
}
