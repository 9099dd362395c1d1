/*
 * A thin POSIX layer under the socket interface. Connected sockets are created non-blocking and
 * close-on-exec, so callers drive them through StartConnect, PendingConnectError, SendSome and
 * ReceiveSome, and wait between steps with WaitForSocketEvent. Errors are raw errno values, and
 * the fixed codes for timeout, refusal and a broken pipe let callers compare against them.
 * PrepareSockets needs to run before TLS writes so that a vanished peer gives EPIPE rather than
 * ending the process.
 */
#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

void PrepareSockets()
{
    static std::once_flag once;
    // Runs once per process, and only a default SIGPIPE action is replaced; a handler already
    // installed is left alone.
    std::call_once(once, [] {
        // TLS writes go through write(2), which raises SIGPIPE when the peer has gone.
        struct sigaction current = {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGPIPE, SIG_IGN);
    });
}

int LastSocketError()
{
    return errno;
}

std::string SocketErrorText(int error)
{
    return "Socket Error # " + std::to_string(error) + "\r" + std::strerror(error);
}

int SocketTimedOutError()
{
    return ETIMEDOUT;
}

int SocketRefusedError()
{
    return ECONNREFUSED;
}

int SocketBrokenError()
{
    return EPIPE;
}

std::string NameLookupErrorText(int status)
{
    return ::gai_strerror(status);
}

SocketHandle OpenStreamSocket(int family, int protocol, int& error)
{
    // Non-blocking from the start, so connect reports EINPROGRESS instead of waiting. error is set
    // only on failure.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
    if (fd < 0)
        error = errno;
    return fd;
}

void CloseSocket(SocketHandle socket)
{
    if (socket != NoSocket)
        ::close(socket);
}

void ShutdownSocket(SocketHandle socket)
{
    ::shutdown(socket, SHUT_RDWR);
}

ConnectStart StartConnect(SocketHandle socket, const sockaddr* address, size_t length, int& error)
{
    int result;
    // Retried on EINTR, so a signal never turns into a failed connect.
    do {
        result = ::connect(socket, address, static_cast<socklen_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return ConnectStart::Connected;
    error = errno;
    // Pending means the caller must wait for the socket to become writable, then read the outcome
    // with PendingConnectError.
    return error == EINPROGRESS ? ConnectStart::Pending : ConnectStart::Failed;
}

int PendingConnectError(SocketHandle socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the deferred result of a pending connect: 0 once connected, or a code such as
    // ECONNREFUSED. If getsockopt itself fails, its own errno is returned.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

namespace {
// Maps a send or recv result. A positive count is Done with moved set. Zero from recv means the
// peer closed, while zero from send only means no progress. EAGAIN, EWOULDBLOCK and EINTR tell the
// caller to wait and retry.
SocketIo FromResult(ssize_t n, size_t& moved, bool receiving)
{
    if (n > 0) {
        moved = static_cast<size_t>(n);
        return SocketIo::Done;
    }
    if (n == 0)
        return receiving ? SocketIo::Closed : SocketIo::WouldBlock;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? SocketIo::WouldBlock : SocketIo::Failed;
}
} // namespace

SocketIo SendSome(SocketHandle socket, const char* data, size_t size, size_t& sent)
{
    sent = 0;
    // MSG_NOSIGNAL keeps this send from raising SIGPIPE, whether or not PrepareSockets has run.
    return FromResult(::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT), sent, false);
}

SocketIo ReceiveSome(SocketHandle socket, char* buffer, size_t size, size_t& received)
{
    received = 0;
    return FromResult(::recv(socket, buffer, size, MSG_DONTWAIT), received, true);
}

SocketWaited WaitForSocketEvent(SocketHandle socket, SocketEvent event, int timeoutMs)
{
    pollfd p{socket, static_cast<short>(event == SocketEvent::Readable ? POLLIN : POLLOUT), 0};
    // A negative timeout waits without limit.
    const int ready = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (ready > 0)
        return SocketWaited::Ready;
    if (ready == 0)
        return SocketWaited::TimedOut;
    return errno == EINTR ? SocketWaited::Interrupted : SocketWaited::Failed;
}

bool EnableKeepAlive(SocketHandle socket, int idleSeconds, int intervalSeconds, int probes)
{
    const int on = 1;
    // Stops at the first option that is refused. With 60, 10 and 5, an idle connection is first
    // probed after 60 seconds, then every 10 seconds, and dropped after 5 unanswered probes.
    return ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0 &&
           ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) == 0 &&
           ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0;
}

bool IsAddressLiteral(const std::string& host)
{
    // The buffer is large enough for either family, and the parsed bytes are discarded.
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

std::string AddressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = nullptr;
    if (address->sa_family == AF_INET)
        bytes = &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    else if (address->sa_family == AF_INET6)
        bytes = &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // Empty for families other than IPv4 and IPv6, or when conversion fails.
    if (bytes == nullptr || ::inet_ntop(address->sa_family, bytes, text, sizeof text) == nullptr)
        return {};
    return text;
}

SocketHandle ListenOnLoopback(uint16_t& port, int backlog)
{
    // The listener is blocking; AcceptConnection makes each accepted connection non-blocking.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return NoSocket;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port. getsockname below reads back the port that was
    // chosen, so port is both input and output.
    addr.sin_port = htons(port);
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return NoSocket;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

SocketHandle AcceptConnection(SocketHandle listener)
{
    // While no connection is queued, this waits on the blocking listener. A failed accept gives
    // NoSocket.
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return fd < 0 ? NoSocket : fd;
}
