#pragma once
#include "server/Storage.h"
#include "support/TempDir.h"

#include <memory>
#include <ostream>
#include <string>

enum class StorageBackend
{
    Sqlite,
    Postgres,
};

// For test names: "Sqlite", "Postgres".
const char* BackendName(StorageBackend backend);
void PrintTo(StorageBackend backend, std::ostream* out);

// A fresh, empty database of one backend for one test: a file in a temporary folder, or a new
// database in the test program's PostgreSQL cluster.
class TestDatabase
{
public:
    explicit TestDatabase(StorageBackend backend);

    // Why the backend cannot be tested here; empty when it can.
    const std::string& Unavailable() const { return m_unavailable; }
    // What --db takes: the file or the postgresql:// address.
    const std::string& Address() const { return m_address; }
    // A connection of its own, as another instance or the admin commands have.
    std::unique_ptr<Storage> Open() const;
    // Writes a schema version as a newer program would leave it.
    void SetSchemaVersion(int version) const;

private:
    StorageBackend m_backend;
    TempDir m_dir;
    std::string m_address;
    std::string m_unavailable;
};
