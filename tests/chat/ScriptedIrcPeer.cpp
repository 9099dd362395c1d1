/*
 * Runs a scripted loopback TCP peer for chat tests. A thread started by the constructor accepts
 * clients and appends every byte read from the current one to a mutex-guarded buffer, while the
 * test thread reads that buffer, sends bytes or hangs up. The current client handle is an atomic
 * shared by both threads, and each new client replaces it. SpinUntil pumps the Qt event loop until
 * a condition holds.
 */
#include "chat/ScriptedIrcPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

ScriptedIrcPeer::ScriptedIrcPeer()
{
    PrepareSockets();
    m_listenFd = ListenOnLoopback(m_port, 4);
    // Started last, so Serve finds the listening socket already open.
    m_thread = std::thread([this] { Serve(); });
}

ScriptedIrcPeer::~ScriptedIrcPeer()
{
    m_stop = true;
    // Joined before the sockets close, so Serve never waits on a handle that is already closed.
    m_thread.join();
    CloseSocket(m_fd.exchange(NoSocket));
    CloseSocket(m_listenFd);
}

std::string ScriptedIrcPeer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void ScriptedIrcPeer::ClearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

void ScriptedIrcPeer::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        size_t sent = 0;
        const SocketIo io = SendSome(m_fd, bytes.data() + done, bytes.size() - done, sent);
        if (io == SocketIo::Failed)
            return;
        // Waits up to 50 ms for room, then tries again; a failed send drops the rest unsent.
        if (io == SocketIo::WouldBlock)
            WaitForSocketEvent(m_fd, SocketEvent::Writable, 50);
        done += sent;
    }
}

void ScriptedIrcPeer::Hangup()
{
    const SocketHandle fd = m_fd.load();
    // Set before the shutdown, so that Serve, on seeing the end of stream, does not report it as
    // the client's close.
    m_hungUp = true;
    if (fd != NoSocket)
        ShutdownSocket(fd);
}

void ScriptedIrcPeer::Serve()
{
    while (!m_stop) {
        // With a client attached, the listener is only polled, so the 25 ms client read wait sets
        // the loop's pace.
        if (WaitForSocketEvent(m_listenFd, SocketEvent::Readable, m_fd != NoSocket ? 0 : 25) == SocketWaited::Ready) {
            const SocketHandle client = AcceptConnection(m_listenFd);
            if (client != NoSocket) {
                // A new connection replaces the previous one, as a reconnecting client expects.
                CloseSocket(m_fd.exchange(client));
                std::lock_guard lock(m_mutex);
                m_received.clear();
                m_clientClosed = false;
                m_hungUp = false;
                ++m_accepted;
            }
            continue;
        }
        if (m_fd != NoSocket && WaitForSocketEvent(m_fd, SocketEvent::Readable, 25) == SocketWaited::Ready) {
            char buffer[4096];
            size_t got = 0;
            const SocketIo io = ReceiveSome(m_fd, buffer, sizeof buffer, got);
            if (io == SocketIo::Closed || io == SocketIo::Failed) {
                m_clientClosed = !m_hungUp;
                CloseSocket(m_fd.exchange(NoSocket));
                continue;
            }
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, got);
        }
    }
}

bool SpinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // A short event loop, not a sleep: queued chat lines are served while waiting.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
