/*
 * Serves each accepted connection on a ConnectionPool thread under its own limits. Jobs on the
 * overflow thread, and peers over their per-address cap, get a quick refusal. Every other
 * connection goes through Serve, which runs the TLS handshake and a keep-alive loop over a
 * ConnectionStream. All streams poll one shared eventfd, so BeginStop reaches every connection at
 * once. Refusals are reported to the optional callback with a short reason.
 */
#include "server/GuardedHttpServer.h"

#include "server/ConnectionPool.h"
#include "server/ConnectionStream.h"
#include "server/PeerAddress.h"

#include <fcntl.h>
#include <openssl/ssl.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int ListenBacklog = 1024;

// Written without waiting: a peer that does not read it only misses it.
void AnswerBusy(int fd)
{
    static constexpr char Busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\n"
                                   "Retry-After: 1\r\nConnection: close\r\nContent-Length: 33\r\n\r\n"
                                   "fail: busy, try again in a moment";
    // MSG_DONTWAIT keeps the overflow thread from blocking, and a partial send is accepted as it
    // is.
    [[maybe_unused]] const ssize_t sent = ::send(fd, Busy, sizeof Busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
}
} // namespace

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits, std::unique_ptr<TlsContext> tls,
                                     std::set<std::string> uncounted, std::function<void(const char*)> refused)
    : m_limits(limits), m_tls(std::move(tls)), m_uncounted(std::move(uncounted)), m_refused(std::move(refused))
{
    // Non-blocking and close-on-exec; each stream polls this descriptor for readability.
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopFd < 0)
        throw std::runtime_error("cannot make the stop signal");
    // Each task queue the server makes is a ConnectionPool capped at maxConnections threads.
    new_task_queue = [this] { return new ConnectionPool(m_limits.maxConnections); };
    // Only for the Keep-Alive header of answers; the connection loop applies the limits itself.
    set_keep_alive_max_count(m_limits.keepAliveRequests);
    set_keep_alive_timeout(m_limits.keepAliveTimeout.count());
}

GuardedHttpServer::~GuardedHttpServer()
{
    ::close(m_stopFd);
}

void GuardedHttpServer::WidenBacklog()
{
    // Listening again on a listening socket only changes its queue length.
    if (svr_sock_ != INVALID_SOCKET)
        ::listen(svr_sock_, ListenBacklog);
}

void GuardedHttpServer::BeginStop()
{
    // Makes each connection's next request its last, then makes the eventfd readable for every
    // stream waiting on it.
    m_stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    const char* refusal = nullptr;
    // Jobs on the overflow thread are refused without looking at the peer.
    if (ConnectionPool::OnOverflowThread()) {
        refusal = "server";
    } else {
        const std::string peer = ConnectionStream::PeerAddress(sock);
        if (TakeAddressSlot(peer)) {
            Serve(sock);
            // The slot is released only after Serve returns, so it covers the whole connection.
            ReleaseAddressSlot(peer);
        } else {
            refusal = "address";
        }
    }
    if (refusal != nullptr) {
        // A TLS peer gets no plain-text 503, since no TLS session exists to carry it; its socket
        // is only closed.
        if (!m_tls)
            AnswerBusy(sock);
        if (m_refused)
            m_refused(refusal);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

void GuardedHttpServer::Serve(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    SSL* ssl = nullptr;
    if (m_tls) {
        ssl = SSL_new(m_tls->Get());
        // SSL_free accepts a null pointer, so both failures share one path.
        if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1) {
            SSL_free(ssl);
            return;
        }
    }
    ConnectionStream stream(fd, ssl, m_stopFd, m_limits.drainTime, m_limits.maxHeadBytes, m_limits.maxBodyBytes);
    // This first deadline bounds the TLS handshake.
    stream.SetDeadline(ConnectionStream::Clock::now() + m_limits.requestTimeout);
    if (stream.Handshake()) {
        // A stop ends the wait for a next request, not a request whose bytes have arrived.
        for (size_t served = 0; served < m_limits.keepAliveRequests; ++served) {
            if (!stream.WaitForRequest(m_limits.keepAliveTimeout))
                break;
            stream.SetDeadline(ConnectionStream::Clock::now() + m_limits.requestTimeout);
            stream.BeginRequest();
            // With 100 keep-alive requests, the 100th (served 99) is marked last, as is any
            // request after a stop began.
            const bool last = served + 1 == m_limits.keepAliveRequests || m_stopping;
            bool closed = false;
            const bool answered = process_request(stream, last, closed, nullptr);
            // Checked before answered: the stream swallowed the HTTP layer's answer to a refused
            // request, so the refusal answer is sent here and the connection ends.
            if (stream.Refused() != ConnectionStream::Refusal::None) {
                stream.AnswerRefusal();
                break;
            }
            if (!answered || closed)
                break;
        }
        if (ssl != nullptr)
            SSL_shutdown(ssl); // one try at close_notify; the socket is non-blocking
    }
    SSL_free(ssl);
}

bool GuardedHttpServer::TakeAddressSlot(const std::string& address)
{
    // Uncounted addresses skip both the cap and the map.
    if (m_uncounted.count(address))
        return true;
    std::lock_guard lock(m_addressMutex);
    // A new key starts at zero. With a cap of 32, the 33rd connection open at once under one key
    // is refused.
    size_t& open = m_perAddress[AddressKey(address)];
    if (open >= m_limits.maxConnectionsPerAddress)
        return false;
    ++open;
    return true;
}

void GuardedHttpServer::ReleaseAddressSlot(const std::string& address)
{
    if (m_uncounted.count(address))
        return;
    std::lock_guard lock(m_addressMutex);
    const auto found = m_perAddress.find(AddressKey(address));
    // Entries are erased at zero, so the map holds only keys with open connections.
    if (found != m_perAddress.end() && --found->second == 0)
        m_perAddress.erase(found);
}
