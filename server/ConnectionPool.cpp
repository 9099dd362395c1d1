/*
 * Runs each queued connection job on a pool thread, starting threads on demand up to the cap, and
 * sends jobs to one extra overflow thread once every pool thread is busy or already promised a
 * job. Both queues share one mutex. RunJobs holds it except while a job runs. Shutdown wakes every
 * thread, lets each one empty its queue, then joins them.
 */
#include "server/ConnectionPool.h"

namespace {
thread_local bool t_overflow = false;
} // namespace

ConnectionPool::ConnectionPool(size_t maxThreads) : m_maxThreads(std::max<size_t>(maxThreads, 1))
{
    m_overflowThread = std::thread([this] { Overflow(); });
}

ConnectionPool::~ConnectionPool()
{
    shutdown();
}

bool ConnectionPool::OnOverflowThread()
{
    return t_overflow;
}

void ConnectionPool::enqueue(std::function<void()> fn)
{
    std::lock_guard lock(m_mutex);
    // A thread is free when threads outnumber running plus queued jobs. With 3 threads, 2 busy and
    // none queued, the job waits for the idle one; with one job already queued, it needs a fourth
    // thread.
    if (m_threads.size() > m_busy + m_jobs.size()) {
        m_jobs.push_back(std::move(fn));
        m_jobReady.notify_one();
    } else if (m_threads.size() < m_maxThreads) {
        m_jobs.push_back(std::move(fn));
        m_threads.emplace_back([this] { Work(); });
    } else {
        m_overflowJobs.push_back(std::move(fn));
        m_overflowReady.notify_one();
    }
}

void ConnectionPool::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_shutdown)
            return;
        m_shutdown = true;
    }
    m_jobReady.notify_all();
    m_overflowReady.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_overflowThread.join();
}

void ConnectionPool::Work()
{
    RunJobs(m_jobs, m_jobReady, true);
}

void ConnectionPool::Overflow()
{
    // Marks only this thread, so the server can tell a job meant for refusal from a normal one.
    t_overflow = true;
    RunJobs(m_overflowJobs, m_overflowReady, false);
}

void ConnectionPool::RunJobs(std::deque<std::function<void()>>& jobs, std::condition_variable& ready, bool countBusy)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ready.wait(lock, [&] { return !jobs.empty() || m_shutdown; });
        if (jobs.empty())
            return;
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        if (countBusy)
            ++m_busy;
        lock.unlock();
        job();
        lock.lock();
        if (countBusy)
            --m_busy;
    }
}
