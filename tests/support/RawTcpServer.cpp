#include "support/RawTcpServer.h"

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int ListenOnLoopback(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}
} // namespace

bool RawTcpServer::Connection::Send(const std::string& bytes) const
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

RawTcpServer::RawTcpServer(Handler handler) : m_handler(std::move(handler))
{
    m_listenFd = ListenOnLoopback(m_port);
    ::listen(m_listenFd, 16);
    m_thread = std::thread([this] { Serve(); });
}

RawTcpServer::~RawTcpServer()
{
    m_stop = true;
    ::shutdown(m_listenFd, SHUT_RDWR);
    m_thread.join();
    ::close(m_listenFd);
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
    auto sent = std::make_shared<bool>(false);
    return [partial, sent](const std::string& received, const Connection& c) {
        if (RequestComplete(received) && !*sent)
            *sent = c.Send(partial);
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
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::string received;
        size_t index;
        {
            std::lock_guard lock(m_mutex);
            index = m_requests.size();
            m_requests.emplace_back();
        }
        char buffer[4096];
        bool done = m_handler(received, Connection{fd});
        while (!done && !m_stop) {
            pollfd c{fd, POLLIN, 0};
            if (::poll(&c, 1, 100) <= 0)
                continue;
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            received.append(buffer, static_cast<size_t>(n));
            {
                std::lock_guard lock(m_mutex);
                m_requests[index] = received;
            }
            done = m_handler(received, Connection{fd});
        }
        ::close(fd);
    }
}

uint16_t UnusedLoopbackPort()
{
    uint16_t port = 0;
    const int fd = ListenOnLoopback(port);
    ::close(fd);
    return port;
}

UnansweredPort::UnansweredPort()
{
    m_listenFd = ListenOnLoopback(m_port);
    ::listen(m_listenFd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(m_port);
    // One connection fills a backlog of 0; once it is in, the kernel ignores every further SYN.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    pollfd connected{fd, POLLOUT, 0};
    ::poll(&connected, 1, 5000);
    m_fillers.push_back(fd);
}

UnansweredPort::~UnansweredPort()
{
    for (const int fd : m_fillers)
        ::close(fd);
    ::close(m_listenFd);
}

std::string UnansweredPort::Url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}
