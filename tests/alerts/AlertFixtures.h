#pragma once
#include "alerts/AlertPopupView.h"
#include "alerts/TrayAnimation.h"
#include "support/RawTcpServer.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A service on loopback answering each "/sys/" page with the body set for it (404 when none), or
// misbehaving on it as a RawTcpServer handler says; the request lines are recorded.
class ScriptedService
{
public:
    ScriptedService()
        : m_server([this](const std::string& received, const RawTcpServer::Connection& connection) {
              return Serve(received, connection);
          })
    {}

    void Set(const std::string& page, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bodies[page] = body;
    }
    // The page (its path below "/sys/") is answered by handler from now on.
    void Misbehave(const std::string& page, RawTcpServer::Handler handler)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handlers[page] = std::move(handler);
    }
    std::string BaseUrl() const { return m_server.Url("/sys/"); }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_server.Port()); }
    // "GET /sys/... HTTP/1.1" of every request so far.
    std::vector<std::string> RequestLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& request : m_server.Requests())
            lines.push_back(request.substr(0, request.find("\r\n")));
        return lines;
    }

private:
    bool Serve(const std::string& received, const RawTcpServer::Connection& connection)
    {
        if (received.find("\r\n\r\n") == std::string::npos)
            return false;
        const size_t start = received.find("/sys/");
        const size_t end = received.find_first_of("? ", start);
        const std::string page =
            start == std::string::npos ? std::string() : received.substr(start + 5, end - start - 5);
        std::string body;
        bool found = false;
        RawTcpServer::Handler handler;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (const auto misbehaving = m_handlers.find(page); misbehaving != m_handlers.end())
                handler = misbehaving->second;
            const auto it = m_bodies.find(page);
            if (it != m_bodies.end()) {
                body = it->second;
                found = true;
            }
        }
        if (handler)
            return handler(received, connection);
        connection.Send(std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        return true;
    }

    std::mutex m_mutex;
    std::map<std::string, std::string> m_bodies;
    std::map<std::string, RawTcpServer::Handler> m_handlers;
    RawTcpServer m_server; // last: it serves from the members above
};

// The tray animation's calls, in order.
class RecordingTray : public TrayAnimation
{
public:
    struct Call
    {
        bool start;
        std::vector<int> frames;
        int intervalMs;
        std::string hint;
    };
    void Start(const std::vector<int>& frames, int intervalMs, const std::string& hint) override
    {
        calls.push_back({true, frames, intervalMs, hint});
    }
    void Stop(const std::string& hint) override { calls.push_back({false, {}, 0, hint}); }
    std::vector<Call> calls;
};

// The popup window as the alert popup drives it: what was shown and how.
class RecordingPopupView : public AlertPopupView
{
public:
    int Tag() const override { return tag; }
    void SetTag(int value) override { tag = value; }
    void HidePopup() override
    {
        visible = false;
        ++hides;
    }
    void SetText(const std::string& markup) override { text = markup; }
    void SetGeometry(int w, int h, int border) override
    {
        width = w;
        height = h;
        borderSize = border;
    }
    void SlideIn() override
    {
        visible = true;
        shown.push_back(text);
        // Events handled while the window rises.
        if (duringSlideIn) {
            auto handler = std::move(duringSlideIn);
            handler();
        }
    }

    int tag = 0;
    bool visible = false;
    int hides = 0;
    std::string text;
    int width = 0;
    int height = 0;
    int borderSize = -1;
    std::vector<std::string> shown;
    std::function<void()> duringSlideIn;
};
