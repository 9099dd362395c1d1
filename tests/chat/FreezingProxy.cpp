/*
 * Relays TCP between clients on a loopback listening port and a fixed loopback server port, all on
 * one background thread that the constructor starts. Relay polls the listening socket and every
 * pair under m_mutex, accepting new connections and forwarding bytes both ways with non-blocking
 * waits. Freeze sets the frozen flag under the same mutex, so a frozen pair is skipped from then
 * on while its sockets stay open. The destructor stops and joins the thread before closing any
 * socket.
 */
#include "chat/FreezingProxy.h"

#include <chrono>

namespace {
// Moves what can be read from `from` to `to`; false once either side has ended.
bool Forward(SocketHandle from, SocketHandle to, bool& moved)
{
    // A zero timeout only polls, so one quiet socket never holds up the other pairs; true means
    // the pair is still alive.
    if (WaitForSocketEvent(from, SocketEvent::Readable, 0) != SocketWaited::Ready)
        return true;
    char buffer[16384];
    size_t got = 0;
    const SocketIo io = ReceiveSome(from, buffer, sizeof buffer, got);
    if (io == SocketIo::WouldBlock)
        return true;
    // Any result but Done or WouldBlock ends the pair.
    if (io != SocketIo::Done)
        return false;
    moved = true;
    for (size_t done = 0; done < got;) {
        size_t sent = 0;
        const SocketIo written = SendSome(to, buffer + done, got - done, sent);
        if (written == SocketIo::Failed)
            return false;
        // When the target is full, wait up to 50 ms for room, add whatever was sent, and retry
        // until all received bytes are out.
        if (written == SocketIo::WouldBlock)
            WaitForSocketEvent(to, SocketEvent::Writable, 50);
        done += sent;
    }
    return true;
}
} // namespace

FreezingProxy::FreezingProxy(uint16_t serverPort) : m_serverPort(serverPort)
{
    PrepareSockets();
    m_listenFd = ListenOnLoopback(m_port, 16);
    // The thread is started last, after the listening socket and m_port are set, because Relay
    // uses them at once.
    m_thread = std::thread([this] { Relay(); });
}

FreezingProxy::~FreezingProxy()
{
    m_stop = true;
    // The thread is joined before any socket closes, so Relay never touches a closed handle.
    m_thread.join();
    for (Pair& pair : m_pairs)
        Close(pair);
    CloseSocket(m_listenFd);
}

void FreezingProxy::Freeze()
{
    std::lock_guard lock(m_mutex);
    for (Pair& pair : m_pairs)
        pair.frozen = true;
}

void FreezingProxy::Close(Pair& pair)
{
    CloseSocket(pair.client);
    CloseSocket(pair.server);
    // NoSocket marks the pair as closed; Relay skips such pairs, which stay in m_pairs.
    pair.client = pair.server = NoSocket;
}

void FreezingProxy::Accept()
{
    Pair pair;
    pair.client = AcceptConnection(m_listenFd);
    int error = 0;
    pair.server = OpenStreamSocket(AF_INET, IPPROTO_TCP, error);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(m_serverPort);
    ConnectStart start = ConnectStart::Failed;
    // A failed accept or socket leaves start at Failed, so the pair is closed instead of kept.
    if (pair.client != NoSocket && pair.server != NoSocket)
        start = StartConnect(pair.server, reinterpret_cast<const sockaddr*>(&server), sizeof server, error);
    // A pending connect counts only if the socket becomes writable within 5 s and reports no
    // error.
    if (start == ConnectStart::Pending &&
        WaitForSocketEvent(pair.server, SocketEvent::Writable, 5000) == SocketWaited::Ready &&
        PendingConnectError(pair.server) == 0)
        start = ConnectStart::Connected;
    if (start == ConnectStart::Connected)
        m_pairs.push_back(pair);
    else
        Close(pair);
}

void FreezingProxy::Relay()
{
    while (!m_stop) {
        bool moved = false;
        {
            std::lock_guard lock(m_mutex);
            if (WaitForSocketEvent(m_listenFd, SocketEvent::Readable, 0) == SocketWaited::Ready) {
                Accept();
                moved = true;
            }
            // A frozen pair is never read: its bytes wait in the system, its sockets stay open.
            for (Pair& pair : m_pairs) {
                if (pair.frozen || pair.client == NoSocket)
                    continue;
                // If the client-to-server direction fails, the other direction isn't tried this
                // round; either failure closes both sockets.
                if (!Forward(pair.client, pair.server, moved) || !Forward(pair.server, pair.client, moved))
                    Close(pair);
            }
        }
        // Idle rounds sleep 2 ms so the loop doesn't spin.
        if (!moved)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
