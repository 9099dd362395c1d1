#include "server/AdminCommands.h"

#include "server/AlertKinds.h"
#include "server/CommandLineOptions.h"
#include "server/InputRules.h"

namespace {
constexpr int64_t MaxTtlMinutes = 366LL * 24 * 60;

bool IsValidText(const std::string& text, size_t maxLength)
{
    return !text.empty() && text.size() <= maxLength && !HasControlCharacters(text);
}

bool IsValidLink(const std::string& link)
{
    return link.size() <= MaxUrlLength && !HasControlCharacters(link);
}
} // namespace

AdminCommands::AdminCommands(Storage& storage, std::ostream& out, std::ostream& err, int64_t now)
    : m_storage(storage), m_out(out), m_err(err), m_now(now)
{}

int AdminCommands::Run(const std::vector<std::string>& args)
{
    CommandLineOptions options({"id", "name", "site-url", "register-url", "description-url", "position", "status",
                                "site", "kind", "text", "link", "ttl", "url", "through"},
                               {});
    if (!options.Parse(args))
        return Fail(options.Error());
    if (options.Positionals().size() != 1)
        return Fail("give exactly one command: site-set, site-remove, sites, alert-publish, alert-clear, alerts, "
                    "message-post, users, clicks, outbox, outbox-sent");
    const std::string& command = options.Positionals()[0];
    if (command == "site-set")
        return SetSite(options);
    if (command == "site-remove")
        return RemoveSite(options);
    if (command == "sites")
        return ListSites();
    if (command == "alert-publish")
        return PublishAlert(options);
    if (command == "alert-clear")
        return ClearAlert(options);
    if (command == "alerts")
        return ListAlerts();
    if (command == "message-post")
        return PostMessage(options);
    if (command == "users")
        return ListUsers();
    if (command == "clicks")
        return ListClicks();
    if (command == "outbox")
        return ListOutbox();
    if (command == "outbox-sent")
        return RemoveSent(options);
    return Fail("unknown command " + command);
}

int AdminCommands::Fail(const std::string& message)
{
    m_err << "admin: " << message << std::endl;
    return 2;
}

int AdminCommands::SetSite(const CommandLineOptions& options)
{
    const std::string id = options.Value("id").value_or("");
    if (!IsValidSiteId(id))
        return Fail("--id takes 1 to 16 lower-case letters or digits");
    SiteRecord site = m_storage.FindSite(id).value_or(SiteRecord{});
    const bool adding = site.id.empty();
    site.id = id;
    if (adding && (!options.Has("name") || !options.Has("position")))
        return Fail("a new site needs --name and --position");
    if (const auto name = options.Value("name")) {
        if (!IsValidText(*name, MaxNameLength))
            return Fail("--name takes 1 to 100 characters");
        site.name = *name;
    }
    for (auto [option, field] : {std::pair{"site-url", &site.siteUrl}, std::pair{"register-url", &site.registerUrl},
                                 std::pair{"description-url", &site.descriptionUrl}}) {
        if (const auto link = options.Value(option)) {
            if (!IsValidLink(*link))
                return Fail(std::string("--") + option + " takes at most 1000 characters");
            *field = *link;
        }
    }
    if (const auto position = options.Value("position")) {
        const auto value = ParseInteger(*position, 0, 99);
        if (!value)
            return Fail("--position takes 0 to 99 (5 Top UK, 10 to 98 Top 10, 99 My Favorites)");
        site.position = static_cast<int>(*value);
    }
    if (const auto status = options.Value("status")) {
        if (*status != "" && *status != "N")
            return Fail("--status takes N (new) or an empty text");
        site.status = *status;
    }
    m_storage.SaveSite(site);
    m_out << (adding ? "added site " : "updated site ") << id << std::endl;
    return 0;
}

int AdminCommands::RemoveSite(const CommandLineOptions& options)
{
    const std::string id = options.Value("id").value_or("");
    if (!IsValidSiteId(id))
        return Fail("--id takes 1 to 16 lower-case letters or digits");
    if (!m_storage.RemoveSite(id))
        return Fail("no site " + id);
    m_out << "removed site " << id << std::endl;
    return 0;
}

int AdminCommands::ListSites()
{
    m_out << "ID\tPosition\tStatus\tName\tSiteURL\tRegisterURL\tDescriptionURL\n";
    for (const SiteRecord& site : m_storage.ListSites()) {
        m_out << site.id << '\t' << site.position << '\t' << site.status << '\t' << site.name << '\t' << site.siteUrl
              << '\t' << site.registerUrl << '\t' << site.descriptionUrl << '\n';
    }
    m_out.flush();
    return 0;
}

int AdminCommands::PublishAlert(const CommandLineOptions& options)
{
    const std::string siteId = options.Value("site").value_or("");
    const auto kind = ParseAlertKind(options.Value("kind").value_or(""));
    const std::string text = options.Value("text").value_or("");
    const std::string link = options.Value("link").value_or("");
    const auto ttl = ParseInteger(options.Value("ttl").value_or(""), 1, MaxTtlMinutes);
    if (!IsValidSiteId(siteId) || !m_storage.FindSite(siteId))
        return Fail("--site must name a site of the directory");
    if (!kind)
        return Fail("--kind takes event, tournament, jackpot, deposit or hotnews");
    if (!IsValidText(text, MaxTextLength))
        return Fail("--text takes 1 to 1000 characters");
    if (!IsValidLink(link))
        return Fail("--link takes at most 1000 characters");
    if (!ttl)
        return Fail("--ttl takes minutes, 1 to " + std::to_string(MaxTtlMinutes));
    const int64_t id = m_storage.PublishAlert({0, siteId, *kind, text, link, m_now, m_now + *ttl * 60});
    m_out << "published alert " << id << std::endl;
    return 0;
}

int AdminCommands::ClearAlert(const CommandLineOptions& options)
{
    const std::string siteId = options.Value("site").value_or("");
    const auto kind = ParseAlertKind(options.Value("kind").value_or(""));
    if (!IsValidSiteId(siteId))
        return Fail("--site takes a site ID");
    if (!kind)
        return Fail("--kind takes event, tournament, jackpot, deposit or hotnews");
    if (!m_storage.ClearAlert(siteId, *kind, m_now))
        return Fail("no current " + AlertKindName(*kind) + " alert for site " + siteId);
    m_out << "cleared " << AlertKindName(*kind) << " alert of site " << siteId << std::endl;
    return 0;
}

int AdminCommands::ListAlerts()
{
    m_out << "id\tsite\tkind\tminutes left\ttext\tlink\n";
    for (const AlertRecord& alert : m_storage.CurrentAlerts(m_now)) {
        m_out << alert.id << '\t' << alert.siteId << '\t' << AlertKindName(alert.kind) << '\t'
              << (alert.expiresAt - m_now + 59) / 60 << '\t' << alert.text << '\t' << alert.link << '\n';
    }
    m_out.flush();
    return 0;
}

int AdminCommands::PostMessage(const CommandLineOptions& options)
{
    const std::string text = options.Value("text").value_or("");
    const std::string url = options.Value("url").value_or("");
    const auto ttl = ParseInteger(options.Value("ttl").value_or(""), 1, MaxTtlMinutes);
    if (!IsValidText(text, MaxTextLength))
        return Fail("--text takes 1 to 1000 characters");
    if (!IsValidLink(url))
        return Fail("--url takes at most 1000 characters");
    if (!ttl)
        return Fail("--ttl takes minutes, 1 to " + std::to_string(MaxTtlMinutes));
    const int64_t id = m_storage.PostMessage({0, text, url, m_now, m_now + *ttl * 60});
    m_out << "posted message " << id << std::endl;
    return 0;
}

int AdminCommands::ListUsers()
{
    m_out << "id\tusername\temail\tcreated\n";
    for (const UserRecord& user : m_storage.ListUsers())
        m_out << user.id << '\t' << user.userName << '\t' << user.email << '\t' << user.createdAt << '\n';
    m_out.flush();
    return 0;
}

int AdminCommands::ListClicks()
{
    m_out << "target\tpos\tclicks\n";
    for (const ClickCount& count : m_storage.ClickCounts())
        m_out << count.target << '\t' << count.pos << '\t' << count.count << '\n';
    m_out.flush();
    return 0;
}

int AdminCommands::ListOutbox()
{
    m_out << "id\tuser id\temail\tto\tfrom\tcreated\n";
    for (const InvitationRecord& invitation : m_storage.ListInvitations()) {
        m_out << invitation.id << '\t' << invitation.userId << '\t' << invitation.email << '\t' << invitation.toName
              << '\t' << invitation.fromName << '\t' << invitation.createdAt << '\n';
    }
    m_out.flush();
    return 0;
}

int AdminCommands::RemoveSent(const CommandLineOptions& options)
{
    const auto through = ParseInteger(options.Value("through").value_or(""), 1, INT64_MAX);
    if (!through)
        return Fail("--through takes the id of the last invitation sent");
    m_out << "removed " << m_storage.RemoveInvitations(*through) << " invitations" << std::endl;
    return 0;
}
