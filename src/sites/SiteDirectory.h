#pragma once
#include "sites/TSite.h"

#include <string>
#include <vector>

class SettingsValues;

// The site directory for the run: the ordered array Sites, its user order of favourites
// ("SitesOrder") and its alert subscriptions ("AlertState").
class SiteDirectory
{
public:
    explicit SiteDirectory(SettingsValues& settings);

    // Display order; sites are neither added nor removed after start-up.
    std::vector<TSite> Sites;

    // Reads the FetchSites answer into Sites: four alert flags on, Placed off. Any failure
    // (not XML, bad "size", missing item or element) leaves Sites empty; false then, and also
    // for an empty directory.
    bool ReadDirectory(const std::string& answer);

    // Index of the last site whose ID equals id exactly; -1 when none.
    int FindSiteIndex(const std::string& id) const;

    // Puts the favourites named in "SitesOrder" first among the favourites, then writes the value
    // back from the resulting order.
    void LoadSitesOrder();
    // The writers return false when the settings could not store the value.
    bool SaveSitesOrder();
    // Sets each listed site's four flags from its letters "s", "t", "j", "d"; unlisted sites keep theirs.
    void LoadAlertState();
    bool SaveAlertState();

    // The two values as they would be written.
    std::string SitesOrderText() const;
    std::string AlertStateText() const;

private:
    SettingsValues& m_settings;
};
