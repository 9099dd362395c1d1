/*
 * Hands out connections as Leases whose destructors give them back. Acquire takes an idle
 * connection, or opens a new one while fewer than m_size exist. Return keeps usable connections,
 * gives up the slot of broken ones, and wakes one waiter. m_open counts idle plus leased
 * connections and is only changed under m_mutex.
 */
#include "server/PgConnectionPool.h"

#include "server/Storage.h"

PgConnectionPool::PgConnectionPool(std::string url, size_t size, std::chrono::milliseconds wait)
    : m_url(std::move(url)), m_size(std::max<size_t>(size, 1)), m_wait(wait)
{
    m_idle.push_back(std::make_unique<PgConnection>(m_url));
    m_open = 1;
}

PgConnectionPool::Lease::Lease(PgConnectionPool& pool, std::unique_ptr<PgConnection> connection)
    : m_pool(pool), m_connection(std::move(connection))
{}

PgConnectionPool::Lease::~Lease()
{
    m_pool.Return(std::move(m_connection));
}

PgConnectionPool::Lease PgConnectionPool::Acquire()
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked again after every wake-up. With m_size 4, four leased and none
    // idle, a caller waits for a Return or a failed connect, or throws after m_wait.
    if (!m_returned.wait_for(lock, m_wait, [&] { return !m_idle.empty() || m_open < m_size; }))
        throw StorageError("no database connection came free in time");
    if (!m_idle.empty()) {
        std::unique_ptr<PgConnection> connection = std::move(m_idle.back());
        m_idle.pop_back();
        return Lease(*this, std::move(connection));
    }
    // Connecting takes a while: the slot is counted now, the connection made outside the lock.
    ++m_open;
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<PgConnection>(m_url));
    } catch (...) {
        // The slot counted before unlocking is given back, and one waiter is woken because it may
        // now open a connection itself.
        lock.lock();
        --m_open;
        m_returned.notify_one();
        throw;
    }
}

void PgConnectionPool::Return(std::unique_ptr<PgConnection> connection)
{
    std::lock_guard lock(m_mutex);
    // A null or unusable connection is dropped and its slot freed, so a later Acquire opens a
    // replacement.
    if (connection && connection->IsUsable())
        m_idle.push_back(std::move(connection));
    else
        --m_open;
    m_returned.notify_one();
}

StoragePoolUse PgConnectionPool::Use()
{
    std::lock_guard lock(m_mutex);
    return {static_cast<int64_t>(m_size), static_cast<int64_t>(m_open), static_cast<int64_t>(m_open - m_idle.size())};
}
