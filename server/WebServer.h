#pragma once
#include "server/ServerPages.h"

#include <atomic>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

// The HTTP front of the pages: cpp-httplib on one address, every GET handed to ServerPages.
// Request logs, when on, name the path and status only; query values (passwords) never appear.
class WebServer
{
public:
    WebServer(ServerPages& pages, bool accessLog);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds host:port (port 0: any free port); the bound port, or -1 when binding failed.
    int Bind(const std::string& host, int port);
    // Serves until Stop; returns false when serving failed.
    bool Run();
    // Safe from any thread, also before Run has started.
    void Stop();
    bool IsRunning() const;

private:
    ServerPages& m_pages;
    std::unique_ptr<httplib::Server> m_server;
    std::atomic<bool> m_runStarted{false};
    std::atomic<bool> m_runFinished{false};
    std::atomic<bool> m_stopRequested{false};
};
