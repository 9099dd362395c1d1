/*
 * Declares the PostgreSQL implementation of the Storage interface. Apart from the constructor and
 * SchemaVersion, every public member overrides Storage, so callers normally reach it through a
 * Storage reference. All database work goes through the single private PgConnectionPool.
 * Statements are meant to be issued through the private Run template, which binds a prepared
 * PgQuery to a pack of typed values.
 */
#pragma once
#include "server/PgConnectionPool.h"
#include "server/Storage.h"

#include <string>

// The storage in a PostgreSQL database, for several service instances sharing one database. The
// schema is created on first use and brought up to date by the same numbered migrations as the
// SQLite file (table schema_version); instances starting at once take turns through an advisory
// lock. Every statement is prepared; requests share a pool of connections, and a transaction
// keeps its connection on its thread until it ends.
class PostgresStorage : public Storage
{
public:
    // url: postgresql://... (any libpq connection string); poolSize: connections at most.
    // Throws StorageError when the database cannot be reached or is not usable.
    PostgresStorage(const std::string& url, size_t poolSize);
    // Marked override, so Storage's destructor is virtual: deleting through a Storage pointer
    // reaches this destructor and then destroys m_pool.
    ~PostgresStorage() override;

    // Not part of Storage, so only code that holds a PostgresStorage itself can ask which schema
    // version the migrations reached.
    int SchemaVersion();

    // While work runs, Run uses the connection this thread holds for the transaction, so
    // statements issued from work do not lease a second connection from the pool.
    void InTransaction(const std::function<void()>& work) override;
    int64_t DataVersion() override;
    std::optional<std::string> Meta(const std::string& key) override;
    void SetMeta(const std::string& key, const std::string& value) override;
    bool AddMeta(const std::string& key, const std::string& value) override;

    std::optional<UserRecord> FindUserByName(const std::string& userName) override;
    std::optional<UserRecord> FindUserById(int64_t id) override;
    // The id is optional, so a caller must handle the case where no user was created.
    std::optional<int64_t> CreateUser(const std::string& userName, const std::string& email,
                                      const std::string& passwordHash, int64_t now) override;
    bool SetPasswordHash(int64_t userId, const std::string& passwordHash) override;
    bool ReplacePassword(int64_t userId, const std::string& passwordHash) override;
    void RecordLogin(int64_t userId, const std::string& address, const std::string& version, const std::string& mac,
                     int64_t now) override;
    bool HasLoginFrom(int64_t userId, const std::string& address, int64_t since) override;
    std::vector<UserRecord> UsersStartingWith(std::string_view prefix, int limit) override;
    std::vector<UserRecord> ListUsers() override;
    int64_t CountUsers() override;
    bool SetUserDisabled(int64_t userId, int64_t disabledAt) override;
    std::vector<LoginEvent> RecentLogins(int64_t userId, int limit) override;

    std::vector<SiteRecord> ListSites() override;
    std::optional<SiteRecord> FindSite(const std::string& id) override;
    void SaveSite(const SiteRecord& site) override;
    bool RemoveSite(const std::string& id) override;
    int64_t CountSites() override;

    int64_t PublishAlert(const AlertRecord& alert) override;
    bool ClearAlert(const std::string& siteId, AlertKind kind, int64_t now) override;
    std::vector<AlertRecord> CurrentAlerts(int64_t now) override;
    std::vector<AlertRecord> RecentAlerts(int limit) override;

    int64_t PostMessage(const SystemMessageRecord& message) override;
    std::vector<SystemMessageRecord> MessagesAfter(int64_t afterId, int64_t now, int limit) override;
    bool MessageExists(int64_t id) override;
    std::vector<SystemMessageRecord> LiveMessages(int64_t now) override;
    bool EndMessage(int64_t id, int64_t now) override;

    void RecordSiteClick(const std::string& siteId, int pos, int64_t now) override;
    void RecordMessageClick(int64_t messageId, int64_t now) override;
    std::vector<ClickCount> ClickCounts() override;
    std::vector<BucketCount> Tallies(Tally tally, int64_t from, int64_t to, int64_t bucketSeconds) override;
    void RecordChatCensus(int64_t at, int64_t members) override;
    std::vector<BucketCount> ChatCensusPeaks(int64_t from, int64_t to, int64_t bucketSeconds) override;
    std::vector<AlertClickCount> AlertClicks(int64_t from, int64_t to, int limit) override;
    std::vector<SiteClickCount> SiteClicks(int64_t from, int64_t to) override;

    void RecordInvitation(const InvitationRecord& invitation) override;
    std::vector<InvitationRecord> ListInvitations() override;
    int64_t CountInvitations() override;
    int64_t RemoveInvitations(int64_t throughId) override;

    AttemptCount ReadAttempts(const std::string& kind, const std::string& key) override;
    AttemptCount AddAttempt(const std::string& kind, const std::string& key, int64_t now,
                            int64_t forgetBefore) override;
    // Takes the last-attempt time the caller expects, alongside now, so the claim can depend on
    // what the caller read before.
    bool ClaimAttempt(const std::string& kind, const std::string& key, int64_t expectedLastAt, int64_t now) override;
    void ReturnAttempt(const std::string& kind, const std::string& key) override;
    void ClearAttempts(const std::string& kind, const std::string& key) override;
    void ForgetAttempts(int64_t before) override;

    std::optional<int64_t> CreateOperator(const OperatorRecord& record) override;
    std::optional<OperatorRecord> FindOperator(const std::string& name) override;
    std::optional<OperatorRecord> FindOperatorById(int64_t id) override;
    std::vector<OperatorRecord> ListOperators() override;
    bool SaveOperator(const OperatorRecord& record) override;
    bool RemoveOperator(int64_t id) override;
    bool ClaimTotpStep(int64_t operatorId, int64_t step) override;

    void CreateConsoleSession(const ConsoleSessionRecord& session) override;
    std::optional<ConsoleSessionRecord> FindConsoleSession(const std::string& idHash) override;
    void TouchConsoleSession(const std::string& idHash, int64_t now) override;
    void EndConsoleSession(const std::string& idHash) override;
    void EndConsoleSessionsOf(int64_t operatorId) override;
    void ForgetConsoleSessions(int64_t lastSeenBefore, int64_t createdBefore) override;

    void RecordAudit(const AuditRecord& record) override;
    std::vector<AuditRecord> RecentAudit(int limit) override;

    // StoragePoolUse is the record PgConnectionPool::Use fills with the pool's size, its open
    // connections and its leased connections (open minus idle).
    StoragePoolUse PoolUse() override;

    void Ping() override;
    std::vector<std::string> IntegrityProblems() override;

private:
    // Private: the schema work is not reachable through Storage.
    void Migrate();
    // Runs query on this thread's transaction connection, or on one taken from the pool.
    template <typename... Values> PgResult Run(const PgQuery& query, const Values&... values);

    // The only data member. Its constructor raises the size to at least one, so a poolSize of 0
    // still gives one connection. It opens a first connection at once, so a failing connect fails
    // construction. Acquire waits up to the pool's wait and then throws StorageError.
    PgConnectionPool m_pool;
};
