#include "server/DemoSeed.h"

#include "server/DemoSitePages.h"

namespace {
struct DemoSite
{
    const char* id;
    const char* name; // markup, as the client shows it: "&amp;" for an ampersand
    int position;
    const char* status;
};

// Recommended (1 to 3), Top UK (5), Top 10 (10 to 13), favourites (99).
constexpr DemoSite DemoSites[] = {
    {"101", "Lucky Lantern Bingo", 1, "N"},
    {"102", "Meadow Bingo", 2, ""},
    {"103", "Daub Street", 3, ""},
    {"104", "Bingo Harbour UK", 5, ""},
    {"105", "Thistle &amp; Rose Bingo", 5, ""},
    {"106", "Pennyworth Bingo", 5, "N"},
    {"107", "Starlight Halls", 10, ""},
    {"108", "Full House Club", 11, ""},
    {"109", "Rainbow Ball Bingo", 12, ""},
    {"110", "Clover Bingo", 13, ""},
    {"111", "Teatime Bingo", 99, ""},
    {"112", "Moonbeam Bingo", 99, ""},
};

// The site's pages on this service, reached wherever the service runs.
SiteRecord DemoSiteRecord(const DemoSite& site)
{
    const std::string home = DemoSiteHome(site.id);
    return {site.id,
            site.name,
            home + "?ref=daubmate",
            home + std::string(DemoRegisterPage) + "?ref=daubmate&offer=welcome",
            home + std::string(DemoDescriptionPage),
            site.position,
            site.status};
}

struct DemoAlert
{
    const char* siteId;
    AlertKind kind;
    const char* text;
    const char* offer; // query of the link to the site's home page
};

// Texts are Windows-1252: \xA3 is the pound sign.
constexpr DemoAlert DemoAlerts[] = {
    {"101", AlertKind::Jackpot,
     "Jackpot now \xA3"
     "2,500 on the 9pm game!",
     "?offer=jackpot"},
    {"102", AlertKind::Event, "Double points weekend starts Friday", "?offer=events"},
    {"104", AlertKind::Tournament, "Saturday tournament: 50 free cards for the top 10", "?offer=tournaments"},
    {"106", AlertKind::Deposit,
     "Deposit \xA3"
     "10, play with \xA3"
     "30",
     "?offer=deposit&amount=10"},
    {"108", AlertKind::HotNews, "<b>New:</b> a 90-ball room opens tonight", "?offer=news"},
    {"109", AlertKind::Jackpot,
     "Rainbow jackpot \xA3"
     "1,000 must go by midnight",
     "?offer=jackpot"},
    {"109", AlertKind::Event, "Happy hour: cards half price 8-9pm", "?offer=happy-hour"},
};

constexpr int64_t DemoAlertMinutes = 7 * 24 * 60;
constexpr int64_t DemoMessageMinutes = 30 * 24 * 60;
constexpr const char* SeedMarker = "demo_seed";

// Demo data seeded before the demo sites had pages of their own points at example addresses
// that lead nowhere: those sites now point at their pages. A site whose addresses the operator
// changed keeps them, and every site keeps its position and status.
size_t RefreshDemoSites(Storage& storage)
{
    size_t refreshed = 0;
    storage.InTransaction([&] {
        for (const DemoSite& demo : DemoSites) {
            const std::optional<SiteRecord> stored = storage.FindSite(demo.id);
            if (!stored || stored->siteUrl.find(".example/") == std::string::npos)
                continue;
            SiteRecord site = DemoSiteRecord(demo);
            site.position = stored->position;
            site.status = stored->status;
            storage.SaveSite(site);
            ++refreshed;
        }
    });
    return refreshed;
}
} // namespace

bool SeedDemo(Storage& storage, const PasswordHasher& hasher, int64_t now, std::ostream& log)
{
    if (storage.Meta(SeedMarker)) {
        log << "demo data already present; nothing seeded" << std::endl;
        if (const size_t refreshed = RefreshDemoSites(storage))
            log << refreshed << " demo sites now lead to their pages on this service" << std::endl;
        return false;
    }
    if (storage.CountUsers() > 0 || storage.CountSites() > 0) {
        log << "database holds users or sites; demo data not seeded" << std::endl;
        return false;
    }
    // Hash before the transaction: hashing is slow and needs no lock.
    const std::string demoHash = hasher.Hash("demo123");
    const std::string fanHash = hasher.Hash("daub2026");
    bool seeded = true;
    storage.InTransaction([&] {
        // Of several instances seeding one database at once, the one that sets the marker seeds.
        if (!storage.AddMeta(SeedMarker, std::to_string(now))) {
            seeded = false;
            return;
        }
        for (const DemoSite& site : DemoSites)
            storage.SaveSite(DemoSiteRecord(site));
        for (const DemoAlert& alert : DemoAlerts) {
            storage.PublishAlert({0, alert.siteId, alert.kind, alert.text, DemoSiteHome(alert.siteId) + alert.offer,
                                  now, now + DemoAlertMinutes * 60});
        }
        storage.PostMessage({0,
                             "<b>Welcome to Daubmate!</b> Tick the alert boxes of your favourite sites to hear "
                             "about jackpots first.",
                             "/help", now, now + DemoMessageMinutes * 60});
        storage.CreateUser("demo", "demo@daubmate.example", demoHash, now);
        storage.CreateUser("bingofan", "bingofan@daubmate.example", fanHash, now);
    });
    if (!seeded) {
        log << "demo data seeded by another instance meanwhile" << std::endl;
        return false;
    }
    log << "demo data seeded: " << std::size(DemoSites) << " sites, " << std::size(DemoAlerts)
        << " alerts, 1 message, 2 users" << std::endl;
    return true;
}
