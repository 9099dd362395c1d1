#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <thread>
#include <vector>

// The server's connection threads: one per open connection, started as needed up to a cap. A
// connection that finds every thread taken is handed to a single overflow thread instead, which
// answers "busy" at once (the server asks OnOverflowThread()), so the listener never waits.
class ConnectionPool : public httplib::TaskQueue
{
public:
    explicit ConnectionPool(size_t maxThreads);
    ~ConnectionPool() override;
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    void enqueue(std::function<void()> fn) override;
    // Lets every connection run to its end, then joins the threads.
    void shutdown() override;

    // True on the overflow thread.
    static bool OnOverflowThread();

private:
    void Work();
    void Overflow();
    // Runs jobs from the queue until shutdown finds it empty; countBusy: the thread counts as
    // taken while it runs one.
    void RunJobs(std::deque<std::function<void()>>& jobs, std::condition_variable& ready, bool countBusy);

    const size_t m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_overflowReady;
    std::deque<std::function<void()>> m_jobs;
    std::deque<std::function<void()>> m_overflowJobs;
    std::vector<std::thread> m_threads;
    std::thread m_overflowThread;
    size_t m_busy = 0;
    bool m_shutdown = false;
};
