/*
 * Runs a loopback TCP server on one background thread that takes connections one at a time: for
 * each it records the received bytes in m_requests under m_mutex and calls the handler after every
 * read until it reports done, the peer closes or the server stops. Handlers write through
 * Connection, whose waits give up once the shared stop flag is set, so the destructor can set
 * m_stop, shut the listening socket and join. UnusedLoopbackPort and UnansweredPort give ports
 * where nothing answers.
 */
#include "support/RawTcpServer.h"

#include <memory>

bool RawTcpServer::Connection::Send(const std::string& bytes) const
{
    size_t done = 0;
    while (done < bytes.size()) {
        size_t sent = 0;
        const SocketIo io = SendSome(fd, bytes.data() + done, bytes.size() - done, sent);
        if (io == SocketIo::Failed)
            return false;
        // When the socket would block, Send waits for room, then goes on with the rest.
        if (io == SocketIo::WouldBlock && !WaitUntilWritable())
            return false;
        done += sent;
    }
    return true;
}

bool RawTcpServer::Connection::WaitUntilWritable() const
{
    // Waits in 100 ms slices up to 10 s, so a stop request ends the wait within about 100 ms.
    for (int waited = 0; waited < 10000 && !*stopping; waited += 100) {
        if (WaitForSocketEvent(fd, SocketEvent::Writable, 100) == SocketWaited::Ready)
            return true;
    }
    return false;
}

RawTcpServer::RawTcpServer(Handler handler) : m_handler(std::move(handler))
{
    PrepareSockets();
    m_listenFd = ListenOnLoopback(m_port, 16);
    // The thread starts last, once the listening socket exists, because Serve uses it at once.
    m_thread = std::thread([this] { Serve(); });
}

RawTcpServer::~RawTcpServer()
{
    // Stop first, then shut the listening socket so a pending wait returns; the socket is closed
    // only after the join, since Serve may still be using it.
    m_stop = true;
    ShutdownSocket(m_listenFd);
    m_thread.join();
    CloseSocket(m_listenFd);
}

std::string RawTcpServer::Url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

std::vector<std::string> RawTcpServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

RawTcpServer::Handler RawTcpServer::Answer(std::string answer)
{
    // Answers once the head's empty line has arrived, without waiting for any request body.
    return [answer](const std::string& received, const Connection& c) {
        if (received.find("\r\n\r\n") == std::string::npos)
            return false;
        c.Send(answer);
        return true;
    };
}

namespace {
bool RequestComplete(const std::string& received)
{
    return received.find("\r\n\r\n") != std::string::npos;
}
} // namespace

RawTcpServer::Handler RawTcpServer::Stall()
{
    return [](const std::string&, const Connection&) { return false; };
}

RawTcpServer::Handler RawTcpServer::AnswerThenStall(std::string partial)
{
    // The flag lives outside the lambda, so partial goes out once for the whole server rather than
    // once per connection; a failed send leaves the flag false for a later try.
    auto sent = std::make_shared<bool>(false);
    return [partial, sent](const std::string& received, const Connection& c) {
        if (RequestComplete(received) && !*sent)
            *sent = c.Send(partial);
        // Never reports done, so the connection stays open until the client leaves or the server
        // stops.
        return false;
    };
}

RawTcpServer::Handler RawTcpServer::StreamWithoutEnd(std::string head, std::string piece)
{
    return [head, piece](const std::string& received, const Connection& c) {
        if (!RequestComplete(received))
            return false;
        if (c.Send(head))
            while (c.Send(piece)) {
            }
        return true;
    };
}

void RawTcpServer::Serve()
{
    while (!m_stop) {
        if (WaitForSocketEvent(m_listenFd, SocketEvent::Readable, 100) != SocketWaited::Ready)
            continue;
        const SocketHandle fd = AcceptConnection(m_listenFd);
        if (fd == NoSocket)
            continue;
        std::string received;
        size_t index;
        {
            std::lock_guard lock(m_mutex);
            // The slot is taken before any bytes arrive, so a connection that sends nothing still
            // shows as an empty request, in connection order.
            index = m_requests.size();
            m_requests.emplace_back();
        }
        char buffer[4096];
        // The handler first sees empty input, so one can answer before the client sends anything.
        bool done = m_handler(received, Connection{fd, &m_stop});
        while (!done && !m_stop) {
            if (WaitForSocketEvent(fd, SocketEvent::Readable, 100) != SocketWaited::Ready)
                continue;
            size_t n = 0;
            const SocketIo io = ReceiveSome(fd, buffer, sizeof(buffer), n);
            if (io == SocketIo::Closed || io == SocketIo::Failed)
                break;
            received.append(buffer, n);
            {
                std::lock_guard lock(m_mutex);
                // Each read replaces the recorded request with everything so far, so Requests
                // shows a request as it grows.
                m_requests[index] = received;
            }
            done = m_handler(received, Connection{fd, &m_stop});
        }
        CloseSocket(fd);
    }
}

// Binds a listening socket only to learn a free port number, then closes it, leaving nothing
// listening there.
uint16_t UnusedLoopbackPort()
{
    PrepareSockets();
    uint16_t port = 0;
    CloseSocket(ListenOnLoopback(port, 1));
    return port;
}

UnansweredPort::UnansweredPort()
{
    PrepareSockets();
    m_listenFd = ListenOnLoopback(m_port, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(m_port);
    // One connection fills a backlog of 0; once it is in, the kernel ignores every further SYN.
    int error = 0;
    const SocketHandle fd = OpenStreamSocket(AF_INET, 0, error);
    StartConnect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr, error);
    // Waits up to 5 s for the filler's handshake to finish before the port is handed out.
    WaitForSocketEvent(fd, SocketEvent::Writable, 5000);
    // The fillers stay open until destruction, so the backlog stays full.
    m_fillers.push_back(fd);
}

UnansweredPort::~UnansweredPort()
{
    for (const SocketHandle fd : m_fillers)
        CloseSocket(fd);
    CloseSocket(m_listenFd);
}

std::string UnansweredPort::Url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}
