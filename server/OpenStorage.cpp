#include "server/OpenStorage.h"

#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

bool IsPostgresUrl(const std::string& db)
{
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::unique_ptr<Storage> OpenStorage(const std::string& db, size_t connections)
{
    if (IsPostgresUrl(db))
        return std::make_unique<PostgresStorage>(db, connections);
    return std::make_unique<SqliteStorage>(db);
}
