#pragma once
#include <cstdint>
#include <string>

// Value records exchanged with the storage. Texts are single-byte (Windows-1252) strings kept
// byte for byte; times are seconds since the Unix epoch.

struct UserRecord
{
    int64_t id = 0;
    std::string userName;
    std::string email;
    std::string passwordHash;
    int64_t createdAt = 0;
    int64_t chatTokenGeneration = 0; // moves with every new password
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
