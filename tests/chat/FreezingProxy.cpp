#include "chat/FreezingProxy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Moves what can be read from `from` to `to`; false once either side has ended.
bool Forward(int from, int to)
{
    char buffer[16384];
    const ssize_t got = ::recv(from, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got <= 0)
        return got < 0 && errno == EAGAIN;
    ssize_t sent = 0;
    while (sent < got) {
        const ssize_t n = ::send(to, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}
} // namespace

FreezingProxy::FreezingProxy(uint16_t serverPort) : m_serverPort(serverPort)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listenFd, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Relay(); });
}

FreezingProxy::~FreezingProxy()
{
    m_stop = true;
    m_thread.join();
    for (Pair& pair : m_pairs)
        Close(pair);
    ::close(m_listenFd);
}

void FreezingProxy::Freeze()
{
    std::lock_guard lock(m_mutex);
    for (Pair& pair : m_pairs)
        pair.frozen = true;
}

void FreezingProxy::Close(Pair& pair)
{
    if (pair.client >= 0)
        ::close(pair.client);
    if (pair.server >= 0)
        ::close(pair.server);
    pair.client = pair.server = -1;
}

void FreezingProxy::Relay()
{
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listenFd, POLLIN, 0}};
        std::vector<size_t> owners;
        {
            std::lock_guard lock(m_mutex);
            for (size_t i = 0; i < m_pairs.size(); ++i) {
                // A frozen pair is never read: its bytes wait in the kernel, its sockets stay open.
                if (m_pairs[i].frozen || m_pairs[i].client < 0)
                    continue;
                fds.push_back({m_pairs[i].client, POLLIN, 0});
                fds.push_back({m_pairs[i].server, POLLIN, 0});
                owners.push_back(i);
            }
        }
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        std::lock_guard lock(m_mutex);
        if (fds[0].revents & POLLIN) {
            Pair pair;
            pair.client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            pair.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in server = Loopback(m_serverPort);
            if (pair.client >= 0 &&
                ::connect(pair.server, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0)
                m_pairs.push_back(pair);
            else
                Close(pair);
        }
        for (size_t k = 0; k < owners.size(); ++k) {
            Pair& pair = m_pairs[owners[k]];
            if (pair.frozen)
                continue;
            const pollfd& client = fds[1 + 2 * k];
            const pollfd& server = fds[2 + 2 * k];
            const bool open = (!(client.revents & (POLLIN | POLLHUP | POLLERR)) || Forward(pair.client, pair.server)) &&
                              (!(server.revents & (POLLIN | POLLHUP | POLLERR)) || Forward(pair.server, pair.client));
            if (!open)
                Close(pair);
        }
    }
}
