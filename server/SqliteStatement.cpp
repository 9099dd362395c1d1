/*
 * Wraps one SQLite prepared statement for its whole life: the constructor prepares it, the Bind
 * methods fill its numbered parameters and return the statement for chaining, Step walks the
 * result rows, the column readers read the current row, and the destructor finalizes it. Every
 * failing result code goes through Check, which throws StorageError with the connection's error
 * message.
 */
#include "server/SqliteStatement.h"

#include "server/Storage.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : m_db(db)
{
    // When prepare fails the constructor throws, so the destructor never runs for that object.
    Check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr), "prepare");
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value)
{
    Check(sqlite3_bind_int64(m_statement, index, value), "bind");
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at once, so value may go out of scope before the
// statement runs.
SqliteStatement& SqliteStatement::Bind(int index, std::string_view value)
{
    // Texts are single-byte strings; SQLite keeps their bytes as they are.
    Check(sqlite3_bind_text(m_statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT),
          "bind");
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index)
{
    Check(sqlite3_bind_null(m_statement, index), "bind");
    return *this;
}

bool SqliteStatement::Step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other code, such as SQLITE_BUSY once the busy wait is over, throws here.
    Check(rc, "step");
    return false;
}

void SqliteStatement::Run()
{
    // Steps until SQLITE_DONE, discarding any rows the statement yields.
    while (Step()) {
    }
}

void SqliteStatement::Reset()
{
    // The result code is ignored.
    sqlite3_reset(m_statement);
}

int64_t SqliteStatement::Int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::string SqliteStatement::Text(int column) const
{
    // The text is fetched before its byte count, so the count matches the text form; a NULL column
    // reads as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return text == nullptr ? std::string() : std::string(text, static_cast<size_t>(size));
}

bool SqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int SqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(m_statement);
}

void SqliteStatement::Check(int rc, const char* what) const
{
    if (rc != SQLITE_OK)
        throw StorageError(std::string("database ") + what + " failed: " + sqlite3_errmsg(m_db));
}
