#pragma once
#include <cstdint>
#include <string>

// Value records exchanged with the storage. Texts are single-byte (Windows-1252) strings kept
// byte for byte; times are seconds since the Unix epoch.

// Log-in events and chat member counts are kept this long for the numbers, then dropped.
inline constexpr int64_t EventMemorySeconds = 400LL * 24 * 3600;

struct UserRecord
{
    int64_t id = 0;
    std::string userName;
    std::string email;
    std::string passwordHash;
    int64_t createdAt = 0;
    int64_t chatTokenGeneration = 0; // moves with every new password
    int64_t disabledAt = 0;          // when an operator disabled the account; 0 while it may log in
};

struct SiteRecord
{
    std::string id;
    std::string name;
    std::string siteUrl;
    std::string registerUrl;
    std::string descriptionUrl;
    int position = 0;
    std::string status;
    bool hidden = false; // kept, but left out of the directory and the alert list
};

// The five kinds of site alert, in the order the client examines them.
enum class AlertKind
{
    Event,
    Tournament,
    Jackpot,
    Deposit,
    HotNews
};

struct AlertRecord
{
    int64_t id = 0;
    std::string siteId;
    AlertKind kind = AlertKind::Event;
    std::string text;
    std::string link;
    int64_t createdAt = 0;
    int64_t expiresAt = 0;
};

struct SystemMessageRecord
{
    int64_t id = 0;
    std::string text;
    std::string url;
    int64_t createdAt = 0;
    int64_t expiresAt = 0;
};

struct InvitationRecord
{
    int64_t id = 0;
    int64_t userId = 0;
    std::string email;
    std::string toName;
    std::string fromName;
    int64_t createdAt = 0;
};

// One line of the click report: a site link (pos 1 to 8) or a system message (pos 0).
struct ClickCount
{
    std::string target; // site ID, or "message " + message id
    int pos = 0;
    int64_t count = 0;
};

// Recent attempts under one key (failed log-ins of an address or an account, account creations
// of an address): how many, and when the last one was.
struct AttemptCount
{
    int64_t count = 0;
    int64_t lastAt = 0;
};

// One successful log-in of a player: when, and from which address.
struct LoginEvent
{
    int64_t at = 0;
    std::string address;
};

// Events of one kind counted per slice of a period: slice i covers [from + i * size, from + (i + 1) * size).
struct BucketCount
{
    int64_t bucket = 0;
    int64_t count = 0;
};

// What the numbers count over time.
enum class Tally
{
    Logins,
    NewAccounts,
    SiteClicks, // directory links and alert popups alike
    MessageClicks,
};

// Clicks on the popup of one alert within a period.
struct AlertClickCount
{
    AlertRecord alert;
    int64_t clicks = 0;
};

// Clicks for one site within a period: on its directory links (Goto, Register, Browse) and on
// its alert popups.
struct SiteClickCount
{
    std::string siteId;
    int64_t directoryClicks = 0;
    int64_t alertClicks = 0;
};

enum class OperatorRole
{
    Publisher,     // alerts and system messages
    Administrator, // everything
};

// A person who runs the service through the console; not a player.
struct OperatorRecord
{
    int64_t id = 0;
    std::string name;
    std::string passwordHash;
    OperatorRole role = OperatorRole::Publisher;
    std::string totpSecret; // base32; empty when the operator has no second factor
    int64_t createdAt = 0;
    bool disabled = false;
};

// A logged-in console session. Only a hash of the session's cookie value is kept, so the
// database does not hold what a browser presents.
struct ConsoleSessionRecord
{
    std::string idHash;
    int64_t operatorId = 0;
    std::string csrfToken;
    int64_t createdAt = 0;
    int64_t lastSeenAt = 0;
    std::string address;
};

// One operator action: who, what, when, from where.
struct AuditRecord
{
    int64_t id = 0;
    int64_t at = 0;
    std::string operatorName;
    std::string action; // "alert published", "site changed", ...
    std::string detail;
    std::string address; // the operator's address; "command line" for the admin commands
};

// Database connections of this instance.
struct StoragePoolUse
{
    int64_t max = 0;
    int64_t open = 0;
    int64_t inUse = 0;
};
