#pragma once
#include "platform/Sockets.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback TCP server on a free port for wire-level tests. For each connection it collects
// the request bytes until the handler says it has enough, then the handler writes the answer
// with the connection's Send and may close early. Stops and joins in its destructor.
class RawTcpServer
{
public:
    struct Connection
    {
        SocketHandle fd;
        const std::atomic<bool>* stopping;
        // False when the client stops taking bytes for 10 s, goes away, or the server stops.
        bool Send(const std::string& bytes) const;

    private:
        bool WaitUntilWritable() const;
    };
    // Called with everything received so far; returns true once the request is complete and
    // answered (the connection is then closed).
    using Handler = std::function<bool(const std::string& received, const Connection& connection)>;

    explicit RawTcpServer(Handler handler);
    ~RawTcpServer();
    RawTcpServer(const RawTcpServer&) = delete;
    RawTcpServer& operator=(const RawTcpServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Url(const std::string& target = "/") const;
    // Every request as received, in order.
    std::vector<std::string> Requests() const;

    // A handler that waits for an empty line, then sends answer and closes.
    static Handler Answer(std::string answer);
    // Misbehaving services. Each waits for the request's empty line first.
    // Sends nothing at all and keeps the connection open.
    static Handler Stall();
    // Sends partial (a head and the start of a body, say), then nothing more, connection open.
    static Handler AnswerThenStall(std::string partial);
    // Sends head, then piece after piece for as long as the client takes them.
    static Handler StreamWithoutEnd(std::string head, std::string piece);

private:
    void Serve();

    Handler m_handler;
    SocketHandle m_listenFd = NoSocket;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A port on loopback where nothing listens (bound, then released).
uint16_t UnusedLoopbackPort();

// A loopback port whose connects never complete: it listens with a full backlog and never
// accepts, so the kernel drops every further handshake.
class UnansweredPort
{
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    uint16_t Port() const { return m_port; }
    std::string Url(const std::string& target = "/") const;

private:
    SocketHandle m_listenFd = NoSocket;
    uint16_t m_port = 0;
    std::vector<SocketHandle> m_fillers;
};
