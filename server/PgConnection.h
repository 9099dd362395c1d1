#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

// A statement the server prepares once per connection under its name; values reach it only as
// parameters ($1, $2...).
struct PgQuery
{
    const char* name;
    const char* sql;
};

// One parameter value in text form; none is SQL NULL.
using PgValue = std::optional<std::string>;

inline PgValue PgParam(int64_t value)
{
    return std::to_string(value);
}
inline PgValue PgParam(std::string_view value)
{
    return std::string(value);
}
inline PgValue PgParam(const char* value)
{
    return std::string(value);
}
inline PgValue PgParam(const std::string& value)
{
    return value;
}

// The rows of one statement, in text form.
class PgResult
{
public:
    explicit PgResult(pg_result* result);
    int Rows() const;
    int Columns() const;
    std::string Text(int row, int column) const;
    int64_t Int64(int row, int column) const;
    bool IsNull(int row, int column) const;
    // Rows an INSERT, UPDATE or DELETE changed.
    int64_t AffectedRows() const;

private:
    friend class PgConnection;
    struct Free
    {
        void operator()(pg_result* result) const;
    };
    std::unique_ptr<pg_result, Free> m_result;
};

// One connection to a PostgreSQL database. Texts are single-byte (Windows-1252) strings: the
// database must keep them as they are, so its encoding must be WIN1252 or SQL_ASCII. Throws
// StorageError on any failure. Not shared between threads at once (the pool hands it out).
class PgConnection
{
public:
    // url: a libpq connection string or postgresql:// address.
    explicit PgConnection(const std::string& url);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs a prepared statement with its values.
    PgResult Run(const PgQuery& query, const std::vector<PgValue>& values = {});
    template <typename... Values> PgResult Run(const PgQuery& query, const Values&... values)
    {
        return Run(query, std::vector<PgValue>{PgParam(values)...});
    }
    // Runs statements that take no values (transaction control, schema changes).
    void Execute(const char* sql);

    // False once the connection to the server is lost, or when a transaction was left open;
    // such a connection is not used again.
    bool IsUsable() const;

private:
    [[noreturn]] void Fail(const std::string& what) const;

    pg_conn* m_connection = nullptr;
    std::set<const PgQuery*> m_prepared;
};
