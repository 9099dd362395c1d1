/*
 * Wraps Winsock for the platform socket interface: one-time startup, stream sockets that are
 * non-blocking from creation, connect, send and receive steps that report would-block instead of
 * waiting, and select-based waits. A caller opens with OpenStreamSocket and calls StartConnect. On
 * Pending it waits for Writable and reads PendingConnectError. Data then moves with SendSome and
 * ReceiveSome, retried after WaitForSocketEvent when they report WouldBlock. ListenOnLoopback and
 * AcceptConnection serve the local listening side, and error codes stay Winsock's own throughout.
 */
#include "platform/Sockets.h"

#include "platform/win/WindowsText.h"

#include <mstcpip.h>
#include <mutex>

void PrepareSockets()
{
    // Startup runs once per process, even when several threads get here at the same time.
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

int LastSocketError()
{
    return ::WSAGetLastError();
}

std::string SocketErrorText(int error)
{
    // The number and the system's text are separated by a bare carriage return.
    return "Socket Error # " + std::to_string(error) + "\r" + SystemErrorText(static_cast<unsigned long>(error));
}

int SocketTimedOutError()
{
    return WSAETIMEDOUT;
}

int SocketRefusedError()
{
    return WSAECONNREFUSED;
}

int SocketBrokenError()
{
    return WSAECONNRESET;
}

std::string NameLookupErrorText(int status)
{
    return ::gai_strerrorA(status);
}

namespace {
// Every socket of ours: a peer that stops reading cannot hold a sender past its own deadline.
SOCKET NonBlocking(SOCKET s)
{
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    return s;
}
} // namespace

SocketHandle OpenStreamSocket(int family, int protocol, int& error)
{
    PrepareSockets();
    // WSA_FLAG_NO_HANDLE_INHERIT keeps the socket handle out of any child process.
    const SOCKET s =
        ::WSASocketW(family, SOCK_STREAM, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        error = ::WSAGetLastError();
        return NoSocket;
    }
    return NonBlocking(s);
}

void CloseSocket(SocketHandle socket)
{
    if (socket != NoSocket)
        ::closesocket(socket);
}

void ShutdownSocket(SocketHandle socket)
{
    ::shutdown(socket, SD_BOTH);
}

ConnectStart StartConnect(SocketHandle socket, const sockaddr* address, size_t length, int& error)
{
    if (::connect(socket, address, static_cast<int>(length)) == 0)
        return ConnectStart::Connected;
    error = ::WSAGetLastError();
    // A non-blocking connect normally answers WSAEWOULDBLOCK; the caller then waits for the socket
    // to become writable and reads the outcome with PendingConnectError.
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS ? ConnectStart::Pending : ConnectStart::Failed;
}

int PendingConnectError(SocketHandle socket)
{
    int error = 0;
    int length = sizeof error;
    // SO_ERROR holds the result of the pending connect: 0 once it succeeded, else its Winsock
    // error code.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        return ::WSAGetLastError();
    return error;
}

namespace {
SocketIo FromResult(int n, size_t& moved, bool receiving)
{
    if (n > 0) {
        moved = static_cast<size_t>(n);
        return SocketIo::Done;
    }
    // recv returning 0 is an orderly close by the peer; send returning 0 moved nothing and is
    // reported as a retry.
    if (n == 0)
        return receiving ? SocketIo::Closed : SocketIo::WouldBlock;
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR ? SocketIo::WouldBlock : SocketIo::Failed;
}

int Chunk(size_t size)
{
    // send and recv take an int length, so one call moves at most 1u << 30 bytes; a larger buffer
    // needs several calls, each reporting the count actually moved.
    return static_cast<int>(size > 1u << 30 ? 1u << 30 : size);
}
} // namespace

SocketIo SendSome(SocketHandle socket, const char* data, size_t size, size_t& sent)
{
    sent = 0;
    return FromResult(::send(socket, data, Chunk(size), 0), sent, false);
}

SocketIo ReceiveSome(SocketHandle socket, char* buffer, size_t size, size_t& received)
{
    received = 0;
    return FromResult(::recv(socket, buffer, Chunk(size), 0), received, true);
}

SocketWaited WaitForSocketEvent(SocketHandle socket, SocketEvent event, int timeoutMs)
{
    // select rather than WSAPoll: WSAPoll does not report a refused connect. A failed connect
    // shows in the exception set, a shut-down socket as readable.
    fd_set wanted, failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(socket, &wanted);
    FD_SET(socket, &failed);
    // The timeout splits into seconds and microseconds: 2500 ms gives {2, 500000}. A negative
    // timeout passes no limit, so select waits until the socket is ready.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock ignores select's first argument. The socket is in the wanted set only for the event
    // asked, but the exception set is always watched, so a failed connect ends a Writable wait as
    // Ready and PendingConnectError then tells the error.
    const int ready =
        ::select(0, event == SocketEvent::Readable ? &wanted : nullptr,
                 event == SocketEvent::Writable ? &wanted : nullptr, &failed, timeoutMs < 0 ? nullptr : &limit);
    if (ready > 0)
        return SocketWaited::Ready;
    if (ready == 0)
        return SocketWaited::TimedOut;
    return ::WSAGetLastError() == WSAEINTR ? SocketWaited::Interrupted : SocketWaited::Failed;
}

// Switches keep-alive on and sets the idle time and probe interval in one SIO_KEEPALIVE_VALS call,
// in milliseconds (idle 60 becomes 60000); the probe count is accepted for the shared interface
// but not used.
bool EnableKeepAlive(SocketHandle socket, int idleSeconds, int intervalSeconds, int /*probes*/)
{
    // Windows probes ten times (fixed) before it gives up.
    tcp_keepalive settings{1, static_cast<ULONG>(idleSeconds) * 1000, static_cast<ULONG>(intervalSeconds) * 1000};
    DWORD returned = 0;
    return ::WSAIoctl(socket, SIO_KEEPALIVE_VALS, &settings, sizeof settings, nullptr, 0, &returned, nullptr,
                      nullptr) == 0;
}

bool IsAddressLiteral(const std::string& host)
{
    // in6_addr is large enough for either address form; only the parse result matters, not the
    // bytes written.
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
    // Families other than IPv4 and IPv6 give an empty string.
    if (bytes == nullptr || ::inet_ntop(address->sa_family, bytes, text, sizeof text) == nullptr)
        return {};
    return text;
}

SocketHandle ListenOnLoopback(uint16_t& port, int backlog)
{
    PrepareSockets();
    // Unlike OpenStreamSocket, this socket is neither overlapped nor made non-blocking; the
    // connections it accepts are made non-blocking by AcceptConnection.
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return NoSocket;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Bound to the loopback address only, so only this machine can connect. A requested port of 0
    // lets the system choose one.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    int len = sizeof(addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(s, backlog) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::closesocket(s);
        return NoSocket;
    }
    // getsockname reports the port actually bound, which is how a caller that asked for 0 learns
    // the chosen one.
    port = ntohs(addr.sin_port);
    return s;
}

SocketHandle AcceptConnection(SocketHandle listener)
{
    // With a blocking listener from ListenOnLoopback, this waits until a connection arrives.
    const SOCKET s = ::accept(listener, nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return NoSocket;
    return NonBlocking(s);
}
