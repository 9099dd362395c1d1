#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The current alerts of one site. A kind whose text is blank has an empty link (the service
// need not send one); callers take a kind only when its trimmed text is not empty, and then
// the untrimmed text. The links are already decoded.
struct AlertEntry
{
    std::string SponsorId;
    std::string Event;
    std::string EventURL;
    std::string Tournament;
    std::string TournamentURL;
    std::string Jackpot;
    std::string JackpotURL;
    std::string Deposit;
    std::string DepositURL;
    std::string HotNews;
    std::string HotNewsURL;
    int32_t TTL = 0;
};

// The alert records read, in the order of the answer (several may name the same site).
// Complete is false when reading stopped early: not XML, "size" missing or not an integer,
// fewer items than "size", or a record of a known site that lacks a text element, the link of
// a text that is not blank, or an integer "ttl". The records before that point are kept; the
// broken record itself is not.
struct AlertList
{
    std::vector<AlertEntry> Alerts;
    bool Complete = false;
};

// Records beyond this many in one answer are not read (skipped records count too).
inline constexpr int32_t MaxAlerts = 2000;

// isKnownSite tells whether a "sponsor_id" names a site of the directory; records of other
// sites are skipped without reading further.
AlertList ReadAlertList(const std::string& answer, const std::function<bool(const std::string&)>& isKnownSite);
