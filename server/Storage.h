#pragma once
#include "server/StorageRecords.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised by a storage backend when the database itself fails (not for "not found").
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Everything the service keeps. The service holds no other state, so several instances can share
// one backend: a SQLite file for one instance, a PostgreSQL database for any number.
// Implementations are safe to call from many threads.
class Storage
{
public:
    virtual ~Storage() = default;

    // Runs work as one transaction: all of its changes or none.
    virtual void InTransaction(const std::function<void()>& work) = 0;

    // Changes whenever the sites, alerts or messages change, through this storage or any other
    // user of the database (the admin commands run in their own process, other instances on
    // other machines); answers built from them can be kept while it stays the same. Once a change
    // can be read, this reads differently from before it.
    virtual int64_t DataVersion() = 0;

    virtual std::optional<std::string> Meta(const std::string& key) = 0;
    virtual void SetMeta(const std::string& key, const std::string& value) = 0;
    // Sets the key only when it has no value yet; false when it had one. Of several callers at
    // once exactly one gets true.
    virtual bool AddMeta(const std::string& key, const std::string& value) = 0;

    // User names are unique without regard to ASCII letter case; lookups ignore case too.
    virtual std::optional<UserRecord> FindUserByName(const std::string& userName) = 0;
    virtual std::optional<UserRecord> FindUserById(int64_t id) = 0;
    // The new user's id, or nothing when the name is taken.
    virtual std::optional<int64_t> CreateUser(const std::string& userName, const std::string& email,
                                              const std::string& passwordHash, int64_t now) = 0;
    // The same password hashed anew (stronger limits); chat tokens stay good.
    virtual bool SetPasswordHash(int64_t userId, const std::string& passwordHash) = 0;
    // A new password: its hash, and a new chat token generation, so that the chat tokens handed
    // out before it are no longer good.
    virtual bool ReplacePassword(int64_t userId, const std::string& passwordHash) = 0;
    virtual void RecordLogin(int64_t userId, const std::string& address, const std::string& version,
                             const std::string& mac, int64_t now) = 0;
    // Whether userId logged in successfully from address at or after since.
    virtual bool HasLoginFrom(int64_t userId, const std::string& address, int64_t since) = 0;
    // Users whose name starts with prefix (ASCII letters in either case), ordered by name; at
    // most limit.
    virtual std::vector<UserRecord> UsersStartingWith(std::string_view prefix, int limit) = 0;
    virtual std::vector<UserRecord> ListUsers() = 0;
    virtual int64_t CountUsers() = 0;
    // A disabled account cannot log in, and disabling it moves its chat token generation on, so
    // its tokens stay refused also after it is enabled again (disabledAt 0). False for no such
    // user.
    virtual bool SetUserDisabled(int64_t userId, int64_t disabledAt) = 0;
    // The user's latest successful log-ins, newest first.
    virtual std::vector<LoginEvent> RecentLogins(int64_t userId, int limit) = 0;

    // Directory order: the recommended sites, then Top UK (5), Top 10 (10 to 98) by position,
    // then the favourites (99); ties by ID. Hidden sites included.
    virtual std::vector<SiteRecord> ListSites() = 0;
    virtual std::optional<SiteRecord> FindSite(const std::string& id) = 0;
    virtual void SaveSite(const SiteRecord& site) = 0; // adds or replaces
    // Removes the site and its alerts; false when there was no such site.
    virtual bool RemoveSite(const std::string& id) = 0;
    // Sites that are not hidden.
    virtual int64_t CountSites() = 0;

    // A new alert replaces the current one of the same site and kind.
    virtual int64_t PublishAlert(const AlertRecord& alert) = 0;
    // Ends the current alert of that site and kind; false when there was none.
    virtual bool ClearAlert(const std::string& siteId, AlertKind kind, int64_t now) = 0;
    // Alerts not replaced, cleared or expired at now, of sites shown in the directory.
    virtual std::vector<AlertRecord> CurrentAlerts(int64_t now) = 0;
    // The latest published alerts, newest first, whatever their state.
    virtual std::vector<AlertRecord> RecentAlerts(int limit) = 0;

    virtual int64_t PostMessage(const SystemMessageRecord& message) = 0;
    // Unexpired messages with an id above afterId, ascending id; at most limit.
    virtual std::vector<SystemMessageRecord> MessagesAfter(int64_t afterId, int64_t now, int limit) = 0;
    virtual bool MessageExists(int64_t id) = 0;
    // Messages not expired or ended at now, newest first.
    virtual std::vector<SystemMessageRecord> LiveMessages(int64_t now) = 0;
    // Ends a live message at now; false when there was none.
    virtual bool EndMessage(int64_t id, int64_t now) = 0;

    // A click on an alert popup (pos 2, 3, 4, 5 or 8) counts for the latest alert of that site
    // and kind published by then.
    virtual void RecordSiteClick(const std::string& siteId, int pos, int64_t now) = 0;
    virtual void RecordMessageClick(int64_t messageId, int64_t now) = 0;
    virtual std::vector<ClickCount> ClickCounts() = 0;

    // Events of one kind in [from, to), counted per slice of bucketSeconds; slices without
    // events are left out.
    virtual std::vector<BucketCount> Tallies(Tally tally, int64_t from, int64_t to, int64_t bucketSeconds) = 0;
    // Members of the chat channel seen at a moment, and the most seen per slice.
    virtual void RecordChatCensus(int64_t at, int64_t members) = 0;
    virtual std::vector<BucketCount> ChatCensusPeaks(int64_t from, int64_t to, int64_t bucketSeconds) = 0;
    // Alerts by clicks on their popups in [from, to), most first; at most limit.
    virtual std::vector<AlertClickCount> AlertClicks(int64_t from, int64_t to, int limit) = 0;
    // Clicks per site in [from, to), by site ID.
    virtual std::vector<SiteClickCount> SiteClicks(int64_t from, int64_t to) = 0;

    virtual void RecordInvitation(const InvitationRecord& invitation) = 0;
    virtual std::vector<InvitationRecord> ListInvitations() = 0;
    virtual int64_t CountInvitations() = 0;
    // Removes the invitations up to and including id (sent by the mailer); how many went.
    virtual int64_t RemoveInvitations(int64_t throughId) = 0;

    // Attempt counters for the abuse limits, kept here so that every instance of the service
    // counts the same attempts. kind names the limit, key the address or account.
    // Zero when there is no counter.
    virtual AttemptCount ReadAttempts(const std::string& kind, const std::string& key) = 0;
    // Adds one attempt at now and returns the new count; a counter last touched before
    // forgetBefore starts again from one.
    virtual AttemptCount AddAttempt(const std::string& kind, const std::string& key, int64_t now,
                                    int64_t forgetBefore) = 0;
    // Moves the counter's last time from expectedLastAt to now and counts one more attempt;
    // false when another request moved it first, so that of several requests racing for one
    // free moment only one goes ahead.
    virtual bool ClaimAttempt(const std::string& kind, const std::string& key, int64_t expectedLastAt, int64_t now) = 0;
    // Takes back one attempt counted before it was made (it succeeded, or was not made after
    // all); the counter's time stays.
    virtual void ReturnAttempt(const std::string& kind, const std::string& key) = 0;
    virtual void ClearAttempts(const std::string& kind, const std::string& key) = 0;
    // Removes the counters last touched before.
    virtual void ForgetAttempts(int64_t before) = 0;

    // Operator names are unique without regard to ASCII letter case; lookups ignore case too.
    // The new operator's id, or nothing when the name is taken.
    virtual std::optional<int64_t> CreateOperator(const OperatorRecord& record) = 0;
    virtual std::optional<OperatorRecord> FindOperator(const std::string& name) = 0;
    virtual std::optional<OperatorRecord> FindOperatorById(int64_t id) = 0;
    virtual std::vector<OperatorRecord> ListOperators() = 0;
    // Stores password hash, role, second factor and disabled flag of the operator with the
    // record's id; false when there is none.
    virtual bool SaveOperator(const OperatorRecord& record) = 0;
    // Removes the operator and its sessions; the audit log keeps its name.
    virtual bool RemoveOperator(int64_t id) = 0;
    // Takes a time step of the operator's one-time codes; false when that step or a later one
    // was taken already, so a code works once.
    virtual bool ClaimTotpStep(int64_t operatorId, int64_t step) = 0;

    virtual void CreateConsoleSession(const ConsoleSessionRecord& session) = 0;
    virtual std::optional<ConsoleSessionRecord> FindConsoleSession(const std::string& idHash) = 0;
    virtual void TouchConsoleSession(const std::string& idHash, int64_t now) = 0;
    virtual void EndConsoleSession(const std::string& idHash) = 0;
    virtual void EndConsoleSessionsOf(int64_t operatorId) = 0;
    // Removes sessions last seen before lastSeenBefore or made before createdBefore.
    virtual void ForgetConsoleSessions(int64_t lastSeenBefore, int64_t createdBefore) = 0;

    virtual void RecordAudit(const AuditRecord& record) = 0;
    // The latest entries, newest first.
    virtual std::vector<AuditRecord> RecentAudit(int limit) = 0;

    // Connections to the database: at most, open, in use by a request.
    virtual StoragePoolUse PoolUse() = 0;

    // Throws StorageError when the database does not answer a small query.
    virtual void Ping() = 0;
    // What a full check of the stored data found wrong; empty when it is intact.
    virtual std::vector<std::string> IntegrityProblems() = 0;
};
