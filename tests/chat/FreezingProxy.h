#pragma once
#include "platform/Sockets.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on a free loopback port to a server on loopback, for links that die without a
// close: Freeze stops relaying on the connections open now and keeps them open, as a suspended
// laptop or a dropped NAT entry leaves them. Connections made later are relayed as usual.
class FreezingProxy
{
public:
    explicit FreezingProxy(uint16_t serverPort);
    ~FreezingProxy();
    FreezingProxy(const FreezingProxy&) = delete;
    FreezingProxy& operator=(const FreezingProxy&) = delete;

    uint16_t Port() const { return m_port; }
    void Freeze();

private:
    struct Pair
    {
        SocketHandle client = NoSocket;
        SocketHandle server = NoSocket;
        bool frozen = false;
    };
    void Relay();
    void Accept();
    static void Close(Pair& pair);

    uint16_t m_serverPort;
    SocketHandle m_listenFd = NoSocket;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Pair> m_pairs;
    std::thread m_thread;
};
