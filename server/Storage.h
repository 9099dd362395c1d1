#pragma once
#include "server/StorageRecords.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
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
    // Users whose name starts with letter (either case), ordered by name; at most limit.
    virtual std::vector<UserRecord> UsersStartingWith(char letter, int limit) = 0;
    virtual std::vector<UserRecord> ListUsers() = 0;
    virtual int64_t CountUsers() = 0;

    // Directory order: the recommended sites, then Top UK (5), Top 10 (10 to 98) by position,
    // then the favourites (99); ties by ID.
    virtual std::vector<SiteRecord> ListSites() = 0;
    virtual std::optional<SiteRecord> FindSite(const std::string& id) = 0;
    virtual void SaveSite(const SiteRecord& site) = 0; // adds or replaces
    // Removes the site and its alerts; false when there was no such site.
    virtual bool RemoveSite(const std::string& id) = 0;
    virtual int64_t CountSites() = 0;

    // A new alert replaces the current one of the same site and kind.
    virtual int64_t PublishAlert(const AlertRecord& alert) = 0;
    // Ends the current alert of that site and kind; false when there was none.
    virtual bool ClearAlert(const std::string& siteId, AlertKind kind, int64_t now) = 0;
    // Alerts not replaced, cleared or expired at now, of sites in the directory.
    virtual std::vector<AlertRecord> CurrentAlerts(int64_t now) = 0;
    // The latest published alerts, newest first, whatever their state.
    virtual std::vector<AlertRecord> RecentAlerts(int limit) = 0;

    virtual int64_t PostMessage(const SystemMessageRecord& message) = 0;
    // Unexpired messages with an id above afterId, ascending id; at most limit.
    virtual std::vector<SystemMessageRecord> MessagesAfter(int64_t afterId, int64_t now, int limit) = 0;
    virtual bool MessageExists(int64_t id) = 0;

    virtual void RecordSiteClick(const std::string& siteId, int pos, int64_t now) = 0;
    virtual void RecordMessageClick(int64_t messageId, int64_t now) = 0;
    virtual std::vector<ClickCount> ClickCounts() = 0;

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

    // Throws StorageError when the database does not answer a small query.
    virtual void Ping() = 0;
    // What a full check of the stored data found wrong; empty when it is intact.
    virtual std::vector<std::string> IntegrityProblems() = 0;
};
