#pragma once
#include "server/Storage.h"

#include <cstddef>
#include <memory>
#include <string>

// Whether --db names a PostgreSQL database (postgresql://... or postgres://...) rather than a
// SQLite file.
bool IsPostgresUrl(const std::string& db);

// The storage --db names: a PostgreSQL database with a pool of at most connections, or a SQLite
// file (created when missing). Throws StorageError when it cannot be opened.
std::unique_ptr<Storage> OpenStorage(const std::string& db, size_t connections);
