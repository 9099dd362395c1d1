/*
 * Keeps the run's list of sites, fills it from the service answer, and saves and restores two
 * settings values: the favourites' order and each site's alert letters. ReadDirectory must run
 * first, since the Load methods look up IDs in Sites. Each Load reads its value into Sites;
 * LoadSitesOrder also writes its value straight back. Each Save writes text built from the current
 * Sites.
 */
#include "sites/SiteDirectory.h"

#include "platform/SettingsValues.h"
#include "service/SiteDirectoryAnswer.h"
#include "service/Text.h"

SiteDirectory::SiteDirectory(SettingsValues& settings) : m_settings(settings) {}

bool SiteDirectory::ReadDirectory(const std::string& answer)
{
    // Clearing first is what leaves Sites empty on any parse failure.
    Sites.clear();
    const std::optional<std::vector<SiteEntry>> entries = ReadSiteDirectory(answer);
    if (!entries)
        return false;
    Sites.reserve(entries->size());
    for (const SiteEntry& entry : *entries) {
        TSite site;
        site.ID = entry.ID;
        site.Name = entry.Name;
        site.SiteURL = entry.SiteURL;
        site.RegisterURL = entry.RegisterURL;
        site.DescriptionURL = entry.DescriptionURL;
        site.Position = entry.Position;
        site.ImageURL = entry.ImageURL;
        site.Status = entry.Status;
        Sites.push_back(std::move(site));
    }
    return !Sites.empty();
}

int SiteDirectory::FindSiteIndex(const std::string& id) const
{
    int found = -1;
    // The scan never stops early, so with duplicate IDs the later site wins.
    for (size_t i = 0; i < Sites.size(); ++i) {
        if (Sites[i].ID == id)
            found = static_cast<int>(i);
    }
    return found;
}

void SiteDirectory::LoadSitesOrder()
{
    const std::vector<std::string> listed = SplitString(m_settings.ReadValue("SitesOrder"), ';');
    for (TSite& site : Sites)
        site.Placed = false;

    std::vector<TSite> ordered;
    ordered.reserve(Sites.size());
    size_t i = 0;
    // Only the leading run of non-favourites keeps its place; the loop stops at the first
    // favourite.
    for (; i < Sites.size() && !IsFavourite(Sites[i]); ++i) {
        Sites[i].Placed = true;
        ordered.push_back(Sites[i]);
    }
    // Listed favourites follow in listed order; unknown, non-favourite or repeated IDs are
    // skipped. With Sites N1, F1, F2, F3 and "F3;F1" the result is N1, F3, F1, F2.
    for (const std::string& id : listed) {
        const int index = FindSiteIndex(id);
        if (index >= 0 && IsFavourite(Sites[index]) && !Sites[index].Placed) {
            Sites[index].Placed = true;
            ordered.push_back(Sites[index]);
        }
    }
    // Everything not yet placed keeps its relative order at the end, so favourites added since the
    // last save go last.
    for (TSite& site : Sites) {
        if (!site.Placed) {
            site.Placed = true;
            ordered.push_back(site);
        }
    }
    // Placed is a scratch mark during the merge; afterwards every site carries it set.
    for (TSite& site : ordered)
        site.Placed = true;
    // An empty setting keeps the service's order, but the value is still written back from it.
    if (!listed.empty())
        Sites = std::move(ordered);
    SaveSitesOrder();
}

bool SiteDirectory::SaveSitesOrder()
{
    return m_settings.WriteValue("SitesOrder", SitesOrderText());
}

std::string SiteDirectory::SitesOrderText() const
{
    std::string text;
    for (const TSite& site : Sites) {
        // Only favourites are written, each followed by ';', so two favourites "a" and "b" give
        // "a;b;".
        if (IsFavourite(site))
            text += site.ID + ";";
    }
    return text;
}

void SiteDirectory::LoadAlertState()
{
    for (const std::string& item : SplitString(m_settings.ReadValue("AlertState"), ';')) {
        const size_t colon = item.find(':');
        // Items without a colon, or naming an unknown site, are skipped.
        if (colon == std::string::npos)
            continue;
        const int index = FindSiteIndex(item.substr(0, colon));
        if (index < 0)
            continue;
        // Letters set flags on or off, so "abc:sj" turns event and jackpot on and tournament and
        // deposit off.
        const std::string letters = item.substr(colon + 1);
        TSite& site = Sites[index];
        site.AlertEvent = letters.find('s') != std::string::npos;
        site.AlertTournament = letters.find('t') != std::string::npos;
        site.AlertJackpot = letters.find('j') != std::string::npos;
        site.AlertDeposit = letters.find('d') != std::string::npos;
    }
}

bool SiteDirectory::SaveAlertState()
{
    return m_settings.WriteValue("AlertState", AlertStateText());
}

std::string SiteDirectory::AlertStateText() const
{
    std::string text;
    // Every site is written, even with no flags, as "abc:;", so a later load clears all four of
    // its flags.
    for (const TSite& site : Sites) {
        text += site.ID + ":";
        if (site.AlertEvent)
            text += 's';
        if (site.AlertTournament)
            text += 't';
        if (site.AlertJackpot)
            text += 'j';
        if (site.AlertDeposit)
            text += 'd';
        text += ';';
    }
    return text;
}
