#include "server/SqliteStorage.h"

#include "server/AlertKinds.h"
#include "server/InputRules.h"
#include "server/OperatorRoles.h"
#include "server/SqliteStatement.h"

#include <sqlite3.h>

namespace {
// Each entry brings the schema from version i to i + 1. Append, never edit a released one.
const char* const Migrations[] = {
    R"sql(
CREATE TABLE meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    username TEXT NOT NULL,
    username_key TEXT NOT NULL UNIQUE,
    email TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    last_login_at INTEGER,
    last_version TEXT,
    last_mac TEXT
);
CREATE TABLE logins (
    user_id INTEGER NOT NULL REFERENCES users (id),
    address TEXT NOT NULL,
    last_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, address)
);
CREATE TABLE sites (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    site_url TEXT NOT NULL,
    register_url TEXT NOT NULL,
    description_url TEXT NOT NULL,
    position INTEGER NOT NULL,
    status TEXT NOT NULL
);
CREATE TABLE alerts (
    id INTEGER PRIMARY KEY,
    site_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    text TEXT NOT NULL,
    link TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    ended_at INTEGER
);
CREATE INDEX alerts_by_site_kind ON alerts (site_id, kind);
CREATE TABLE messages (
    id INTEGER PRIMARY KEY,
    text TEXT NOT NULL,
    url TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE site_clicks (
    id INTEGER PRIMARY KEY,
    site_id TEXT NOT NULL,
    pos INTEGER NOT NULL,
    clicked_at INTEGER NOT NULL
);
CREATE TABLE message_clicks (
    id INTEGER PRIMARY KEY,
    message_id INTEGER NOT NULL,
    clicked_at INTEGER NOT NULL
);
CREATE TABLE invitations (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL,
    email TEXT NOT NULL,
    to_name TEXT NOT NULL,
    from_name TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
)sql",
    R"sql(
CREATE TABLE attempts (
    kind TEXT NOT NULL,
    key TEXT NOT NULL,
    count INTEGER NOT NULL,
    last_at INTEGER NOT NULL,
    PRIMARY KEY (kind, key)
);
CREATE INDEX attempts_by_time ON attempts (last_at);
)sql",
    R"sql(
ALTER TABLE users ADD COLUMN chat_token_generation INTEGER NOT NULL DEFAULT 0;
)sql",
    R"sql(
ALTER TABLE users ADD COLUMN disabled_at INTEGER;
CREATE INDEX users_by_creation ON users (created_at);
ALTER TABLE sites ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0;
ALTER TABLE site_clicks ADD COLUMN alert_id INTEGER;
CREATE INDEX site_clicks_by_time ON site_clicks (clicked_at);
CREATE INDEX message_clicks_by_time ON message_clicks (clicked_at);
CREATE TABLE login_events (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL,
    address TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE INDEX login_events_by_time ON login_events (at);
CREATE INDEX login_events_by_user ON login_events (user_id, at);
CREATE TABLE chat_census (
    at INTEGER NOT NULL,
    members INTEGER NOT NULL
);
CREATE INDEX chat_census_by_time ON chat_census (at);
CREATE TABLE operators (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    name_key TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    role TEXT NOT NULL,
    totp_secret TEXT NOT NULL,
    totp_last_step INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    disabled INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE console_sessions (
    id_hash TEXT PRIMARY KEY,
    operator_id INTEGER NOT NULL REFERENCES operators (id) ON DELETE CASCADE,
    csrf_token TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    last_seen_at INTEGER NOT NULL,
    address TEXT NOT NULL
);
CREATE INDEX console_sessions_by_operator ON console_sessions (operator_id);
CREATE TABLE audit_log (
    id INTEGER PRIMARY KEY,
    at INTEGER NOT NULL,
    operator TEXT NOT NULL,
    action TEXT NOT NULL,
    detail TEXT NOT NULL,
    address TEXT NOT NULL
);
)sql",
};

// Column order is the order ReadUser reads; a NULL disabled_at reads as 0, the same value
// SetUserDisabled takes to mean not disabled.
constexpr const char* UserColumns =
    "SELECT id, username, email, password_hash, created_at, chat_token_generation, COALESCE(disabled_at, 0) "
    "FROM users ";
// Column order matches ReadSite; hidden is stored as 0 or 1.
constexpr const char* SiteColumns =
    "SELECT id, name, site_url, register_url, description_url, position, status, hidden FROM sites ";
// Sorts into four groups before position and id: positions outside 5, 10 to 98 and 99 first, then
// 5, then 10 to 98, then 99. For example, positions 99, 20, 5, 1 and 150 come out as 1, 150, 5,
// 20, 99.
constexpr const char* SiteOrder = " ORDER BY CASE WHEN position = 5 THEN 1 WHEN position BETWEEN 10 AND 98 THEN 2 "
                                  "WHEN position = 99 THEN 3 ELSE 0 END, position, id";
// Column order matches ReadAlert; ended_at is not read. AlertClicks selects the same seven columns
// first so that ReadAlert can read its rows.
constexpr const char* AlertColumns = "SELECT id, site_id, kind, text, link, created_at, expires_at FROM alerts ";

// Arguments follow UserRecord's member order, with indexes as in UserColumns.
UserRecord ReadUser(const SqliteStatement& row)
{
    return UserRecord{row.Int64(0), row.Text(1), row.Text(2), row.Text(3), row.Int64(4), row.Int64(5), row.Int64(6)};
}

SiteRecord ReadSite(const SqliteStatement& row)
{
    return SiteRecord{row.Text(0), row.Text(1),      row.Text(2),
                      row.Text(3), row.Text(4),      static_cast<int>(row.Int64(5)),
                      row.Text(6), row.Int64(7) != 0};
}

AlertRecord ReadAlert(const SqliteStatement& row)
{
    // A kind text that ParseAlertKind does not accept is read as AlertKind::Event instead of
    // failing the whole query.
    return AlertRecord{row.Int64(0), row.Text(1), ParseAlertKind(row.Text(2)).value_or(AlertKind::Event),
                       row.Text(3),  row.Text(4), row.Int64(5),
                       row.Int64(6)};
}

// Column order matches ReadOperator; totp_last_step is not read here.
constexpr const char* OperatorColumns =
    "SELECT id, name, password_hash, role, totp_secret, created_at, disabled FROM operators ";

OperatorRecord ReadOperator(const SqliteStatement& row)
{
    // An unrecognised role text falls back to OperatorRole::Publisher; disabled is read as a flag.
    return OperatorRecord{
        row.Int64(0), row.Text(1),  row.Text(2),      ParseOperatorRole(row.Text(3)).value_or(OperatorRole::Publisher),
        row.Text(4),  row.Int64(5), row.Int64(6) != 0};
}

// Events of each tally: the table and its time column.
const char* TallySql(Tally tally)
{
    // Each query numbers buckets from ?1 in widths of ?2 by integer division, over [?1, ?3). For
    // example, with from 1000 and width 3600, an event at 8300 falls in bucket (8300 - 1000) /
    // 3600 = 2. Buckets with no events are absent from the result.
    switch (tally) {
    case Tally::Logins:
        return "SELECT (at - ?1) / ?2, COUNT(*) FROM login_events WHERE at >= ?1 AND at < ?3 GROUP BY 1 ORDER BY 1";
    case Tally::NewAccounts:
        return "SELECT (created_at - ?1) / ?2, COUNT(*) FROM users WHERE created_at >= ?1 AND created_at < ?3 "
               "GROUP BY 1 ORDER BY 1";
    case Tally::SiteClicks:
        return "SELECT (clicked_at - ?1) / ?2, COUNT(*) FROM site_clicks WHERE clicked_at >= ?1 AND clicked_at < ?3 "
               "GROUP BY 1 ORDER BY 1";
    case Tally::MessageClicks:
        return "SELECT (clicked_at - ?1) / ?2, COUNT(*) FROM message_clicks WHERE clicked_at >= ?1 "
               "AND clicked_at < ?3 GROUP BY 1 ORDER BY 1";
    }
    return "";
}
} // namespace

SqliteStorage::SqliteStorage(const std::string& fileName)
{
    // The file is created when it does not exist.
    const int rc = sqlite3_open_v2(fileName.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // On failure a handle may still have been returned; it is read for its message and then
    // closed. A null handle is reported as out of memory.
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw StorageError("cannot open database " + fileName + ": " + message);
    }
    try {
        // Waits up to 5000 ms for another connection's lock before a statement fails with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 5000);
        // SQLite enforces foreign keys per connection, so this is set on every open. WAL lets
        // readers on other connections carry on while this one writes.
        Execute("PRAGMA foreign_keys = ON");
        Execute("PRAGMA journal_mode = WAL");
        Migrate();
        // Prepared once and reused by DataVersion, which resets it after each use.
        m_dataVersionQuery = std::make_unique<SqliteStatement>(m_db, "PRAGMA data_version");
    } catch (...) {
        // A throwing constructor does not run the destructor, so the handle is closed here before
        // the error is passed on.
        sqlite3_close(m_db);
        throw;
    }
}

SqliteStorage::~SqliteStorage()
{
    // The statement is finalized before the close, because sqlite3_close refuses with SQLITE_BUSY
    // while any statement of the connection is unfinalized.
    m_dataVersionQuery.reset();
    sqlite3_close(m_db);
}

void SqliteStorage::Execute(const char* sql)
{
    // sqlite3_exec runs each statement of the text in turn, which the multi-statement Migrations
    // entries need. The error text it allocates is freed before the throw.
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw StorageError("database statement failed: " + message);
    }
}

int SqliteStorage::SchemaVersion()
{
    // A new file has user_version 0, so a fresh database runs every migration.
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, "PRAGMA user_version");
    return query.Step() ? static_cast<int>(query.Int64(0)) : 0;
}

void SqliteStorage::Migrate()
{
    // Entry i raises the schema from i to i + 1, so the newest version equals the number of
    // entries. For example, a file at version 2 with 4 entries runs entries 2 and 3 and then
    // records 4.
    const int latest = static_cast<int>(std::size(Migrations));
    // The steps and the version update share one transaction, so a failing entry leaves the file
    // at its old version.
    InTransaction([&] {
        // SchemaVersion locks m_mutex again while InTransaction already holds it on this thread,
        // so the mutex must allow re-entry by the same thread.
        const int current = SchemaVersion();
        // A file written with more migrations than this program knows is refused rather than used.
        if (current > latest)
            throw StorageError("database schema version " + std::to_string(current) + " is newer than this program");
        for (int version = current; version < latest; ++version)
            Execute(Migrations[version]);
        // When the schema is already current, no write is made.
        if (current != latest)
            Execute(("PRAGMA user_version = " + std::to_string(latest)).c_str());
    });
}

void SqliteStorage::InTransaction(const std::function<void()>& work)
{
    // The lock is held for the whole of work, so no other thread's statements run between the
    // statements inside it.
    std::lock_guard lock(m_mutex);
    // In a nested call, work joins the outer transaction. An exception rethrown here rolls back
    // everything once it reaches the outermost call.
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        try {
            work();
        } catch (...) {
            --m_transactionDepth;
            throw;
        }
        --m_transactionDepth;
        return;
    }
    // IMMEDIATE takes the write lock at once, waiting up to the busy timeout, instead of waiting
    // until the first write inside work.
    Execute("BEGIN IMMEDIATE");
    m_transactionDepth = 1;
    try {
        work();
        m_transactionDepth = 0;
        Execute("COMMIT");
    } catch (...) {
        m_transactionDepth = 0;
        // The result of ROLLBACK is not checked, so the exception from work or COMMIT is the one
        // that reaches the caller.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int64_t SqliteStorage::DataVersion()
{
    // PRAGMA data_version moves with other connections' commits, the total change count with
    // this connection's own; both only grow, so their sum changes whenever either does.
    std::lock_guard lock(m_mutex);
    const int64_t others = m_dataVersionQuery->Step() ? m_dataVersionQuery->Int64(0) : 0;
    // A statement left on its row keeps its read transaction open: this connection's next write
    // would then fail at once ("database is locked") after any other connection's commit.
    m_dataVersionQuery->Reset();
    // For example, data_version 7 plus 12 rows changed here gives 19; a commit elsewhere or one
    // more row changed here raises the sum.
    return others + sqlite3_total_changes(m_db);
}

// Rows changed by this connection's latest INSERT, UPDATE or DELETE. The method takes no lock
// itself, so callers read it under m_mutex right after their own statement.
int64_t SqliteStorage::Changes() const
{
    return sqlite3_changes(m_db);
}

// Like Changes, this is only meaningful under m_mutex right after the caller's INSERT.
int64_t SqliteStorage::LastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int64_t SqliteStorage::CountOf(const char* sql)
{
    // Returns the first column of the first row, or 0 when the query yields no row.
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, sql);
    return query.Step() ? query.Int64(0) : 0;
}

std::optional<std::string> SqliteStorage::Meta(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, "SELECT value FROM meta WHERE key = ?");
    query.Bind(1, key);
    if (!query.Step())
        return std::nullopt;
    return query.Text(0);
}

void SqliteStorage::SetMeta(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    // Upsert: a new key is inserted, and an existing key has its value replaced.
    SqliteStatement(m_db, "INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = "
                          "excluded.value")
        .Bind(1, key)
        .Bind(2, value)
        .Run();
}

bool SqliteStorage::AddMeta(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement(m_db, "INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO NOTHING")
        .Bind(1, key)
        .Bind(2, value)
        .Run();
    // True only when key was new. An existing key keeps its old value and yields false.
    return Changes() > 0;
}

std::optional<UserRecord> SqliteStorage::FindUserByName(const std::string& userName)
{
    std::lock_guard lock(m_mutex);
    // The lookup uses username_key, the AsciiLower form, so names that differ only in ASCII case
    // find the same user.
    SqliteStatement query(m_db, std::string(UserColumns) + "WHERE username_key = ?");
    query.Bind(1, AsciiLower(userName));
    if (!query.Step())
        return std::nullopt;
    return ReadUser(query);
}

std::optional<UserRecord> SqliteStorage::FindUserById(int64_t id)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, std::string(UserColumns) + "WHERE id = ?");
    query.Bind(1, id);
    if (!query.Step())
        return std::nullopt;
    return ReadUser(query);
}

std::optional<int64_t> SqliteStorage::CreateUser(const std::string& userName, const std::string& email,
                                                 const std::string& passwordHash, int64_t now)
{
    std::lock_guard lock(m_mutex);
    // username_key is UNIQUE and a conflict inserts nothing, so "Bob" after "bob" changes no row
    // and yields nullopt. Otherwise the new id is the last rowid.
    SqliteStatement(m_db, "INSERT INTO users (username, username_key, email, password_hash, created_at) "
                          "VALUES (?, ?, ?, ?, ?) ON CONFLICT (username_key) DO NOTHING")
        .Bind(1, userName)
        .Bind(2, AsciiLower(userName))
        .Bind(3, email)
        .Bind(4, passwordHash)
        .Bind(5, now)
        .Run();
    if (Changes() == 0)
        return std::nullopt;
    return LastInsertId();
}

bool SqliteStorage::SetPasswordHash(int64_t userId, const std::string& passwordHash)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement(m_db, "UPDATE users SET password_hash = ? WHERE id = ?")
        .Bind(1, passwordHash)
        .Bind(2, userId)
        .Run();
    return Changes() > 0;
}

bool SqliteStorage::ReplacePassword(int64_t userId, const std::string& passwordHash)
{
    std::lock_guard lock(m_mutex);
    // Unlike SetPasswordHash, this also raises chat_token_generation by one. Both return false
    // when no user has userId.
    SqliteStatement(m_db, "UPDATE users SET password_hash = ?, chat_token_generation = chat_token_generation + 1 "
                          "WHERE id = ?")
        .Bind(1, passwordHash)
        .Bind(2, userId)
        .Run();
    return Changes() > 0;
}

void SqliteStorage::RecordLogin(int64_t userId, const std::string& address, const std::string& version,
                                const std::string& mac, int64_t now)
{
    // All four statements commit together, so a failure leaves no partial log-in on record.
    InTransaction([&] {
        SqliteStatement(m_db, "UPDATE users SET last_login_at = ?, last_version = ?, last_mac = ? WHERE id = ?")
            .Bind(1, now)
            .Bind(2, version)
            .Bind(3, mac)
            .Bind(4, userId)
            .Run();
        // logins holds one row per user and address, keeping only the latest time.
        SqliteStatement(m_db, "INSERT INTO logins (user_id, address, last_at) VALUES (?, ?, ?) "
                              "ON CONFLICT (user_id, address) DO UPDATE SET last_at = excluded.last_at")
            .Bind(1, userId)
            .Bind(2, address)
            .Bind(3, now)
            .Run();
        SqliteStatement(m_db, "INSERT INTO login_events (user_id, address, at) VALUES (?, ?, ?)")
            .Bind(1, userId)
            .Bind(2, address)
            .Bind(3, now)
            .Run();
        // Each log-in also drops events older than EventMemorySeconds before now, keeping the
        // table bounded.
        SqliteStatement(m_db, "DELETE FROM login_events WHERE at < ?").Bind(1, now - EventMemorySeconds).Run();
    });
}

bool SqliteStorage::HasLoginFrom(int64_t userId, const std::string& address, int64_t since)
{
    std::lock_guard lock(m_mutex);
    // since is inclusive, so a log-in at exactly since counts.
    SqliteStatement query(m_db, "SELECT 1 FROM logins WHERE user_id = ? AND address = ? AND last_at >= ?");
    query.Bind(1, userId).Bind(2, address).Bind(3, since);
    return query.Step();
}

std::vector<UserRecord> SqliteStorage::UsersStartingWith(std::string_view prefix, int limit)
{
    std::lock_guard lock(m_mutex);
    // Compares the start of username_key, as long as prefix, with the lowered prefix; e.g. "Ab"
    // matches "abby" and "abc" but not "a". Results come in username_key order, at most limit of
    // them.
    SqliteStatement query(m_db, std::string(UserColumns) +
                                    "WHERE substr(username_key, 1, ?) = ? ORDER BY username_key LIMIT ?");
    query.Bind(1, static_cast<int64_t>(prefix.size())).Bind(2, AsciiLower(prefix)).Bind(3, limit);
    std::vector<UserRecord> users;
    while (query.Step())
        users.push_back(ReadUser(query));
    return users;
}

std::vector<UserRecord> SqliteStorage::ListUsers()
{
    std::lock_guard lock(m_mutex);
    // Returns every user in id order, with no limit.
    SqliteStatement query(m_db, std::string(UserColumns) + "ORDER BY id");
    std::vector<UserRecord> users;
    while (query.Step())
        users.push_back(ReadUser(query));
    return users;
}

int64_t SqliteStorage::CountUsers()
{
    return CountOf("SELECT COUNT(*) FROM users");
}

bool SqliteStorage::SetUserDisabled(int64_t userId, int64_t disabledAt)
{
    std::lock_guard lock(m_mutex);
    // ?1 IS NOT NULL is 1 when disabling and 0 when enabling, so only disabling raises
    // chat_token_generation.
    SqliteStatement statement(m_db, "UPDATE users SET disabled_at = ?1, chat_token_generation = "
                                    "chat_token_generation + (?1 IS NOT NULL) WHERE id = ?2");
    // 0 means enable again: the column becomes NULL, which UserColumns reads back as 0.
    if (disabledAt == 0)
        statement.BindNull(1);
    else
        statement.Bind(1, disabledAt);
    statement.Bind(2, userId).Run();
    return Changes() > 0;
}

std::vector<LoginEvent> SqliteStorage::RecentLogins(int64_t userId, int limit)
{
    std::lock_guard lock(m_mutex);
    // Newest first; log-ins in the same second are ordered by row id, newest first. Older events
    // disappear as RecordLogin prunes them.
    SqliteStatement query(m_db, "SELECT at, address FROM login_events WHERE user_id = ? ORDER BY at DESC, id DESC "
                                "LIMIT ?");
    query.Bind(1, userId).Bind(2, limit);
    std::vector<LoginEvent> logins;
    while (query.Step())
        logins.push_back({query.Int64(0), query.Text(1)});
    return logins;
}

std::vector<SiteRecord> SqliteStorage::ListSites()
{
    std::lock_guard lock(m_mutex);
    // Returns every site, hidden ones included, in SiteOrder.
    SqliteStatement query(m_db, std::string(SiteColumns) + SiteOrder);
    std::vector<SiteRecord> sites;
    while (query.Step())
        sites.push_back(ReadSite(query));
    return sites;
}

std::optional<SiteRecord> SqliteStorage::FindSite(const std::string& id)
{
    std::lock_guard lock(m_mutex);
    // Hidden sites are found as well.
    SqliteStatement query(m_db, std::string(SiteColumns) + "WHERE id = ?");
    query.Bind(1, id);
    if (!query.Step())
        return std::nullopt;
    return ReadSite(query);
}

void SqliteStorage::SaveSite(const SiteRecord& site)
{
    std::lock_guard lock(m_mutex);
    // Upsert keyed by id: an existing site has every other column replaced.
    SqliteStatement(m_db,
                    "INSERT INTO sites (id, name, site_url, register_url, description_url, position, status, hidden) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name, "
                    "site_url = excluded.site_url, register_url = excluded.register_url, "
                    "description_url = excluded.description_url, position = excluded.position, "
                    "status = excluded.status, hidden = excluded.hidden")
        .Bind(1, site.id)
        .Bind(2, site.name)
        .Bind(3, site.siteUrl)
        .Bind(4, site.registerUrl)
        .Bind(5, site.descriptionUrl)
        .Bind(6, site.position)
        .Bind(7, site.status)
        .Bind(8, site.hidden ? 1 : 0)
        .Run();
}

bool SqliteStorage::RemoveSite(const std::string& id)
{
    bool removed = false;
    InTransaction([&] {
        // The site's alerts go first, in the same transaction.
        SqliteStatement(m_db, "DELETE FROM alerts WHERE site_id = ?").Bind(1, id).Run();
        SqliteStatement(m_db, "DELETE FROM sites WHERE id = ?").Bind(1, id).Run();
        // Changes reports only the sites delete, so removed is false when no such site existed,
        // even if alerts were deleted.
        removed = Changes() > 0;
    });
    return removed;
}

int64_t SqliteStorage::CountSites()
{
    // Counts only sites that are not hidden.
    return CountOf("SELECT COUNT(*) FROM sites WHERE hidden = 0");
}

int64_t SqliteStorage::PublishAlert(const AlertRecord& alert)
{
    int64_t id = 0;
    InTransaction([&] {
        // Any open alert of the same site and kind, expired or not, is ended at the new alert's
        // createdAt. Through this method, a site and kind keep at most one open alert.
        SqliteStatement(m_db, "UPDATE alerts SET ended_at = ? WHERE site_id = ? AND kind = ? AND ended_at IS NULL")
            .Bind(1, alert.createdAt)
            .Bind(2, alert.siteId)
            .Bind(3, AlertKindName(alert.kind))
            .Run();
        SqliteStatement(m_db, "INSERT INTO alerts (site_id, kind, text, link, created_at, expires_at) "
                              "VALUES (?, ?, ?, ?, ?, ?)")
            .Bind(1, alert.siteId)
            .Bind(2, AlertKindName(alert.kind))
            .Bind(3, alert.text)
            .Bind(4, alert.link)
            .Bind(5, alert.createdAt)
            .Bind(6, alert.expiresAt)
            .Run();
        // Read inside the transaction, while the insert is still the connection's latest
        // statement.
        id = LastInsertId();
    });
    return id;
}

bool SqliteStorage::ClearAlert(const std::string& siteId, AlertKind kind, int64_t now)
{
    std::lock_guard lock(m_mutex);
    // Ends only an open, unexpired alert, and returns false when there is none, e.g. when the
    // alert has already expired.
    SqliteStatement(m_db, "UPDATE alerts SET ended_at = ? WHERE site_id = ? AND kind = ? AND ended_at IS NULL "
                          "AND expires_at > ?")
        .Bind(1, now)
        .Bind(2, siteId)
        .Bind(3, AlertKindName(kind))
        .Bind(4, now)
        .Run();
    return Changes() > 0;
}

std::vector<AlertRecord> SqliteStorage::CurrentAlerts(int64_t now)
{
    std::lock_guard lock(m_mutex);
    // Returns open, unexpired alerts of visible sites only, grouped by site and oldest first
    // within each site.
    SqliteStatement query(m_db, std::string(AlertColumns) + "WHERE ended_at IS NULL AND expires_at > ? "
                                                            "AND site_id IN (SELECT id FROM sites WHERE hidden = 0) "
                                                            "ORDER BY site_id, id");
    query.Bind(1, now);
    std::vector<AlertRecord> alerts;
    while (query.Step())
        alerts.push_back(ReadAlert(query));
    return alerts;
}

std::vector<AlertRecord> SqliteStorage::RecentAlerts(int limit)
{
    std::lock_guard lock(m_mutex);
    // Newest first, including ended and expired alerts and alerts of hidden sites.
    SqliteStatement query(m_db, std::string(AlertColumns) + "ORDER BY id DESC LIMIT ?");
    query.Bind(1, limit);
    std::vector<AlertRecord> alerts;
    while (query.Step())
        alerts.push_back(ReadAlert(query));
    return alerts;
}

int64_t SqliteStorage::PostMessage(const SystemMessageRecord& message)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement(m_db, "INSERT INTO messages (text, url, created_at, expires_at) VALUES (?, ?, ?, ?)")
        .Bind(1, message.text)
        .Bind(2, message.url)
        .Bind(3, message.createdAt)
        .Bind(4, message.expiresAt)
        .Run();
    return LastInsertId();
}

std::vector<SystemMessageRecord> SqliteStorage::MessagesAfter(int64_t afterId, int64_t now, int limit)
{
    std::lock_guard lock(m_mutex);
    // Paging by id: afterId is the last id the caller holds. Only unexpired messages come back,
    // oldest first, at most limit of them.
    SqliteStatement query(m_db, "SELECT id, text, url, created_at, expires_at FROM messages "
                                "WHERE id > ? AND expires_at > ? ORDER BY id LIMIT ?");
    query.Bind(1, afterId).Bind(2, now).Bind(3, limit);
    std::vector<SystemMessageRecord> messages;
    while (query.Step())
        messages.push_back({query.Int64(0), query.Text(1), query.Text(2), query.Int64(3), query.Int64(4)});
    return messages;
}

bool SqliteStorage::MessageExists(int64_t id)
{
    std::lock_guard lock(m_mutex);
    // Expired messages still count as existing.
    SqliteStatement query(m_db, "SELECT 1 FROM messages WHERE id = ?");
    query.Bind(1, id);
    return query.Step();
}

std::vector<SystemMessageRecord> SqliteStorage::LiveMessages(int64_t now)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, "SELECT id, text, url, created_at, expires_at FROM messages WHERE expires_at > ? "
                                "ORDER BY id DESC");
    query.Bind(1, now);
    std::vector<SystemMessageRecord> messages;
    while (query.Step())
        messages.push_back({query.Int64(0), query.Text(1), query.Text(2), query.Int64(3), query.Int64(4)});
    return messages;
}

bool SqliteStorage::EndMessage(int64_t id, int64_t now)
{
    std::lock_guard lock(m_mutex);
    // Ending moves expires_at to now, so every later expires_at > now check fails. Returns false
    // when the message was already expired or is absent.
    SqliteStatement(m_db, "UPDATE messages SET expires_at = ? WHERE id = ? AND expires_at > ?")
        .Bind(1, now)
        .Bind(2, id)
        .Bind(3, now)
        .Run();
    return Changes() > 0;
}

void SqliteStorage::RecordSiteClick(const std::string& siteId, int pos, int64_t now)
{
    // The position is mapped to an alert kind before the lock is taken.
    const auto kind = AlertKindOfClickPosition(pos);
    std::lock_guard lock(m_mutex);
    // alert_id becomes the site's newest alert of that kind created at or before the click, or
    // NULL when none matches. ?1 and ?3 are each used twice.
    SqliteStatement(m_db, "INSERT INTO site_clicks (site_id, pos, clicked_at, alert_id) VALUES (?1, ?2, ?3, "
                          "(SELECT id FROM alerts WHERE site_id = ?1 AND kind = ?4 AND created_at <= ?3 "
                          "ORDER BY id DESC LIMIT 1))")
        .Bind(1, siteId)
        .Bind(2, pos)
        .Bind(3, now)
        .Bind(4, kind ? AlertKindName(*kind) : "")
        .Run();
}

void SqliteStorage::RecordMessageClick(int64_t messageId, int64_t now)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement(m_db, "INSERT INTO message_clicks (message_id, clicked_at) VALUES (?, ?)")
        .Bind(1, messageId)
        .Bind(2, now)
        .Run();
}

std::vector<ClickCount> SqliteStorage::ClickCounts()
{
    std::lock_guard lock(m_mutex);
    std::vector<ClickCount> counts;
    // Site clicks are counted per site and position. Message clicks follow as rows named "message
    // <id>" with position 0, so three clicks on message 4 give {"message 4", 0, 3}.
    SqliteStatement sites(m_db, "SELECT site_id, pos, COUNT(*) FROM site_clicks GROUP BY site_id, pos "
                                "ORDER BY site_id, pos");
    while (sites.Step())
        counts.push_back({sites.Text(0), static_cast<int>(sites.Int64(1)), sites.Int64(2)});
    SqliteStatement messages(m_db, "SELECT message_id, COUNT(*) FROM message_clicks GROUP BY message_id "
                                   "ORDER BY message_id");
    while (messages.Step())
        counts.push_back({"message " + std::to_string(messages.Int64(0)), 0, messages.Int64(1)});
    return counts;
}

std::vector<BucketCount> SqliteStorage::Tallies(Tally tally, int64_t from, int64_t to, int64_t bucketSeconds)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, TallySql(tally));
    // The bindings match TallySql's numbered parameters: ?1 from, ?2 bucket width, ?3 to
    // (exclusive).
    query.Bind(1, from).Bind(2, bucketSeconds).Bind(3, to);
    std::vector<BucketCount> counts;
    while (query.Step())
        counts.push_back({query.Int64(0), query.Int64(1)});
    return counts;
}

void SqliteStorage::RecordChatCensus(int64_t at, int64_t members)
{
    InTransaction([&] {
        SqliteStatement(m_db, "INSERT INTO chat_census (at, members) VALUES (?, ?)").Bind(1, at).Bind(2, members).Run();
        // Each new count also drops census rows older than EventMemorySeconds before at.
        SqliteStatement(m_db, "DELETE FROM chat_census WHERE at < ?").Bind(1, at - EventMemorySeconds).Run();
    });
}

std::vector<BucketCount> SqliteStorage::ChatCensusPeaks(int64_t from, int64_t to, int64_t bucketSeconds)
{
    std::lock_guard lock(m_mutex);
    // Uses the same bucket numbering as TallySql, keeping the largest member count of each bucket.
    SqliteStatement query(m_db, "SELECT (at - ?1) / ?2, MAX(members) FROM chat_census WHERE at >= ?1 AND at < ?3 "
                                "GROUP BY 1 ORDER BY 1");
    query.Bind(1, from).Bind(2, bucketSeconds).Bind(3, to);
    std::vector<BucketCount> peaks;
    while (query.Step())
        peaks.push_back({query.Int64(0), query.Int64(1)});
    return peaks;
}

std::vector<AlertClickCount> SqliteStorage::AlertClicks(int64_t from, int64_t to, int limit)
{
    std::lock_guard lock(m_mutex);
    // Only clicks linked to an alert count. Columns 0 to 6 follow AlertColumns so ReadAlert can
    // read the row, and column 7 is the click count. Most-clicked alerts come first, with ties
    // broken newest alert first.
    SqliteStatement query(m_db, "SELECT a.id, a.site_id, a.kind, a.text, a.link, a.created_at, a.expires_at, "
                                "COUNT(*) FROM site_clicks c JOIN alerts a ON a.id = c.alert_id "
                                "WHERE c.clicked_at >= ? AND c.clicked_at < ? GROUP BY a.id "
                                "ORDER BY COUNT(*) DESC, a.id DESC LIMIT ?");
    query.Bind(1, from).Bind(2, to).Bind(3, limit);
    std::vector<AlertClickCount> counts;
    while (query.Step())
        counts.push_back({ReadAlert(query), query.Int64(7)});
    return counts;
}

std::vector<SiteClickCount> SqliteStorage::SiteClicks(int64_t from, int64_t to)
{
    std::lock_guard lock(m_mutex);
    // For each site, the first sum counts clicks at positions 1, 6 and 7 and the second counts
    // every other position, within [from, to).
    SqliteStatement query(m_db, "SELECT site_id, SUM(CASE WHEN pos IN (1, 6, 7) THEN 1 ELSE 0 END), "
                                "SUM(CASE WHEN pos IN (1, 6, 7) THEN 0 ELSE 1 END) FROM site_clicks "
                                "WHERE clicked_at >= ? AND clicked_at < ? GROUP BY site_id ORDER BY site_id");
    query.Bind(1, from).Bind(2, to);
    std::vector<SiteClickCount> counts;
    while (query.Step())
        counts.push_back({query.Text(0), query.Int64(1), query.Int64(2)});
    return counts;
}

void SqliteStorage::RecordInvitation(const InvitationRecord& invitation)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement(m_db, "INSERT INTO invitations (user_id, email, to_name, from_name, created_at) "
                          "VALUES (?, ?, ?, ?, ?)")
        .Bind(1, invitation.userId)
        .Bind(2, invitation.email)
        .Bind(3, invitation.toName)
        .Bind(4, invitation.fromName)
        .Bind(5, invitation.createdAt)
        .Run();
}

std::vector<InvitationRecord> SqliteStorage::ListInvitations()
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, "SELECT id, user_id, email, to_name, from_name, created_at FROM invitations "
                                "ORDER BY id");
    std::vector<InvitationRecord> invitations;
    while (query.Step())
        invitations.push_back(
            {query.Int64(0), query.Int64(1), query.Text(2), query.Text(3), query.Text(4), query.Int64(5)});
    return invitations;
}

int64_t SqliteStorage::CountInvitations()
{
    return CountOf("SELECT COUNT(*) FROM invitations");
}

int64_t SqliteStorage::RemoveInvitations(int64_t throughId)
{
    std::lock_guard lock(m_mutex);
    // Deletes every invitation up to and including throughId, and returns how many rows went.
    SqliteStatement(m_db, "DELETE FROM invitations WHERE id <= ?").Bind(1, throughId).Run();
    return Changes();
}

AttemptCount SqliteStorage::ReadAttempts(const std::string& kind, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, "SELECT count, last_at FROM attempts WHERE kind = ? AND key = ?");
    query.Bind(1, kind).Bind(2, key);
    // A key with no row reads as a default AttemptCount.
    if (!query.Step())
        return {};
    return {query.Int64(0), query.Int64(1)};
}

AttemptCount SqliteStorage::AddAttempt(const std::string& kind, const std::string& key, int64_t now,
                                       int64_t forgetBefore)
{
    std::lock_guard lock(m_mutex);
    // A new key starts at 1. An existing key whose last_at is before forgetBefore starts over at
    // 1; otherwise its count grows by one. For example, last_at 100 with forgetBefore 200 gives 1,
    // and with forgetBefore 50 gives count + 1. RETURNING hands back the stored values.
    SqliteStatement query(m_db, "INSERT INTO attempts (kind, key, count, last_at) VALUES (?, ?, 1, ?) "
                                "ON CONFLICT (kind, key) DO UPDATE SET "
                                "count = CASE WHEN last_at < ? THEN 1 ELSE count + 1 END, last_at = excluded.last_at "
                                "RETURNING count, last_at");
    query.Bind(1, kind).Bind(2, key).Bind(3, now).Bind(4, forgetBefore);
    if (!query.Step())
        throw StorageError("the attempt counter was not written");
    const AttemptCount count{query.Int64(0), query.Int64(1)};
    // Steps the statement to its end before it is finalized.
    while (query.Step()) {
    }
    return count;
}

bool SqliteStorage::ClaimAttempt(const std::string& kind, const std::string& key, int64_t expectedLastAt, int64_t now)
{
    std::lock_guard lock(m_mutex);
    // Succeeds only while last_at is still expectedLastAt, so of two callers that read the same
    // value, only one gets true.
    SqliteStatement(m_db,
                    "UPDATE attempts SET last_at = ?, count = count + 1 WHERE kind = ? AND key = ? AND last_at = ?")
        .Bind(1, now)
        .Bind(2, kind)
        .Bind(3, key)
        .Bind(4, expectedLastAt)
        .Run();
    return Changes() > 0;
}

void SqliteStorage::ReturnAttempt(const std::string& kind, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    // Lowers the count by one but never below 0; a missing key changes nothing.
    SqliteStatement(m_db, "UPDATE attempts SET count = count - 1 WHERE kind = ? AND key = ? AND count > 0")
        .Bind(1, kind)
        .Bind(2, key)
        .Run();
}

void SqliteStorage::ClearAttempts(const std::string& kind, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement(m_db, "DELETE FROM attempts WHERE kind = ? AND key = ?").Bind(1, kind).Bind(2, key).Run();
}

void SqliteStorage::ForgetAttempts(int64_t before)
{
    std::lock_guard lock(m_mutex);
    // Drops every key of every kind last touched before before.
    SqliteStatement(m_db, "DELETE FROM attempts WHERE last_at < ?").Bind(1, before).Run();
}

std::optional<int64_t> SqliteStorage::CreateOperator(const OperatorRecord& record)
{
    std::lock_guard lock(m_mutex);
    // name_key is the AsciiLower name and is UNIQUE, so a name that differs only in ASCII case
    // from an existing operator yields nullopt.
    SqliteStatement(m_db, "INSERT INTO operators (name, name_key, password_hash, role, totp_secret, created_at, "
                          "disabled) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (name_key) DO NOTHING")
        .Bind(1, record.name)
        .Bind(2, AsciiLower(record.name))
        .Bind(3, record.passwordHash)
        .Bind(4, OperatorRoleName(record.role))
        .Bind(5, record.totpSecret)
        .Bind(6, record.createdAt)
        .Bind(7, record.disabled ? 1 : 0)
        .Run();
    if (Changes() == 0)
        return std::nullopt;
    return LastInsertId();
}

std::optional<OperatorRecord> SqliteStorage::FindOperator(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, std::string(OperatorColumns) + "WHERE name_key = ?");
    query.Bind(1, AsciiLower(name));
    if (!query.Step())
        return std::nullopt;
    return ReadOperator(query);
}

std::optional<OperatorRecord> SqliteStorage::FindOperatorById(int64_t id)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, std::string(OperatorColumns) + "WHERE id = ?");
    query.Bind(1, id);
    if (!query.Step())
        return std::nullopt;
    return ReadOperator(query);
}

std::vector<OperatorRecord> SqliteStorage::ListOperators()
{
    std::lock_guard lock(m_mutex);
    // Sorted by the lowered name.
    SqliteStatement query(m_db, std::string(OperatorColumns) + "ORDER BY name_key");
    std::vector<OperatorRecord> operators;
    while (query.Step())
        operators.push_back(ReadOperator(query));
    return operators;
}

bool SqliteStorage::SaveOperator(const OperatorRecord& record)
{
    std::lock_guard lock(m_mutex);
    // Name and created_at are left as they are. Returns false when no operator has record.id.
    SqliteStatement(m_db, "UPDATE operators SET password_hash = ?, role = ?, totp_secret = ?, disabled = ? "
                          "WHERE id = ?")
        .Bind(1, record.passwordHash)
        .Bind(2, OperatorRoleName(record.role))
        .Bind(3, record.totpSecret)
        .Bind(4, record.disabled ? 1 : 0)
        .Bind(5, record.id)
        .Run();
    return Changes() > 0;
}

bool SqliteStorage::RemoveOperator(int64_t id)
{
    bool removed = false;
    InTransaction([&] {
        // Sessions go first, in the same transaction.
        SqliteStatement(m_db, "DELETE FROM console_sessions WHERE operator_id = ?").Bind(1, id).Run();
        SqliteStatement(m_db, "DELETE FROM operators WHERE id = ?").Bind(1, id).Run();
        // removed reflects the operators delete alone.
        removed = Changes() > 0;
    });
    return removed;
}

bool SqliteStorage::ClaimTotpStep(int64_t operatorId, int64_t step)
{
    std::lock_guard lock(m_mutex);
    // Only a step greater than the stored one is taken, so each step is claimed at most once and
    // an older step never is. With 100 stored, step 100 gives false, while 101 gives true and
    // stores 101.
    SqliteStatement(m_db, "UPDATE operators SET totp_last_step = ? WHERE id = ? AND totp_last_step < ?")
        .Bind(1, step)
        .Bind(2, operatorId)
        .Bind(3, step)
        .Run();
    return Changes() > 0;
}

void SqliteStorage::CreateConsoleSession(const ConsoleSessionRecord& session)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement(m_db, "INSERT INTO console_sessions (id_hash, operator_id, csrf_token, created_at, last_seen_at, "
                          "address) VALUES (?, ?, ?, ?, ?, ?)")
        .Bind(1, session.idHash)
        .Bind(2, session.operatorId)
        .Bind(3, session.csrfToken)
        .Bind(4, session.createdAt)
        .Bind(5, session.lastSeenAt)
        .Bind(6, session.address)
        .Run();
}

std::optional<ConsoleSessionRecord> SqliteStorage::FindConsoleSession(const std::string& idHash)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db, "SELECT id_hash, operator_id, csrf_token, created_at, last_seen_at, address "
                                "FROM console_sessions WHERE id_hash = ?");
    query.Bind(1, idHash);
    if (!query.Step())
        return std::nullopt;
    return ConsoleSessionRecord{query.Text(0),  query.Int64(1), query.Text(2),
                                query.Int64(3), query.Int64(4), query.Text(5)};
}

void SqliteStorage::TouchConsoleSession(const std::string& idHash, int64_t now)
{
    std::lock_guard lock(m_mutex);
    // An unknown hash changes nothing and is not reported.
    SqliteStatement(m_db, "UPDATE console_sessions SET last_seen_at = ? WHERE id_hash = ?")
        .Bind(1, now)
        .Bind(2, idHash)
        .Run();
}

void SqliteStorage::EndConsoleSession(const std::string& idHash)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement(m_db, "DELETE FROM console_sessions WHERE id_hash = ?").Bind(1, idHash).Run();
}

void SqliteStorage::EndConsoleSessionsOf(int64_t operatorId)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement(m_db, "DELETE FROM console_sessions WHERE operator_id = ?").Bind(1, operatorId).Run();
}

void SqliteStorage::ForgetConsoleSessions(int64_t lastSeenBefore, int64_t createdBefore)
{
    std::lock_guard lock(m_mutex);
    // A session goes when either limit is passed: idle since before lastSeenBefore, or created
    // before createdBefore.
    SqliteStatement(m_db, "DELETE FROM console_sessions WHERE last_seen_at < ? OR created_at < ?")
        .Bind(1, lastSeenBefore)
        .Bind(2, createdBefore)
        .Run();
}

void SqliteStorage::RecordAudit(const AuditRecord& record)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement(m_db, "INSERT INTO audit_log (at, operator, action, detail, address) VALUES (?, ?, ?, ?, ?)")
        .Bind(1, record.at)
        .Bind(2, record.operatorName)
        .Bind(3, record.action)
        .Bind(4, record.detail)
        .Bind(5, record.address)
        .Run();
}

std::vector<AuditRecord> SqliteStorage::RecentAudit(int limit)
{
    std::lock_guard lock(m_mutex);
    // Newest first, at most limit entries.
    SqliteStatement query(m_db, "SELECT id, at, operator, action, detail, address FROM audit_log ORDER BY id DESC "
                                "LIMIT ?");
    query.Bind(1, limit);
    std::vector<AuditRecord> records;
    while (query.Step())
        records.push_back({query.Int64(0), query.Int64(1), query.Text(2), query.Text(3), query.Text(4), query.Text(5)});
    return records;
}

StoragePoolUse SqliteStorage::PoolUse()
{
    // One connection; it is in use while another thread holds it.
    const bool idle = m_mutex.try_lock();
    if (idle)
        m_mutex.unlock();
    // Reports 1 allowed, 1 open, and 0 or 1 in use. The lock is released at once, so the answer
    // can be stale when it is returned.
    return {1, 1, idle ? 0 : 1};
}

void SqliteStorage::Ping()
{
    // Any database failure throws StorageError through CountOf; the count itself is discarded.
    CountOf("SELECT COUNT(*) FROM meta");
}

std::vector<std::string> SqliteStorage::IntegrityProblems()
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> problems;
    // Both checks run under one lock. Each result row is joined into one line, with its columns
    // separated by spaces.
    for (const char* check : {"PRAGMA integrity_check", "PRAGMA foreign_key_check"}) {
        SqliteStatement query(m_db, check);
        while (query.Step()) {
            // integrity_check says "ok" when all is well; foreign_key_check lists offending rows.
            std::string line = query.Text(0);
            for (int column = 1; column < query.ColumnCount(); ++column) {
                line += ' ';
                line += query.Text(column);
            }
            // Only the single line "ok" is dropped; every other line counts as a problem.
            if (line != "ok")
                problems.push_back(line);
        }
    }
    return problems;
}
