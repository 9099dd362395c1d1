#pragma once
// TCP sockets of the operating system behind one small interface, so that the connection code
// above it is the same on POSIX sockets and on Winsock. Every socket made here is non-blocking
// and is not inherited by programs the client starts.
#include <cstddef>
#include <cstdint>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#ifdef _WIN32
using SocketHandle = uintptr_t; // SOCKET
#else
using SocketHandle = int;
#endif
inline constexpr SocketHandle NoSocket = static_cast<SocketHandle>(-1);

// Once per process before the first socket: starts Winsock; on POSIX makes a write to a closed
// connection an error instead of the signal that ends the process (a handler the program set
// itself is left alone).
void PrepareSockets();

// The system's code of the last failed socket call on this thread.
int LastSocketError();
// "Socket Error # <code>\r<the system's text>".
std::string SocketErrorText(int error);
int SocketTimedOutError();
int SocketRefusedError();
int SocketBrokenError(); // the connection broke while sending
// The system's text for a getaddrinfo status.
std::string NameLookupErrorText(int status);

SocketHandle OpenStreamSocket(int family, int protocol, int& error);
void CloseSocket(SocketHandle socket);
// Ends both directions; a wait on another thread returns. Never blocks.
void ShutdownSocket(SocketHandle socket);

enum class ConnectStart
{
    Connected,
    Pending, // wait until writable, then ask PendingConnectError
    Failed,
};
ConnectStart StartConnect(SocketHandle socket, const sockaddr* address, size_t length, int& error);
// 0 when the pending connect succeeded, else the system's code.
int PendingConnectError(SocketHandle socket);

enum class SocketIo
{
    Done,       // count bytes moved (at least one)
    WouldBlock, // nothing to move now
    Closed,     // the peer ended the stream (receiving only)
    Failed,
};
SocketIo SendSome(SocketHandle socket, const char* data, size_t size, size_t& sent);
SocketIo ReceiveSome(SocketHandle socket, char* buffer, size_t size, size_t& received);

enum class SocketEvent
{
    Readable,
    Writable,
};
enum class SocketWaited
{
    Ready, // or the connection failed: the next call says which
    TimedOut,
    Interrupted,
    Failed,
};
// Waits up to timeoutMs (negative: without end) for event.
SocketWaited WaitForSocketEvent(SocketHandle socket, SocketEvent event, int timeoutMs);

// Asks the system to probe an idle connection, so that a peer gone without a word is noticed.
bool EnableKeepAlive(SocketHandle socket, int idleSeconds, int intervalSeconds, int probes);

bool IsAddressLiteral(const std::string& host);
// The address as text ("192.0.2.1", "2001:db8::1"); empty when it is neither IPv4 nor IPv6.
std::string AddressText(const sockaddr* address);

// A listening socket on 127.0.0.1 at port (0: a free one, written back), for tests and local
// helpers; NoSocket on failure.
SocketHandle ListenOnLoopback(uint16_t& port, int backlog);
// The accepted socket does not block, like every socket of ours: a peer that stops reading
// cannot hold a sender up past its own deadline.
SocketHandle AcceptConnection(SocketHandle listener);
