#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class NetStream;
class QObject;

// Reads the chat connection on its own thread and hands each line to the GUI thread (the thread
// of `context`). After posting a line it waits until the GUI thread has taken it up, not until the
// line's handlers have returned: a handler that runs a modal dialog keeps the event loop going,
// so the next line is dispatched inside that dialog, in order, while a busy GUI thread still
// holds the reader back. A line is not taken up while the GUI thread waits for a service call
// (BlockingWait): it would run a handler in the middle of that call. The reader never waits for
// the GUI thread once stopped, so stopping it from inside a dispatched line cannot dead-lock.
// When the peer ends the connection, `ended` runs on the GUI thread after the last line, so the
// close is noticed at once rather than at the next send.
class TIrcReadThread
{
public:
    using Deliver = std::function<void(const std::string& line)>;

    // Owns the stream from now on; the GUI thread writes to it meanwhile (NetStream allows one
    // reader and one writer at a time).
    TIrcReadThread(std::unique_ptr<NetStream> stream, QObject* context, Deliver deliver, std::function<void()> ended);
    ~TIrcReadThread();
    TIrcReadThread(const TIrcReadThread&) = delete;
    TIrcReadThread& operator=(const TIrcReadThread&) = delete;

    NetStream& Stream() const { return *m_stream; }
    // Ends the reading soon: shuts the socket down and releases a pending hand-off. Never blocks.
    void Stop();
    // The peer closed the connection (or it failed) while the reader was not stopped.
    bool PeerClosed() const { return m_peerClosed; }
    // The thread has left its loop; destroying the object will not wait.
    bool Finished() const { return m_finished; }
    // Grows with every byte read and every line taken up: unchanged over a stretch in which no
    // line waited means the peer said nothing while the reader listened.
    uint64_t Progress() const { return m_progress; }
    // A line waits for the GUI thread to take it up; meanwhile nothing more is read.
    bool HandingOver() const { return m_handingOver; }

private:
    struct HandOff
    {
        std::mutex Mutex;
        std::condition_variable Taken;
        bool IsTaken = false;
        bool Stopped = false;
    };

    void Run();
    void HandOver(const std::string& line);

    std::unique_ptr<NetStream> m_stream;
    QObject* m_context;
    Deliver m_deliver;
    std::function<void()> m_ended;
    std::shared_ptr<HandOff> m_handOff = std::make_shared<HandOff>();
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_peerClosed{false};
    std::atomic<bool> m_finished{false};
    std::atomic<uint64_t> m_progress{0};
    std::atomic<bool> m_handingOver{false};
    std::thread m_thread;
};
