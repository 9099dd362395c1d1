#include "server/WebServer.h"

#include "server/GuardedHttpServer.h"
#include "server/PeerAddress.h"
#include "server/ServiceLog.h"
#include "server/ServiceMetrics.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <sodium.h>
#include <sys/socket.h>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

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

// The request a connection thread is answering: the library's routing, handler, header and log
// steps run one after the other on that thread.
struct RequestInProgress
{
    Clock::time_point start;
    std::string id;
    std::string throttledBy;
};
thread_local RequestInProgress t_request;

// 16 random hex digits: unique enough to find one request among instances' logs.
std::string NewRequestId()
{
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    char hex[2 * sizeof bytes + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}
} // namespace

WebServer::WebServer(PageHandler handler, const WebServerOptions& options, ServiceLog& log, ServiceMetrics* metrics,
                     PageLabeler label)
    : m_handler(std::move(handler)), m_log(log), m_trustedProxies(options.trustedProxies),
      m_server(std::make_unique<GuardedHttpServer>(options.limits, LoadTls(options), options.trustedProxies,
                                                   [metrics](const char* reason) {
                                                       if (metrics)
                                                           metrics->ConnectionRefused(reason);
                                                   }))
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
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
    m_server->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_request = {Clock::now(), NewRequestId(), {}};
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Every answer names its request, also those the library makes itself (404, 400).
    m_server->set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (t_request.id.empty())
            t_request = {Clock::now(), NewRequestId(), {}};
        res.set_header("X-Request-Id", t_request.id);
    });
    auto serve = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
    m_server->Get(".*", serve);
    if (options.acceptForms)
        m_server->Post(".*", serve);
    m_server->set_logger(
        [this, metrics, label = std::move(label)](const httplib::Request& req, const httplib::Response& res) {
            const double seconds =
                t_request.id.empty() ? 0 : std::chrono::duration<double>(Clock::now() - t_request.start).count();
            if (metrics)
                metrics->RequestServed(label(req.path), res.status, seconds, t_request.throttledBy);
            if (m_log.LogsRequests()) {
                m_log.Request({t_request.id, req.method, req.path, res.status, seconds,
                               ClientAddress(req.remote_addr, ForwardedFor(req), m_trustedProxies)});
            }
            t_request = {};
        });
}

WebServer::~WebServer() = default;

void WebServer::Serve(const httplib::Request& req, httplib::Response& res)
{
    PageRequest request;
    request.path = req.path;
    request.method = req.method == "HEAD" ? "GET" : req.method;
    request.host = req.get_header_value("Host");
    request.peerAddress = req.remote_addr;
    request.remoteAddress = ClientAddress(req.remote_addr, ForwardedFor(req), m_trustedProxies);
    request.cookie = req.get_header_value("Cookie");
    if (request.method == "POST") {
        // The library puts the fields of a url-encoded body among the parameters.
        request.form = req.params;
        for (const auto& [name, part] : req.files) {
            if (part.filename.empty())
                request.form.emplace(name, part.content);
            else
                request.files[name] = {part.filename, part.content_type, part.content};
        }
    } else {
        request.params = req.params;
    }
    PageResponse response;
    try {
        response = m_handler(request);
    } catch (const std::exception& error) {
        // Storage and hashing errors carry no request values, so they are safe to log.
        m_log.Error("error serving " + req.path + ": " + error.what(), t_request.id);
        response = PageResponse{500, "text/plain; charset=windows-1252", "fail: internal error"};
    }
    if (response.holdMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(response.holdMilliseconds));
    t_request.throttledBy = response.throttledBy;
    res.status = response.status;
    if (response.retryAfterSeconds > 0)
        res.set_header("Retry-After", std::to_string(response.retryAfterSeconds));
    for (const auto& [name, value] : response.headers)
        res.set_header(name, value);
    res.set_content(response.body, response.contentType.c_str());
}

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
