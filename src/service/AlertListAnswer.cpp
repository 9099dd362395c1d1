/*
 * Turns an alert-list answer into AlertEntry records. AnswerXml::ReadItems walks the items, and
 * for each one the sponsor_id is read first. The item is skipped when isKnownSite rejects that id;
 * otherwise ReadAlert fills the five text-and-link kinds and the ttl. Any missing piece ends the
 * whole walk, which ReadItems reports as an incomplete list.
 */
#include "service/AlertListAnswer.h"

#include "service/AnswerXml.h"
#include "service/Text.h"
#include "service/UrlDecode.h"

#include <optional>

namespace {
// Reads one kind's text and, when the text is not blank, its link.
bool ReadKind(pugi::xml_node item, const char* textName, const char* linkName, std::string& text, std::string& link)
{
    std::optional<std::string> value = AnswerXml::ChildText(item, textName);
    if (!value)
        return false;
    text = std::move(*value);
    // A blank text needs no link element, so the link is left untouched, which is empty in a new
    // entry.
    if (Trim(text).empty())
        return true;
    const std::optional<std::string> url = AnswerXml::ChildText(item, linkName);
    if (!url)
        return false;
    link = UrlDecode(*url);
    return true;
}

std::optional<AlertEntry> ReadAlert(pugi::xml_node item, std::string sponsorId)
{
    AlertEntry alert;
    alert.SponsorId = std::move(sponsorId);
    // The kinds are read in this fixed order, and the first one that fails rejects the whole
    // record.
    if (!ReadKind(item, "event", "eventurl", alert.Event, alert.EventURL) ||
        !ReadKind(item, "tournament", "tournamenturl", alert.Tournament, alert.TournamentURL) ||
        !ReadKind(item, "jackpot", "jackpoturl", alert.Jackpot, alert.JackpotURL) ||
        !ReadKind(item, "deposit", "depositurl", alert.Deposit, alert.DepositURL) ||
        !ReadKind(item, "hotnews", "hotnewsurl", alert.HotNews, alert.HotNewsURL))
        return std::nullopt;
    const std::optional<std::string> ttlText = AnswerXml::ChildText(item, "ttl");
    // A missing ttl element and a ttl that is not an integer both reject the record.
    const std::optional<int32_t> ttl = ttlText ? AnswerXml::ParseInt(*ttlText) : std::nullopt;
    if (!ttl)
        return std::nullopt;
    alert.TTL = *ttl;
    return alert;
}
} // namespace

AlertList ReadAlertList(const std::string& answer, const std::function<bool(const std::string&)>& isKnownSite)
{
    AlertList list;
    list.Complete = AnswerXml::ReadItems(answer, MaxAlerts, [&](pugi::xml_node item) {
        std::optional<std::string> sponsorId = AnswerXml::ChildText(item, "sponsor_id");
        // An item without sponsor_id ends the walk, before any site check.
        if (!sponsorId)
            return false;
        // An empty isKnownSite accepts every site.
        if (isKnownSite && !isKnownSite(*sponsorId))
            return true;
        std::optional<AlertEntry> alert = ReadAlert(item, std::move(*sponsorId));
        if (!alert)
            return false;
        list.Alerts.push_back(std::move(*alert));
        return true;
    });
    return list;
}
