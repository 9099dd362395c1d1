#include "chat/ScriptedIrcPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ScriptedIrcPeer::ScriptedIrcPeer()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listenFd, 4);
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

ScriptedIrcPeer::~ScriptedIrcPeer()
{
    m_stop = true;
    m_thread.join();
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    ::close(m_listenFd);
}

std::string ScriptedIrcPeer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void ScriptedIrcPeer::ClearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

void ScriptedIrcPeer::Send(const std::string& bytes)
{
    ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void ScriptedIrcPeer::Hangup()
{
    const int fd = m_fd.load();
    m_hungUp = true;
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void ScriptedIrcPeer::Serve()
{
    while (!m_stop) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_fd, POLLIN, 0}};
        if (::poll(fds, m_fd >= 0 ? 2 : 1, 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // A new connection replaces the previous one, as a reconnecting client expects.
                const int old = m_fd.exchange(client);
                if (old >= 0)
                    ::close(old);
                std::lock_guard lock(m_mutex);
                m_received.clear();
                m_clientClosed = false;
                m_hungUp = false;
                ++m_accepted;
            }
            continue;
        }
        if (m_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[4096];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                m_clientClosed = !m_hungUp;
                const int old = m_fd.exchange(-1);
                if (old >= 0)
                    ::close(old);
                continue;
            }
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, static_cast<size_t>(got));
        }
    }
}

bool SpinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // A short event loop, not a sleep: queued chat lines are served while waiting.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
