#include "chat/TIrcReadThread.h"

#include "chat/IrcLineSplitter.h"
#include "net/NetStream.h"
#include "platform/BlockingWait.h"

#include <QObject>

TIrcReadThread::TIrcReadThread(std::unique_ptr<NetStream> stream, QObject* context, Deliver deliver,
                               std::function<void()> ended)
    : m_stream(std::move(stream)), m_context(context), m_deliver(std::move(deliver)), m_ended(std::move(ended))
{
    m_thread = std::thread([this] { Run(); });
}

TIrcReadThread::~TIrcReadThread()
{
    Stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TIrcReadThread::Stop()
{
    if (m_stop.exchange(true))
        return;
    m_stream->Shutdown();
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
        size_t got = 0;
        // The chat may stay quiet for as long as it likes; Stop ends the wait.
        if (m_stream->Receive(buffer, sizeof buffer, got, NetClock::time_point::max()) != NetStream::Read::Data)
            break;
        m_progress += got;
        for (const std::string& line : splitter.Feed(std::string_view(buffer, got))) {
            if (m_stop)
                break;
            HandOver(line);
        }
    }
    if (!m_stop) {
        m_peerClosed = true;
        // Posted like a line, so it comes after them; the receiver ignores a closed connection's.
        if (m_ended)
            BlockingWait::RunWhenIdle(m_context, m_ended);
    }
    m_finished = true;
}

void TIrcReadThread::HandOver(const std::string& line)
{
    const std::shared_ptr<HandOff> handOff = m_handOff;
    {
        std::lock_guard lock(handOff->Mutex);
        handOff->IsTaken = false;
    }
    m_handingOver = true;
    // The posted call holds only the shared hand-off state and the deliver function, so it stays
    // valid after this reader is gone; the receiver drops lines of a closed connection.
    BlockingWait::RunWhenIdle(m_context, [handOff, deliver = m_deliver, line] {
        {
            std::lock_guard lock(handOff->Mutex);
            handOff->IsTaken = true;
        }
        handOff->Taken.notify_all();
        deliver(line);
    });
    std::unique_lock lock(handOff->Mutex);
    handOff->Taken.wait(lock, [&] { return handOff->IsTaken || handOff->Stopped; });
    ++m_progress;
    m_handingOver = false;
}
