#include "server/WebServer.h"

#include <chrono>
#include <httplib.h>
#include <iostream>
#include <thread>

namespace {
constexpr size_t WorkerThreads = 32;
} // namespace

WebServer::WebServer(ServerPages& pages, bool accessLog) : m_pages(pages), m_server(std::make_unique<httplib::Server>())
{
    m_server->set_payload_max_length(64 * 1024);
    // Answers go out as header and body writes; without this, Nagle's algorithm holds the
    // second write for the peer's delayed acknowledgement on every kept-alive request.
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_max_count(100);
    // A kept-alive connection holds its thread until it goes quiet (browser windows keep a few
    // open), so there are more threads than cores; they mostly wait.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(WorkerThreads); };
    m_server->set_read_timeout(10, 0);
    m_server->set_write_timeout(10, 0);
    m_server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        PageRequest request;
        request.path = req.path;
        request.params = req.params;
        request.host = req.get_header_value("Host");
        request.remoteAddress = req.remote_addr;
        PageResponse response;
        try {
            response = m_pages.Handle(request);
        } catch (const std::exception& error) {
            // Storage and hashing errors carry no request values, so they are safe to log.
            std::cerr << "error serving " << req.path << ": " << error.what() << std::endl;
            response = PageResponse{500, "text/plain; charset=windows-1252", "fail: internal error"};
        }
        res.status = response.status;
        res.set_content(response.body, response.contentType.c_str());
    });
    if (accessLog) {
        m_server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::cerr << req.remote_addr << " " << req.method << " " << req.path << " " << res.status << std::endl;
        });
    }
}

WebServer::~WebServer() = default;

int WebServer::Bind(const std::string& host, int port)
{
    if (port == 0)
        return m_server->bind_to_any_port(host);
    return m_server->bind_to_port(host, port) ? port : -1;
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
