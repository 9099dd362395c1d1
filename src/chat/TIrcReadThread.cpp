#include "chat/TIrcReadThread.h"

#include "chat/IrcLineSplitter.h"

#include <QMetaObject>
#include <QObject>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

TIrcReadThread::TIrcReadThread(int fd, QObject* context, Deliver deliver)
    : m_fd(fd), m_context(context), m_deliver(std::move(deliver))
{
    m_thread = std::thread([this] { Run(); });
}

TIrcReadThread::~TIrcReadThread()
{
    Stop();
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_fd);
}

void TIrcReadThread::Stop()
{
    if (m_stop.exchange(true))
        return;
    ::shutdown(m_fd, SHUT_RDWR);
    {
        std::lock_guard lock(m_handOff->Mutex);
        m_handOff->Stopped = true;
    }
    m_handOff->Taken.notify_all();
}

void TIrcReadThread::Run()
{
    IrcLineSplitter splitter;
    char buffer[4096];
    while (!m_stop) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (const std::string& line : splitter.Feed(std::string_view(buffer, static_cast<size_t>(got)))) {
            if (m_stop)
                break;
            HandOver(line);
        }
    }
    if (!m_stop)
        m_peerClosed = true;
    m_finished = true;
}

void TIrcReadThread::HandOver(const std::string& line)
{
    const std::shared_ptr<HandOff> handOff = m_handOff;
    {
        std::lock_guard lock(handOff->Mutex);
        handOff->IsTaken = false;
    }
    // The posted call holds only the shared hand-off state and the deliver function, so it stays
    // valid after this reader is gone; the receiver drops lines of a closed connection.
    QMetaObject::invokeMethod(
        m_context,
        [handOff, deliver = m_deliver, line] {
            {
                std::lock_guard lock(handOff->Mutex);
                handOff->IsTaken = true;
            }
            handOff->Taken.notify_all();
            deliver(line);
        },
        Qt::QueuedConnection);
    std::unique_lock lock(handOff->Mutex);
    handOff->Taken.wait(lock, [&] { return handOff->IsTaken || handOff->Stopped; });
}
