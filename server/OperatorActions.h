#pragma once
#include "server/Storage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ServiceMetrics;

// Who does something: an operator of the console from an address, or the admin commands.
struct OperatorActor
{
    std::string name;
    std::string address;
};

struct ActionResult
{
    bool done = false;
    std::string message; // what was done, or why nothing was
    int64_t id = 0;      // the new alert's or message's id
};

// A site's fields as an operator gives them: fields left out stay as they are; a new site needs
// a name and a position. Numbers arrive as typed.
struct SiteChange
{
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> siteUrl;
    std::optional<std::string> registerUrl;
    std::optional<std::string> descriptionUrl;
    std::optional<std::string> position;
    std::optional<std::string> status;
    std::optional<bool> hidden;
};

// What an operator may change, checked the same way whether it comes from the console or the
// admin commands, and written to the audit log with who did it and from where.
class OperatorActions
{
public:
    using Clock = std::function<int64_t()>;

    static constexpr int64_t MaxTtlMinutes = 366LL * 24 * 60;

    // dataDir: where logos go; metrics (may be null) counts published alerts.
    OperatorActions(Storage& storage, Clock clock, std::string dataDir, ServiceMetrics* metrics = nullptr);

    ActionResult PublishAlert(const OperatorActor& actor, const std::string& siteId, const std::string& kind,
                              const std::string& text, const std::string& link, const std::string& ttlMinutes);
    ActionResult ClearAlert(const OperatorActor& actor, const std::string& siteId, const std::string& kind);
    ActionResult PostMessage(const OperatorActor& actor, const std::string& text, const std::string& url,
                             const std::string& ttlMinutes);
    ActionResult EndMessage(const OperatorActor& actor, const std::string& id);

    ActionResult SaveSite(const OperatorActor& actor, const SiteChange& change);
    ActionResult RemoveSite(const OperatorActor& actor, const std::string& id);
    // New positions (as typed) of several sites at once: all of them or none.
    ActionResult ReorderSites(const OperatorActor& actor,
                              const std::vector<std::pair<std::string, std::string>>& positions);
    ActionResult SetSiteLogo(const OperatorActor& actor, const std::string& id, const std::string& bytes);

    // A disabled player cannot log in.
    ActionResult SetPlayerDisabled(const OperatorActor& actor, const std::string& userId, bool disabled);

    // An audit entry for what is not one of the actions above (log-ins, log-outs).
    void Record(const OperatorActor& actor, const std::string& action, const std::string& detail);

private:
    ActionResult Done(const OperatorActor& actor, const std::string& action, const std::string& detail,
                      std::string message, int64_t id = 0);

    Storage& m_storage;
    Clock m_clock;
    std::string m_dataDir;
    ServiceMetrics* m_metrics;
};

// What operators type into one-line texts (names, alert and message texts): 1 to maxLength
// characters without control characters.
bool IsOperatorText(const std::string& text, size_t maxLength);
