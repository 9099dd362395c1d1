#pragma once
#include "server/ConnectionLimits.h"
#include "server/PageExchange.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

class GuardedHttpServer;
class ServiceLog;
namespace httplib {
struct Request;
struct Response;
} // namespace httplib
class ServiceMetrics;

struct WebServerOptions
{
    ConnectionLimits limits;
    // HTTPS when both are set (PEM files); plain HTTP otherwise.
    std::string tlsCertificateFile;
    std::string tlsKeyFile;
    // Fronts (nginx, HAProxy) whose X-Forwarded-For names the client.
    std::set<std::string> trustedProxies;
    // POST requests with form bodies are handed over too (the console's forms); otherwise only GET.
    bool acceptForms = false;
};

using PageHandler = std::function<PageResponse(const PageRequest&)>;
// The bounded label a path is counted under in the metrics.
using PageLabeler = std::function<std::string(const std::string& path)>;

// The HTTP front of a set of pages: cpp-httplib on one address, every request handed to the
// handler. Each answer carries an X-Request-Id that the log line of the request names too.
// Request logs name the path and status only; query values (passwords) never appear.
class WebServer
{
public:
    // Throws std::runtime_error when the TLS files cannot be used. metrics may be null.
    WebServer(PageHandler handler, const WebServerOptions& options, ServiceLog& log, ServiceMetrics* metrics,
              PageLabeler label);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds host:port (port 0: any free port); the bound port, or -1 when binding failed, with
    // BindError saying why ("Address already in use").
    int Bind(const std::string& host, int port);
    const std::string& BindError() const { return m_bindError; }
    // Serves until Stop; returns false when serving failed.
    bool Run();
    // Safe from any thread, also before Run has started. Requests already begun are answered
    // (within the drain time); Run returns once they are.
    void Stop();
    bool IsRunning() const;

private:
    void Serve(const httplib::Request& req, httplib::Response& res);

    PageHandler m_handler;
    ServiceLog& m_log;
    std::set<std::string> m_trustedProxies;
    std::unique_ptr<GuardedHttpServer> m_server;
    std::string m_bindError;
    std::atomic<bool> m_runStarted{false};
    std::atomic<bool> m_runFinished{false};
    std::atomic<bool> m_stopRequested{false};
};
