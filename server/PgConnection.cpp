/*
 * Wraps libpq so that storage code runs named, prepared statements with text parameters and reads
 * text results. PgConnection checks the server encoding when it connects. It prepares each PgQuery
 * on first use, remembers it by the PgQuery's address, and turns every failure into a StorageError
 * carrying the server's message. PgResult owns the libpq result and frees it with PQclear.
 */
#include "server/PgConnection.h"

#include "server/Storage.h"

#include <libpq-fe.h>

namespace {
// The server's notices ("relation already exists, skipping") are no news to anyone.
void IgnoreNotice(void*, const char*) {}

// libpq messages end in a newline, which would break the one-line StorageError text.
std::string Trimmed(const char* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}
} // namespace

PgResult::PgResult(pg_result* result) : m_result(result) {}

void PgResult::Free::operator()(pg_result* result) const
{
    PQclear(result);
}

int PgResult::Rows() const
{
    return PQntuples(m_result.get());
}

int PgResult::Columns() const
{
    return PQnfields(m_result.get());
}

std::string PgResult::Text(int row, int column) const
{
    // Copies by the reported length, so every byte of the stored text is kept.
    return std::string(PQgetvalue(m_result.get(), row, column),
                       static_cast<size_t>(PQgetlength(m_result.get(), row, column)));
}

int64_t PgResult::Int64(int row, int column) const
{
    // SQL NULL reads as 0 rather than failing.
    if (IsNull(row, column))
        return 0;
    try {
        // std::stoll throws on text that is not a number or is out of range, and that is reported
        // as a StorageError.
        return std::stoll(PQgetvalue(m_result.get(), row, column));
    } catch (const std::exception&) {
        throw StorageError("the database answered a number that is none");
    }
}

int64_t PgResult::AffectedRows() const
{
    const char* count = PQcmdTuples(m_result.get());
    // Statements without a row count give an empty string, which counts as 0.
    return count && *count ? std::stoll(count) : 0;
}

bool PgResult::IsNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) != 0;
}

PgConnection::PgConnection(const std::string& url)
{
    m_connection = PQconnectdb(url.c_str());
    if (m_connection == nullptr)
        throw StorageError("cannot connect to the PostgreSQL database: out of memory");
    // The message names the server and user, never the password.
    if (PQstatus(m_connection) != CONNECTION_OK)
        Fail("cannot connect to the PostgreSQL database");
    const char* serverEncoding = PQparameterStatus(m_connection, "server_encoding");
    const std::string encoding = serverEncoding ? serverEncoding : "";
    // Texts are Windows-1252 bytes. Any other server encoding would convert or reject them, so the
    // connection is refused.
    if (encoding != "WIN1252" && encoding != "SQL_ASCII") {
        // The destructor does not run when a constructor throws, so the connection is closed here
        // by hand.
        PQfinish(m_connection);
        throw StorageError("the PostgreSQL database's encoding is " + encoding +
                           "; texts are Windows-1252 bytes, so create it with ENCODING 'WIN1252' "
                           "LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
    }
    PQsetNoticeProcessor(m_connection, IgnoreNotice, nullptr);
    if (PQsetClientEncoding(m_connection, "WIN1252") != 0)
        Fail("cannot set the client encoding");
}

PgConnection::~PgConnection()
{
    PQfinish(m_connection);
}

void PgConnection::Fail(const std::string& what) const
{
    throw StorageError(what + ": " + Trimmed(PQerrorMessage(m_connection)));
}

bool PgConnection::IsUsable() const
{
    // A connection is only reusable when it is idle. One left inside a transaction or after a
    // failed one must not be handed out again.
    return PQstatus(m_connection) == CONNECTION_OK && PQtransactionStatus(m_connection) == PQTRANS_IDLE;
}

PgResult PgConnection::Run(const PgQuery& query, const std::vector<PgValue>& values)
{
    // The cache is keyed by the PgQuery's address, so each query object must outlive the
    // connection. Two objects sharing one statement name would make the second prepare fail on the
    // server.
    if (!m_prepared.contains(&query)) {
        // With no parameter types given, the server infers them from the SQL.
        PgResult prepared(PQprepare(m_connection, query.name, query.sql, 0, nullptr));
        if (PQresultStatus(prepared.m_result.get()) != PGRES_COMMAND_OK)
            throw StorageError(std::string("database statement ") + query.name +
                               " cannot be prepared: " + Trimmed(PQerrorMessage(m_connection)));
        m_prepared.insert(&query);
    }
    std::vector<const char*> texts;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const PgValue& value : values) {
        // Text parameters end at a NUL byte: refuse rather than store a cut value.
        if (value && value->find('\0') != std::string::npos)
            throw StorageError(std::string("database statement ") + query.name + ": a value holds a NUL byte");
        // A null pointer with text format sends SQL NULL. The three vectors stay parallel, one
        // entry per value.
        texts.push_back(value ? value->data() : nullptr);
        lengths.push_back(value ? static_cast<int>(value->size()) : 0);
        formats.push_back(0);
    }
    // The last argument asks for results in text form, which is what PgResult reads.
    PgResult result(PQexecPrepared(m_connection, query.name, static_cast<int>(values.size()), texts.data(),
                                   lengths.data(), formats.data(), 0));
    const ExecStatusType status = PQresultStatus(result.m_result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw StorageError(std::string("database statement ") + query.name +
                           " failed: " + Trimmed(PQresultErrorMessage(result.m_result.get())));
    return result;
}

void PgConnection::Execute(const char* sql)
{
    // PQexec may run several statements separated by semicolons. Only the status of the last one
    // is checked here.
    PgResult result(PQexec(m_connection, sql));
    const ExecStatusType status = PQresultStatus(result.m_result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw StorageError("database statement failed: " + Trimmed(PQresultErrorMessage(result.m_result.get())));
}
