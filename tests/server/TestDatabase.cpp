/*
 * Gives each test its own empty database, for either backend. For Sqlite it is a file in the
 * object's TempDir. For Postgres it is a database newly created on the shared cluster, unless the
 * cluster reports itself unavailable. Open and SetSchemaVersion both reach the database through
 * the stored address.
 */
#include "server/TestDatabase.h"

#include "server/OpenStorage.h"
#include "server/PgConnection.h"
#include "support/PostgresProcess.h"

#include <atomic>
#include <sqlite3.h>
#include <unistd.h>

const char* BackendName(StorageBackend backend)
{
    return backend == StorageBackend::Sqlite ? "Sqlite" : "Postgres";
}

void PrintTo(StorageBackend backend, std::ostream* out)
{
    *out << BackendName(backend);
}

TestDatabase::TestDatabase(StorageBackend backend) : m_backend(backend)
{
    if (backend == StorageBackend::Sqlite) {
        m_address = m_dir.File("test.db");
        return;
    }
    const PostgresProcess& cluster = PostgresProcess::Shared();
    m_unavailable = cluster.Unavailable();
    // When the cluster cannot be used, m_address stays empty; tests are expected to check
    // Unavailable first.
    if (!m_unavailable.empty())
        return;
    // The process id keeps names apart across test processes, and the atomic counter keeps them
    // apart within one process: for example test_4242_0, then test_4242_1.
    static std::atomic<int> next{0};
    const std::string name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(next++);
    PgConnection(cluster.Url()).Execute(("CREATE DATABASE " + name).c_str());
    m_address = cluster.Url(name);
}

std::unique_ptr<Storage> TestDatabase::Open() const
{
    return OpenStorage(m_address, 4);
}

void TestDatabase::SetSchemaVersion(int version) const
{
    const std::string statement = "UPDATE schema_version SET version = " + std::to_string(version);
    if (m_backend == StorageBackend::Postgres) {
        PgConnection(m_address).Execute(statement.c_str());
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open(m_address.c_str(), &db);
    sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
