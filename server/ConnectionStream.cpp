#include "server/ConnectionStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>

namespace {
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

ConnectionStream::ConnectionStream(int fd, SSL* ssl, int stopFd, std::chrono::milliseconds drainTime)
    : m_fd(fd), m_ssl(ssl), m_stopFd(stopFd), m_drainTime(drainTime), m_deadline(Clock::now())
{}

bool ConnectionStream::Wait(Want want, Clock::time_point until, bool idle) const
{
    if (idle && m_stopping)
        return false;
    for (;;) {
        const Clock::time_point limit = std::min(until, m_drainDeadline);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{m_fd, static_cast<short>(want == Want::Read ? POLLIN : POLLOUT), 0}, {m_stopFd, POLLIN, 0}};
        const int ready = poll(fds, m_stopping ? 1 : 2, static_cast<int>(std::min<long long>(left, 60000)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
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
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !Wait(Want::Read, until, idle))
                return -1;
            continue;
        }
        ERR_clear_error();
        const int got = SSL_read(m_ssl, m_buffer.data(), static_cast<int>(m_buffer.size()));
        if (got > 0) {
            m_begin = 0;
            m_end = static_cast<size_t>(got);
            return got;
        }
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
    if (Buffered())
        return true;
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
    if (m_begin == m_end) {
        const ssize_t got = Fill(m_deadline, false);
        if (got <= 0)
            return got;
    }
    const size_t taken = std::min(size, m_end - m_begin);
    std::memcpy(ptr, m_buffer.data() + m_begin, taken);
    m_begin += taken;
    return static_cast<ssize_t>(taken);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size)
{
    for (;;) {
        if (m_ssl == nullptr) {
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
