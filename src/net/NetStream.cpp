/*
 * Opens a TCP connection, optionally inside TLS, and moves bytes over it with every wait bounded
 * by a deadline. Open resolves the host, lets ConnectWithin try the addresses in order, and for
 * TLS builds an SSL from the shared context, sets the certificate's host or address check and runs
 * Handshake; each failing step releases what was made so far and returns Opened with failure and
 * error set. SendAll and Receive try non-blocking I/O and, when nothing moves, wait in
 * WaitForSocket for the event needed. OpenSSL calls run under m_sslMutex but waits run outside it,
 * so a reader thread and a writer thread block each other for at most one call. The error queue is
 * cleared around OpenSSL calls so SSL_get_error and TlsErrorText see only the current call's
 * errors.
 */
#include "net/NetStream.h"

#include "net/NetResolve.h"
#include "net/TlsClientContext.h"
#include "net/TlsErrorText.h"
#include "platform/BlockingWait.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace {
// A connected non-blocking socket to one of the addresses, or NoSocket with failure and error set.
SocketHandle ConnectWithin(const addrinfo* list, NetClock::time_point deadline, NetFailure& failure, std::string& error)
{
    // The error reported when the address list is empty.
    int lastError = SocketRefusedError();
    // Addresses are tried in resolver order under one shared deadline; a timed-out or interrupted
    // wait ends the whole attempt rather than moving on to the next address.
    for (const addrinfo* at = list; at != nullptr; at = at->ai_next) {
        const SocketHandle socket = OpenStreamSocket(at->ai_family, at->ai_protocol, lastError);
        if (socket == NoSocket)
            continue;
        ConnectStart started = StartConnect(socket, at->ai_addr, at->ai_addrlen, lastError);
        // Pending means the non-blocking connect is under way; writability marks its end, whether
        // it succeeded or failed.
        if (started == ConnectStart::Pending) {
            const NetWaitResult waited = WaitForSocket(socket, SocketEvent::Writable, deadline);
            if (waited != NetWaitResult::Ready) {
                CloseSocket(socket);
                failure = waited == NetWaitResult::TimedOut ? NetFailure::TimedOut
                          : waited == NetWaitResult::Ended  ? NetFailure::Ended
                                                            : NetFailure::Broken;
                error = waited == NetWaitResult::Ended ? "the application is ending"
                                                       : SocketErrorText(SocketTimedOutError());
                return NoSocket;
            }
            // A socket becomes writable even when the connect fails, so the socket's pending error
            // decides: 0 means connected.
            lastError = PendingConnectError(socket);
            started = lastError == 0 ? ConnectStart::Connected : ConnectStart::Failed;
        }
        if (started == ConnectStart::Connected)
            return socket;
        CloseSocket(socket);
    }
    // Reached when every address failed or the list was empty; the text comes from the last error
    // seen.
    failure = NetFailure::Refused;
    error = SocketErrorText(lastError);
    return NoSocket;
}

// Ready maps to None, TimedOut and Ended to their failures, and Failed to Broken.
NetFailure FromWait(NetWaitResult waited)
{
    switch (waited) {
    case NetWaitResult::Ready:
        return NetFailure::None;
    case NetWaitResult::TimedOut:
        return NetFailure::TimedOut;
    case NetWaitResult::Ended:
        return NetFailure::Ended;
    case NetWaitResult::Failed:
        break;
    }
    return NetFailure::Broken;
}
} // namespace

NetStream::Opened NetStream::Open(const NetEndpoint& endpoint, const NetSettings& settings)
{
    Opened opened;
    // On the GUI thread, an end already requested stops Open before any lookup or connect.
    if (BlockingWait::OnGuiThread() && BlockingWait::EndRequested()) {
        opened.failure = NetFailure::Ended;
        opened.error = "the application is ending";
        return opened;
    }
    PrepareSockets();
    // One deadline covers lookup, connect and handshake: with a 15 s timeout and a 4 s lookup,
    // connect and handshake share the 11 s left.
    const NetClock::time_point deadline = DeadlineIn(settings.connectTimeout);
    std::shared_ptr<SSL_CTX> context;
    // The context is built before any lookup, so an unusable caFile fails without touching the
    // network; plain endpoints never build one.
    if (endpoint.tls && !(context = TlsClientContext(settings.caFile, opened.error))) {
        opened.failure = NetFailure::Tls;
        return opened;
    }
    const std::shared_ptr<addrinfo> addresses =
        ResolveHost(endpoint.host, endpoint.port, deadline, opened.failure, opened.error);
    // ResolveHost has already set failure and error.
    if (!addresses)
        return opened;
    const SocketHandle fd = ConnectWithin(addresses.get(), deadline, opened.failure, opened.error);
    if (fd == NoSocket)
        return opened;
    if (!endpoint.tls) {
        // A null SSL makes SendAll and Receive use the raw socket.
        opened.stream.reset(new NetStream(fd, nullptr));
        return opened;
    }

    // Cleared so that TlsErrorText reports this failure rather than an earlier one on this thread.
    ERR_clear_error();
    SSL* ssl = SSL_new(context.get());
    // OpenSSL takes a socket as an int on every system; Windows' socket handles fit in one.
    if (ssl == nullptr || SSL_set_fd(ssl, static_cast<int>(fd)) != 1) {
        opened.failure = NetFailure::Tls;
        opened.error = TlsErrorText();
        SSL_free(ssl);
        CloseSocket(fd);
        return opened;
    }
    // The certificate must name the host we meant: by address for a literal, else by name (and
    // the name goes out as SNI so that a shared server picks the right certificate).
    X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
    // A wildcard matches only a whole left-most label of the name.
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // A literal is checked against the certificate's addresses and sends no SNI; a name goes out
    // as SNI and is checked against the certificate's names.
    const bool named = IsAddressLiteral(endpoint.host)
                           ? X509_VERIFY_PARAM_set1_ip_asc(check, endpoint.host.c_str()) == 1
                           : SSL_set_tlsext_host_name(ssl, endpoint.host.c_str()) == 1 &&
                                 SSL_set1_host(ssl, endpoint.host.c_str()) == 1;
    // The handshake runs only once the host check is in place; without it the failure is Tls with
    // its own message.
    opened.failure = named ? Handshake(ssl, fd, deadline, opened.error) : NetFailure::Tls;
    if (!named)
        opened.error = "cannot check a certificate for " + endpoint.host;
    // SSL_free leaves the socket open, so the socket is closed separately.
    if (opened.failure != NetFailure::None) {
        SSL_free(ssl);
        CloseSocket(fd);
        return opened;
    }
    // The stream now owns both the socket and the SSL and releases them in its destructor.
    opened.stream.reset(new NetStream(fd, ssl));
    return opened;
}

// Repeats SSL_connect on the non-blocking socket; WANT_READ or WANT_WRITE waits for that event
// until the deadline and retries, and any other result is a Tls failure.
NetFailure NetStream::Handshake(SSL* ssl, SocketHandle fd, NetClock::time_point deadline, std::string& error)
{
    for (;;) {
        ERR_clear_error();
        const int result = SSL_connect(ssl);
        if (result == 1)
            return NetFailure::None;
        const int reason = SSL_get_error(ssl, result);
        if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
            const NetWaitResult waited = WaitForSocket(
                fd, reason == SSL_ERROR_WANT_READ ? SocketEvent::Readable : SocketEvent::Writable, deadline);
            if (waited != NetWaitResult::Ready) {
                error = waited == NetWaitResult::TimedOut ? "the TLS handshake took too long"
                                                          : "the TLS handshake did not finish";
                return FromWait(waited);
            }
            continue;
        }
        // A rejected certificate is reported by its verify reason, such as a host mismatch, rather
        // than by the generic queue text.
        const long verify = SSL_get_verify_result(ssl);
        error = verify != X509_V_OK ? std::string("certificate not accepted: ") + X509_verify_cert_error_string(verify)
                                    : "TLS handshake failed: " + TlsErrorText();
        ERR_clear_error();
        return NetFailure::Tls;
    }
}

NetStream::~NetStream()
{
    if (m_ssl != nullptr) {
        // Taking the lock waits for any OpenSSL call still running on another thread before the
        // SSL is freed.
        std::lock_guard lock(m_sslMutex);
        // The closing message is a courtesy: sent when the socket takes it at once.
        SSL_shutdown(m_ssl);
        ERR_clear_error();
        SSL_free(m_ssl);
    }
    CloseSocket(m_fd);
}

void NetStream::Shutdown()
{
    // Takes no lock and leaves the socket open until the destructor, so it cannot wait behind a
    // call holding m_sslMutex.
    ShutdownSocket(m_fd);
}

NetFailure NetStream::SendAll(std::string_view bytes, std::chrono::milliseconds idle)
{
    // The deadline restarts after every write that moves bytes: with 30 s idle, a send that
    // trickles out over two minutes succeeds as long as no 30 s pass without progress.
    NetClock::time_point deadline = DeadlineIn(idle);
    while (!bytes.empty()) {
        size_t sent = 0;
        SocketEvent waitFor = SocketEvent::Writable;
        if (m_ssl != nullptr) {
            std::lock_guard lock(m_sslMutex);
            ERR_clear_error();
            // After WANT_READ or WANT_WRITE, sent stays 0 and the same bytes are offered again
            // after the wait, as OpenSSL expects when it retries a write it has begun.
            const int result = SSL_write_ex(m_ssl, bytes.data(), bytes.size(), &sent);
            if (result != 1) {
                const int reason = SSL_get_error(m_ssl, result);
                ERR_clear_error();
                // TLS may need to read from the peer before it can write, so the wait is for
                // readability.
                if (reason == SSL_ERROR_WANT_READ)
                    waitFor = SocketEvent::Readable;
                else if (reason != SSL_ERROR_WANT_WRITE)
                    return NetFailure::Broken;
            }
        } else if (SendSome(m_fd, bytes.data(), bytes.size(), sent) == SocketIo::Failed) {
            return NetFailure::Broken;
        }
        if (sent > 0) {
            bytes.remove_prefix(sent);
            deadline = DeadlineIn(idle);
            continue;
        }
        // Nothing was sent: TLS wants the event in waitFor, or the plain socket would block.
        const NetWaitResult waited = WaitForSocket(m_fd, waitFor, deadline);
        if (waited != NetWaitResult::Ready)
            return FromWait(waited);
    }
    return NetFailure::None;
}

NetStream::Read NetStream::Receive(char* buffer, size_t size, size_t& received, NetClock::time_point deadline)
{
    // received holds a count only when the result is Data.
    received = 0;
    for (;;) {
        SocketEvent waitFor = SocketEvent::Readable;
        if (m_ssl != nullptr) {
            std::lock_guard lock(m_sslMutex);
            ERR_clear_error();
            // The lock covers only the read itself; the wait below runs unlocked so SendAll can
            // proceed meanwhile.
            const int result = SSL_read_ex(m_ssl, buffer, size, &received);
            if (result == 1)
                return Read::Data;
            const int reason = SSL_get_error(m_ssl, result);
            ERR_clear_error();
            // ZERO_RETURN means the peer sent TLS's closing message; a cut without it ends as
            // Failed.
            if (reason == SSL_ERROR_ZERO_RETURN)
                return Read::Closed;
            // TLS may need to send before it can read, so the wait is for writability.
            if (reason == SSL_ERROR_WANT_WRITE)
                waitFor = SocketEvent::Writable;
            else if (reason != SSL_ERROR_WANT_READ)
                return Read::Failed;
        } else {
            switch (ReceiveSome(m_fd, buffer, size, received)) {
            case SocketIo::Done:
                return Read::Data;
            case SocketIo::Closed:
                return Read::Closed;
            case SocketIo::Failed:
                return Read::Failed;
            case SocketIo::WouldBlock:
                break;
            }
        }
        // Unlike in SendAll, the deadline stays fixed for the whole call.
        switch (WaitForSocket(m_fd, waitFor, deadline)) {
        case NetWaitResult::Ready:
            break;
        case NetWaitResult::TimedOut:
            return Read::TimedOut;
        case NetWaitResult::Ended:
            return Read::Ended;
        case NetWaitResult::Failed:
            return Read::Failed;
        }
    }
}
