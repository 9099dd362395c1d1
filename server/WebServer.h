#pragma once
#include "server/ConnectionLimits.h"
#include "server/ServerPages.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>

class GuardedHttpServer;

struct WebServerOptions
{
    bool accessLog = false;
    ConnectionLimits limits;
    // HTTPS when both are set (PEM files); plain HTTP otherwise.
    std::string tlsCertificateFile;
    std::string tlsKeyFile;
    // Fronts (nginx, HAProxy) whose X-Forwarded-For names the client.
    std::set<std::string> trustedProxies;
};

// The HTTP front of the pages: cpp-httplib on one address, every GET handed to ServerPages.
// Request logs, when on, name the path and status only; query values (passwords) never appear.
class WebServer
{
public:
    // Throws std::runtime_error when the TLS files cannot be used.
    WebServer(ServerPages& pages, const WebServerOptions& options);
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
    ServerPages& m_pages;
    std::unique_ptr<GuardedHttpServer> m_server;
    std::string m_bindError;
    std::atomic<bool> m_runStarted{false};
    std::atomic<bool> m_runFinished{false};
    std::atomic<bool> m_stopRequested{false};
};
