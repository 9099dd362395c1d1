#pragma once
#include "platform/Sockets.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A chat server stand-in on a free loopback port: accepts one connection at a time, records
// every byte the client sends and sends what the test tells it to.
class ScriptedIrcPeer
{
public:
    ScriptedIrcPeer();
    ~ScriptedIrcPeer();
    ScriptedIrcPeer(const ScriptedIrcPeer&) = delete;
    ScriptedIrcPeer& operator=(const ScriptedIrcPeer&) = delete;

    uint16_t Port() const { return m_port; }
    // Everything received on the current connection.
    std::string Received() const;
    void ClearReceived();
    // Sends raw bytes on the current connection.
    void Send(const std::string& bytes);
    // Closes the current connection from the server side.
    void Hangup();
    // The client closed the current connection (the peer read end of stream).
    bool ClientClosed() const { return m_clientClosed; }
    int Accepted() const { return m_accepted; }

private:
    void Serve();

    SocketHandle m_listenFd = NoSocket;
    uint16_t m_port = 0;
    std::atomic<SocketHandle> m_fd{NoSocket};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_clientClosed{false};
    std::atomic<bool> m_hungUp{false};
    std::atomic<int> m_accepted{0};
    mutable std::mutex m_mutex;
    std::string m_received;
    std::thread m_thread;
};

// Runs the GUI event loop until done() holds or the generous deadline passes; true when it held.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 10000);
