#pragma once
#include "server/PgConnection.h"
#include "server/StorageRecords.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Up to a fixed number of connections to one database, opened as needed and shared by the
// request threads: each takes one for as long as it talks to the database and hands it back.
// A connection that lost its server is dropped on return and a new one opened when needed.
class PgConnectionPool
{
public:
    // Opens one connection at once, so a wrong address or password is found at start.
    PgConnectionPool(std::string url, size_t size, std::chrono::milliseconds wait = std::chrono::seconds(10));
    PgConnectionPool(const PgConnectionPool&) = delete;
    PgConnectionPool& operator=(const PgConnectionPool&) = delete;

    class Lease
    {
    public:
        Lease(PgConnectionPool& pool, std::unique_ptr<PgConnection> connection);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PgConnection& operator*() const { return *m_connection; }
        PgConnection* operator->() const { return m_connection.get(); }

    private:
        PgConnectionPool& m_pool;
        std::unique_ptr<PgConnection> m_connection;
    };

    // A connection for this thread; throws StorageError when none comes free within the wait.
    Lease Acquire();
    // Connections at most, open, and leased.
    StoragePoolUse Use();

private:
    void Return(std::unique_ptr<PgConnection> connection);

    const std::string m_url;
    const size_t m_size;
    const std::chrono::milliseconds m_wait;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<PgConnection>> m_idle;
    size_t m_open = 0; // idle and leased
};
