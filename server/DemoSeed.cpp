#include "server/DemoSeed.h"

namespace {
struct DemoSite
{
    const char* id;
    const char* name;
    const char* domain;
    int position;
    const char* status;
};

// Recommended (1 to 3), Top UK (5), Top 10 (10 to 13), favourites (99).
constexpr DemoSite DemoSites[] = {
    {"101", "Lucky Lantern Bingo", "lucky-lantern", 1, "N"},
    {"102", "Meadow Bingo", "meadow-bingo", 2, ""},
    {"103", "Daub Street", "daub-street", 3, ""},
    {"104", "Bingo Harbour UK", "bingo-harbour", 5, ""},
    {"105", "Thistle & Rose Bingo", "thistle-rose", 5, ""},
    {"106", "Pennyworth Bingo", "pennyworth", 5, "N"},
    {"107", "Starlight Halls", "starlight-halls", 10, ""},
    {"108", "Full House Club", "full-house-club", 11, ""},
    {"109", "Rainbow Ball Bingo", "rainbow-ball", 12, ""},
    {"110", "Clover Bingo", "clover-bingo", 13, ""},
    {"111", "Teatime Bingo", "teatime-bingo", 99, ""},
    {"112", "Moonbeam Bingo", "moonbeam-bingo", 99, ""},
};

struct DemoAlert
{
    const char* siteId;
    AlertKind kind;
    const char* text;
    const char* page;
};

// Texts are Windows-1252: \xA3 is the pound sign.
constexpr DemoAlert DemoAlerts[] = {
    {"101", AlertKind::Jackpot,
     "Jackpot now \xA3"
     "2,500 on the 9pm game!",
     "jackpot"},
    {"102", AlertKind::Event, "Double points weekend starts Friday", "events"},
    {"104", AlertKind::Tournament, "Saturday tournament: 50 free cards for the top 10", "tournaments"},
    {"106", AlertKind::Deposit,
     "Deposit \xA3"
     "10, play with \xA3"
     "30",
     "promotions?offer=deposit&amount=10"},
    {"108", AlertKind::HotNews, "<b>New:</b> a 90-ball room opens tonight", "news"},
    {"109", AlertKind::Jackpot,
     "Rainbow jackpot \xA3"
     "1,000 must go by midnight",
     "jackpot"},
    {"109", AlertKind::Event, "Happy hour: cards half price 8-9pm", "happy-hour"},
};

constexpr int64_t DemoAlertMinutes = 7 * 24 * 60;
constexpr int64_t DemoMessageMinutes = 30 * 24 * 60;
constexpr const char* SeedMarker = "demo_seed";
} // namespace

bool SeedDemo(Storage& storage, const PasswordHasher& hasher, int64_t now, const std::string& helpUrl,
              std::ostream& log)
{
    if (storage.Meta(SeedMarker)) {
        log << "demo data already present; nothing seeded" << std::endl;
        return false;
    }
    if (storage.CountUsers() > 0 || storage.CountSites() > 0) {
        log << "database holds users or sites; demo data not seeded" << std::endl;
        return false;
    }
    // Hash before the transaction: hashing is slow and needs no lock.
    const std::string demoHash = hasher.Hash("demo123");
    const std::string fanHash = hasher.Hash("daub2026");
    storage.InTransaction([&] {
        for (const DemoSite& site : DemoSites) {
            const std::string home = std::string("https://www.") + site.domain + ".example/";
            storage.SaveSite({site.id, site.name, home + "?ref=daubmate", home + "register?ref=daubmate&offer=welcome",
                              home + "about us.html", site.position, site.status});
        }
        for (const DemoAlert& alert : DemoAlerts) {
            const std::string domain = DemoSites[std::stoi(alert.siteId) - 101].domain;
            storage.PublishAlert({0, alert.siteId, alert.kind, alert.text,
                                  "https://www." + domain + ".example/" + alert.page, now,
                                  now + DemoAlertMinutes * 60});
        }
        storage.PostMessage({0,
                             "<b>Welcome to Daubmate!</b> Tick the alert boxes of your favourite sites to hear "
                             "about jackpots first.",
                             helpUrl, now, now + DemoMessageMinutes * 60});
        storage.CreateUser("demo", "demo@daubmate.example", demoHash, now);
        storage.CreateUser("bingofan", "bingofan@daubmate.example", fanHash, now);
        storage.SetMeta(SeedMarker, std::to_string(now));
    });
    log << "demo data seeded: " << std::size(DemoSites) << " sites, " << std::size(DemoAlerts)
        << " alerts, 1 message, 2 users" << std::endl;
    return true;
}
