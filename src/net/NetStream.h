#pragma once
#include "net/NetSettings.h"
#include "net/NetWait.h"
#include "platform/Sockets.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;

// Where a stream goes: host (name or address literal, IPv6 without brackets), port, and whether
// the bytes travel inside TLS.
struct NetEndpoint
{
    std::string host;
    uint16_t port = 0;
    bool tls = false;
};

// One TCP connection, plain or inside TLS, with every wait bounded. Receive may run on one
// thread while SendAll runs on another (the chat's reader and the GUI thread); the TLS state is
// shared under a lock that no wait holds.
class NetStream
{
public:
    struct Opened
    {
        std::unique_ptr<NetStream> stream;
        NetFailure failure = NetFailure::None;
        std::string error;
    };
    // Looks the host up, connects and, for TLS, completes the handshake with the certificate
    // checked for the host, all within settings.connectTimeout. A certificate that is not good
    // is a failure: there is no falling back to plain TCP.
    static Opened Open(const NetEndpoint& endpoint, const NetSettings& settings);

    ~NetStream();
    NetStream(const NetStream&) = delete;
    NetStream& operator=(const NetStream&) = delete;

    // Sends every byte; fails when no byte could be written for idle.
    NetFailure SendAll(std::string_view bytes, std::chrono::milliseconds idle);

    enum class Read
    {
        Data,
        Closed, // the peer ended the stream
        TimedOut,
        Ended,  // the process is ending
        Failed, // broken, or a TLS stream cut without its closing message
    };
    // Reads up to size bytes, waiting until deadline for the first.
    Read Receive(char* buffer, size_t size, size_t& received, NetClock::time_point deadline);

    // Ends both directions at once; a Receive waiting on another thread returns. Never blocks.
    void Shutdown();

    // Has the system watch the connection while it is idle; false when it refused.
    bool KeepAlive(const NetKeepAlive& keepAlive)
    {
        return EnableKeepAlive(m_fd, keepAlive.idleSeconds, keepAlive.intervalSeconds, keepAlive.probes);
    }

    bool Secure() const { return m_ssl != nullptr; }

private:
    NetStream(SocketHandle fd, SSL* ssl) : m_fd(fd), m_ssl(ssl) {}
    static NetFailure Handshake(SSL* ssl, SocketHandle fd, NetClock::time_point deadline, std::string& error);

    SocketHandle m_fd;
    SSL* m_ssl;
    std::mutex m_sslMutex;
};
