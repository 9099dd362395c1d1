/*
 * Checks each operator request, writes it through Storage and, on success, records an audit entry
 * stamped with the injected clock and the actor's name and address. Every action returns an
 * ActionResult. Refused builds a failure with no audit entry, and Done records the audit before it
 * reports success. All checks run before the first storage or logo write, so a refusal leaves
 * nothing half changed. The requests that change nothing (an unchanged order, a player already in
 * the asked state) report done without an audit entry.
 */
#include "server/OperatorActions.h"

#include "server/AlertKinds.h"
#include "server/InputRules.h"
#include "server/LogoFile.h"
#include "server/ServiceMetrics.h"

#include <tuple>
#include <vector>

namespace {
// Refusals carry id 0 and never reach the audit log.
ActionResult Refused(std::string reason)
{
    return {false, std::move(reason), 0};
}

// An empty link passes, so links are optional. Only the 1000-character cap and control characters
// are checked.
bool IsLink(const std::string& link)
{
    return link.size() <= MaxUrlLength && !HasControlCharacters(link);
}

const char* const KindChoices = "the kind is one of event, tournament, jackpot, deposit, hotnews";
const char* const PositionRule = "the position takes 0 to 99 (5 Top UK, 10 to 98 Top 10, 99 My Favorites)";

// Built at run time because the bound comes from MaxTtlMinutes, which is 366 * 24 * 60 = 527040
// minutes.
std::string TtlRule()
{
    return "the time to live takes 1 to " + std::to_string(OperatorActions::MaxTtlMinutes) + " minutes";
}
} // namespace

// size() counts bytes, so the limit is in bytes. An empty text fails.
bool IsOperatorText(const std::string& text, size_t maxLength)
{
    return !text.empty() && text.size() <= maxLength && !HasControlCharacters(text);
}

OperatorActions::OperatorActions(Storage& storage, Clock clock, std::string dataDir, ServiceMetrics* metrics)
    : m_storage(storage), m_clock(std::move(clock)), m_dataDir(std::move(dataDir)), m_metrics(metrics)
{}

// The audit is written first, so a caller never sees success for a change that the log lacks.
ActionResult OperatorActions::Done(const OperatorActor& actor, const std::string& action, const std::string& detail,
                                   std::string message, int64_t id)
{
    Record(actor, action, detail);
    return {true, std::move(message), id};
}

void OperatorActions::Record(const OperatorActor& actor, const std::string& action, const std::string& detail)
{
    m_storage.RecordAudit({0, m_clock(), actor.name, action, detail, actor.address});
}

ActionResult OperatorActions::PublishAlert(const OperatorActor& actor, const std::string& siteId,
                                           const std::string& kind, const std::string& text, const std::string& link,
                                           const std::string& ttlMinutes)
{
    // Both parses happen up front, but the checks below run in a fixed order (site, kind, text,
    // link, time to live). The caller learns only the first rule that fails.
    const auto parsedKind = ParseAlertKind(kind);
    const auto ttl = ParseInteger(ttlMinutes, 1, MaxTtlMinutes);
    // The site must be well formed and also present in the directory. A well-formed but unknown ID
    // gets the same refusal.
    if (!IsValidSiteId(siteId) || !m_storage.FindSite(siteId))
        return Refused("the site must be one of the directory");
    if (!parsedKind)
        return Refused(KindChoices);
    if (!IsOperatorText(text, MaxTextLength))
        return Refused("the text takes 1 to 1000 characters");
    if (!IsLink(link))
        return Refused("the link takes at most 1000 characters");
    if (!ttl)
        return Refused(TtlRule());
    const int64_t now = m_clock();
    // The clock counts seconds, so the expiry is now plus ttl times 60. For example, ttl "30" at
    // now 1000 expires at 2800. The largest ttl adds 31622400, which is far from overflow.
    const int64_t id = m_storage.PublishAlert({0, siteId, *parsedKind, text, link, now, now + *ttl * 60});
    // Metrics are optional. Only published alerts are counted.
    if (m_metrics)
        m_metrics->AlertPublished(*parsedKind);
    // The audit detail looks like "#7 abc event for 30 min: text (link)". The part in brackets is
    // dropped when the link is empty.
    return Done(actor, "alert published",
                std::string("#") + std::to_string(id) + " " + siteId + " " + kind + " for " + std::to_string(*ttl) +
                    " min: " + text + (link.empty() ? "" : " (" + link + ")"),
                "published alert " + std::to_string(id), id);
}

ActionResult OperatorActions::ClearAlert(const OperatorActor& actor, const std::string& siteId, const std::string& kind)
{
    const auto parsedKind = ParseAlertKind(kind);
    // Unlike PublishAlert, the site is not looked up. An unknown site simply has no current alert,
    // so storage returns false and the request is refused below.
    if (!IsValidSiteId(siteId))
        return Refused("the site takes a site ID");
    if (!parsedKind)
        return Refused(KindChoices);
    if (!m_storage.ClearAlert(siteId, *parsedKind, m_clock()))
        return Refused("no current " + kind + " alert for site " + siteId);
    return Done(actor, "alert cleared", siteId + " " + kind, "cleared " + kind + " alert of site " + siteId);
}

ActionResult OperatorActions::PostMessage(const OperatorActor& actor, const std::string& text, const std::string& url,
                                          const std::string& ttlMinutes)
{
    const auto ttl = ParseInteger(ttlMinutes, 1, MaxTtlMinutes);
    if (!IsOperatorText(text, MaxTextLength))
        return Refused("the text takes 1 to 1000 characters");
    if (!IsLink(url))
        return Refused("the link takes at most 1000 characters");
    if (!ttl)
        return Refused(TtlRule());
    const int64_t now = m_clock();
    // Messages are not tied to a site. The expiry is worked out the same way as for alerts.
    const int64_t id = m_storage.PostMessage({0, text, url, now, now + *ttl * 60});
    return Done(actor, "message posted",
                std::string("#") + std::to_string(id) + " for " + std::to_string(*ttl) + " min: " + text +
                    (url.empty() ? "" : " (" + url + ")"),
                "posted message " + std::to_string(id), id);
}

ActionResult OperatorActions::EndMessage(const OperatorActor& actor, const std::string& id)
{
    // A text that is not a number, a number out of range, and an id that storage cannot end all
    // get the same refusal. It echoes the raw text as typed.
    const auto messageId = ParseInteger(id, 1, INT64_MAX);
    if (!messageId || !m_storage.EndMessage(*messageId, m_clock()))
        return Refused("no live message " + id);
    return Done(actor, "message ended", "#" + id, "ended message " + id);
}

ActionResult OperatorActions::SaveSite(const OperatorActor& actor, const SiteChange& change)
{
    if (!IsValidSiteId(change.id))
        return Refused("the ID takes 1 to 16 lower-case letters or digits");
    // before decides whether this is an add or an update. It also gives the old values for the
    // audit diff below.
    const std::optional<SiteRecord> before = m_storage.FindSite(change.id);
    // On an update any field may be left out. On an add, name and position have no stored value to
    // fall back on.
    if (!before && (!change.name || !change.position))
        return Refused("a new site needs a name and a position");
    // The change is laid over the stored record, or over defaults for a new site. Fields the
    // change leaves out keep their current values.
    SiteRecord site = before.value_or(SiteRecord{});
    site.id = change.id;
    if (change.name) {
        if (!IsOperatorText(*change.name, MaxNameLength))
            return Refused("the name takes 1 to 100 characters");
        site.name = *change.name;
    }
    // The pointers pair each optional input with its destination field and label, so one check
    // covers all three addresses. An empty address is accepted and clears the field.
    for (auto [value, field, label] :
         {std::tuple{&change.siteUrl, &site.siteUrl, "site address"},
          std::tuple{&change.registerUrl, &site.registerUrl, "register address"},
          std::tuple{&change.descriptionUrl, &site.descriptionUrl, "description address"}}) {
        if (*value) {
            if (!IsLink(**value))
                return Refused(std::string("the ") + label + " takes at most 1000 characters");
            *field = **value;
        }
    }
    if (change.position) {
        const auto position = ParseInteger(*change.position, 0, 99);
        if (!position)
            return Refused(PositionRule);
        site.position = static_cast<int>(*position);
    }
    if (change.status) {
        // Only "N" or the empty text is allowed. An empty status clears the new mark.
        if (*change.status != "" && *change.status != "N")
            return Refused("the status is N (new) or empty");
        site.status = *change.status;
    }
    if (change.hidden)
        site.hidden = *change.hidden;
    // This is the only write. Every refusal above happens before it, so a bad field never leaves
    // an earlier field saved.
    m_storage.SaveSite(site);

    // The audit names what changed (everything, for a new site).
    const SiteRecord old = before.value_or(SiteRecord{});
    std::vector<std::string> changes;
    // For a new site every field is noted. For an update, a field is noted only when its final
    // value differs from the stored one.
    const auto note = [&](bool changed, std::string what) {
        if (!before || changed)
            changes.push_back(std::move(what));
    };
    note(old.name != site.name, "name " + site.name);
    note(old.siteUrl != site.siteUrl, "site address " + site.siteUrl);
    note(old.registerUrl != site.registerUrl, "register address " + site.registerUrl);
    note(old.descriptionUrl != site.descriptionUrl, "description address " + site.descriptionUrl);
    note(old.position != site.position, "position " + std::to_string(site.position));
    // Status and hidden are described by their final state rather than by their raw value.
    note(old.status != site.status, site.status == "N" ? "marked new" : "not marked new");
    note(old.hidden != site.hidden, site.hidden ? "hidden" : "shown");
    // For example, the detail reads "abc: name Foo, position 5". An update whose given values all
    // equal the stored ones still saves and is audited as "abc: nothing changed".
    std::string detail = change.id + ":";
    for (size_t i = 0; i < changes.size(); ++i)
        detail += (i == 0 ? " " : ", ") + changes[i];
    if (changes.empty())
        detail += " nothing changed";
    return Done(actor, before ? "site changed" : "site added", detail,
                (before ? "updated site " : "added site ") + change.id);
}

ActionResult OperatorActions::RemoveSite(const OperatorActor& actor, const std::string& id)
{
    // Only the ID format is checked here. Storage's false result covers a well-formed ID that
    // names no site.
    if (!IsValidSiteId(id))
        return Refused("the ID takes 1 to 16 lower-case letters or digits");
    if (!m_storage.RemoveSite(id))
        return Refused("no site " + id);
    return Done(actor, "site removed", id, "removed site " + id);
}

ActionResult OperatorActions::ReorderSites(const OperatorActor& actor,
                                           const std::vector<std::pair<std::string, std::string>>& positions)
{
    std::vector<SiteRecord> changed;
    std::string detail;
    // Pairs are checked in order, and the first unknown site or bad position refuses the whole
    // batch before anything is saved. Each pair is compared with the stored record. If the same ID
    // appears twice with new positions, both entries are kept, the later save wins, and the detail
    // lists both.
    for (const auto& [id, text] : positions) {
        const auto site = IsValidSiteId(id) ? m_storage.FindSite(id) : std::nullopt;
        if (!site)
            return Refused("no site " + id);
        const auto position = ParseInteger(text, 0, 99);
        if (!position)
            return Refused(id + ": " + PositionRule);
        // Sites already at the asked position are skipped, so they are neither saved nor mentioned
        // in the detail.
        if (site->position == *position)
            continue;
        detail += (detail.empty() ? "" : ", ") + id + " " + std::to_string(site->position) + " to " +
                  std::to_string(*position);
        changed.push_back(*site);
        changed.back().position = static_cast<int>(*position);
    }
    // Nothing to save means no transaction and no audit entry, yet the result still counts as
    // done.
    if (changed.empty())
        return {true, "the order is unchanged", 0};
    // All saves share one transaction, so either every new position lands or none does.
    m_storage.InTransaction([&] {
        for (const SiteRecord& site : changed)
            m_storage.SaveSite(site);
    });
    return Done(actor, "sites reordered", detail, "reordered " + std::to_string(changed.size()) + " sites");
}

ActionResult OperatorActions::SetSiteLogo(const OperatorActor& actor, const std::string& id, const std::string& bytes)
{
    // The site must exist before its logo is checked or written to the data directory.
    if (!IsValidSiteId(id) || !m_storage.FindSite(id))
        return Refused("no site " + id);
    // RefuseLogo and WriteLogo each return a reason only on failure. The content is checked before
    // the file is written.
    if (const auto reason = RefuseLogo(bytes))
        return Refused(*reason);
    if (const auto reason = WriteLogo(m_dataDir, id, bytes))
        return Refused(*reason);
    return Done(actor, "logo uploaded", id + ": " + std::to_string(bytes.size()) + " bytes", "new logo for site " + id);
}

ActionResult OperatorActions::SetPlayerDisabled(const OperatorActor& actor, const std::string& userId, bool disabled)
{
    const auto id = ParseInteger(userId, 1, INT64_MAX);
    const auto user = id ? m_storage.FindUserById(*id) : std::nullopt;
    if (!user)
        return Refused("no player " + userId);
    // disabledAt is 0 for an enabled player. Asking for the state the player is already in reports
    // done without a write or an audit entry.
    if ((user->disabledAt != 0) == disabled)
        return {true, user->userName + (disabled ? " was disabled already" : " was not disabled"), 0};
    // Disabling stores the clock time, and enabling stores 0.
    m_storage.SetUserDisabled(user->id, disabled ? m_clock() : 0);
    // The audit names the player by user name and by the ID text as typed.
    const std::string who = user->userName + " (id " + userId + ")";
    return Done(actor, disabled ? "player disabled" : "player enabled", who,
                (disabled ? "disabled " : "enabled ") + user->userName);
}
