#include "server/WebServer.h"

#include "server/GuardedHttpServer.h"
#include "server/LogText.h"
#include "server/PeerAddress.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>

namespace {
std::unique_ptr<TlsContext> LoadTls(const WebServerOptions& options)
{
    if (options.tlsCertificateFile.empty() && options.tlsKeyFile.empty())
        return nullptr;
    return std::make_unique<TlsContext>(options.tlsCertificateFile, options.tlsKeyFile);
}

// Every line of the field as one list, in order: a front that adds a line of its own after the
// client's (HAProxy's "option forwardfor") must not be outvoted by the line the client wrote.
std::string ForwardedFor(const httplib::Request& req)
{
    std::string list;
    const size_t lines = req.get_header_value_count("X-Forwarded-For");
    for (size_t line = 0; line < lines; ++line) {
        if (line > 0)
            list += ',';
        list += req.get_header_value("X-Forwarded-For", line);
    }
    return list;
}
} // namespace

WebServer::WebServer(ServerPages& pages, const WebServerOptions& options)
    : m_pages(pages),
      m_server(std::make_unique<GuardedHttpServer>(options.limits, LoadTls(options), options.trustedProxies))
{
    m_server->set_payload_max_length(options.limits.maxBodyBytes);
    // Answers go out as header and body writes; without this, Nagle's algorithm holds the
    // second write for the peer's delayed acknowledgement on every kept-alive request.
    m_server->set_tcp_nodelay(true);
    // The library's default here is SO_REUSEPORT alone, which neither lets a restart bind while
    // connections of an earlier listener on the port sit in TIME-WAIT nor stops a second server
    // from sharing a port that is in use.
    m_server->set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    m_server->Get(".*", [this, trusted = options.trustedProxies](const httplib::Request& req, httplib::Response& res) {
        PageRequest request;
        request.path = req.path;
        request.params = req.params;
        request.host = req.get_header_value("Host");
        request.remoteAddress = ClientAddress(req.remote_addr, ForwardedFor(req), trusted);
        PageResponse response;
        try {
            response = m_pages.Handle(request);
        } catch (const std::exception& error) {
            // Storage and hashing errors carry no request values, so they are safe to log.
            std::cerr << "error serving " << LogText(req.path) << ": " << LogText(error.what()) << std::endl;
            response = PageResponse{500, "text/plain; charset=windows-1252", "fail: internal error"};
        }
        if (response.holdMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(response.holdMilliseconds));
        res.status = response.status;
        if (response.retryAfterSeconds > 0)
            res.set_header("Retry-After", std::to_string(response.retryAfterSeconds));
        res.set_content(response.body, response.contentType.c_str());
    });
    if (options.accessLog) {
        m_server->set_logger(
            [trusted = options.trustedProxies](const httplib::Request& req, const httplib::Response& res) {
                std::cerr << LogText(ClientAddress(req.remote_addr, ForwardedFor(req), trusted)) << " "
                          << LogText(req.method) << " " << LogText(req.path) << " " << res.status << std::endl;
            });
    }
}

WebServer::~WebServer() = default;

int WebServer::Bind(const std::string& host, int port)
{
    errno = 0;
    const int bound = port == 0 ? m_server->bind_to_any_port(host) : (m_server->bind_to_port(host, port) ? port : -1);
    if (bound > 0) {
        m_server->WidenBacklog();
        return bound;
    }
    // The library reports only failure; the reason is the errno of its failed bind or listen,
    // unless the address could not even be resolved.
    const int bindErrno = errno;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0)
        m_bindError = ::gai_strerror(resolved);
    else
        m_bindError = bindErrno != 0 ? std::strerror(bindErrno) : "unknown error";
    if (found != nullptr)
        ::freeaddrinfo(found);
    return -1;
}

bool WebServer::Run()
{
    m_runStarted = true;
    bool served = true;
    if (!m_stopRequested)
        served = m_server->listen_after_bind();
    m_runFinished = true;
    return served;
}

void WebServer::Stop()
{
    m_stopRequested = true;
    m_server->BeginStop();
    // The server's own stop only works once it is listening: a stop that arrives while Run is
    // starting waits for that moment.
    while (m_runStarted && !m_runFinished) {
        if (m_server->is_running()) {
            m_server->stop();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool WebServer::IsRunning() const
{
    return m_server->is_running();
}
