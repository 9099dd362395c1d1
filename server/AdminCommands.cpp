/*
 * Carries out one operator command from the command line. Run parses the options, requires a
 * single command word and sends it to a handler. Site, alert, message and player changes go
 * through m_actions, and Report turns their result into output with exit code 0, or an error line
 * and 2. Listings write tab-separated tables straight from storage. Operator changes are made
 * here, with passwords read from the first line of stdin and each change passed to
 * m_actions.Record.
 */
#include "server/AdminCommands.h"

#include "server/AlertKinds.h"
#include "server/CommandLineOptions.h"
#include "server/InputRules.h"
#include "server/OperatorRoles.h"
#include "server/PasswordHasher.h"
#include "server/Totp.h"

#include <fstream>
#include <iterator>

namespace {
// Operators can do more than players, so their passwords are longer.
constexpr size_t MinOperatorPasswordLength = 12;

// Maps the two accepted words to true and false. An absent value or any other word gives nullopt,
// which callers report as bad input.
std::optional<bool> Switch(const std::optional<std::string>& value, const char* on, const char* off)
{
    if (value == on)
        return true;
    if (value == off)
        return false;
    return std::nullopt;
}
} // namespace

// m_actions is given a clock that always returns the now passed in. Every action in one run
// therefore uses the same time.
AdminCommands::AdminCommands(Storage& storage, const PasswordHasher& hasher, std::istream& in, std::ostream& out,
                             std::ostream& err, int64_t now, std::string dataDir, const std::string& who)
    : m_storage(storage), m_hasher(hasher), m_in(in), m_out(out), m_err(err), m_now(now),
      m_actions(
          storage, [now] { return now; }, std::move(dataDir)),
      m_actor{who + " (admin command)", "command line"}
{}

int AdminCommands::Run(const std::vector<std::string>& args)
{
    // --password appears only in the second list and is only tested with Has. The password itself
    // always comes from stdin.
    CommandLineOptions options({"id", "name", "site-url", "register-url", "description-url", "position", "status",
                                "hidden", "site", "kind", "text", "link", "ttl", "url", "file", "role", "totp",
                                "disabled", "through"},
                               {"password"});
    if (!options.Parse(args))
        return Fail(options.Error());
    if (options.Positionals().size() != 1)
        return Fail("give exactly one command: site-set, site-remove, site-logo, sites, alert-publish, alert-clear, "
                    "alerts, message-post, users, player-disable, player-enable, clicks, outbox, outbox-sent, "
                    "operator-add, "
                    "operator-set, operator-remove, operators, audit");
    const std::string& command = options.Positionals()[0];
    // A missing option becomes an empty string, which is left to the action to reject.
    const auto value = [&](const char* name) { return options.Value(name).value_or(""); };
    if (command == "site-set")
        return SetSite(options);
    if (command == "site-remove")
        return Report(m_actions.RemoveSite(m_actor, value("id")));
    if (command == "site-logo")
        return SetLogo(options);
    if (command == "sites")
        return ListSites();
    if (command == "alert-publish")
        return Report(
            m_actions.PublishAlert(m_actor, value("site"), value("kind"), value("text"), value("link"), value("ttl")));
    if (command == "alert-clear")
        return Report(m_actions.ClearAlert(m_actor, value("site"), value("kind")));
    if (command == "alerts")
        return ListAlerts();
    if (command == "message-post")
        return Report(m_actions.PostMessage(m_actor, value("text"), value("url"), value("ttl")));
    if (command == "users")
        return ListUsers();
    // Both commands share one call; the flag is true only for player-disable.
    if (command == "player-disable" || command == "player-enable")
        return Report(m_actions.SetPlayerDisabled(m_actor, value("id"), command == "player-disable"));
    if (command == "clicks")
        return ListClicks();
    if (command == "outbox")
        return ListOutbox();
    if (command == "outbox-sent")
        return RemoveSent(options);
    if (command == "operator-add")
        return AddOperator(options);
    if (command == "operator-set")
        return SetOperator(options);
    if (command == "operator-remove")
        return RemoveOperator(options);
    if (command == "operators")
        return ListOperators();
    if (command == "audit")
        return ListAudit();
    return Fail("unknown command " + command);
}

// Every failure returns exit code 2 after one line on the error stream.
int AdminCommands::Fail(const std::string& message)
{
    m_err << "admin: " << message << std::endl;
    return 2;
}

int AdminCommands::Report(const ActionResult& result)
{
    if (!result.done)
        return Fail(result.message);
    m_out << result.message << std::endl;
    return 0;
}

// Options that are not given stay nullopt in SiteChange. hidden is set only when --hidden is
// present, and any word other than yes or no stops before anything is saved.
int AdminCommands::SetSite(const CommandLineOptions& options)
{
    SiteChange change{options.Value("id").value_or(""), options.Value("name"),
                      options.Value("site-url"),        options.Value("register-url"),
                      options.Value("description-url"), options.Value("position"),
                      options.Value("status"),          {}};
    if (options.Has("hidden")) {
        change.hidden = Switch(options.Value("hidden"), "yes", "no");
        if (!change.hidden)
            return Fail("--hidden takes yes or no");
    }
    return Report(m_actions.SaveSite(m_actor, change));
}

int AdminCommands::SetLogo(const CommandLineOptions& options)
{
    const std::string file = options.Value("file").value_or("");
    std::ifstream in(file, std::ios::binary);
    if (file.empty() || !in)
        return Fail("--file must name a readable GIF file");
    // Reads the whole file as bytes; it is not checked here.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Report(m_actions.SetSiteLogo(m_actor, options.Value("id").value_or(""), bytes));
}

int AdminCommands::ListSites()
{
    m_out << "ID\tPosition\tStatus\tHidden\tName\tSiteURL\tRegisterURL\tDescriptionURL\n";
    for (const SiteRecord& site : m_storage.ListSites()) {
        m_out << site.id << '\t' << site.position << '\t' << site.status << '\t' << (site.hidden ? "yes" : "no") << '\t'
              << site.name << '\t' << site.siteUrl << '\t' << site.registerUrl << '\t' << site.descriptionUrl << '\n';
    }
    m_out.flush();
    return 0;
}

int AdminCommands::ListAlerts()
{
    m_out << "id\tsite\tkind\tminutes left\ttext\tlink\n";
    for (const AlertRecord& alert : m_storage.CurrentAlerts(m_now)) {
        // Minutes left are rounded up: 61 s gives 2, 60 s gives 1 and 1 s gives 1.
        m_out << alert.id << '\t' << alert.siteId << '\t' << AlertKindName(alert.kind) << '\t'
              << (alert.expiresAt - m_now + 59) / 60 << '\t' << alert.text << '\t' << alert.link << '\n';
    }
    m_out.flush();
    return 0;
}

int AdminCommands::ListUsers()
{
    m_out << "id\tusername\temail\tcreated\tdisabled\n";
    for (const UserRecord& user : m_storage.ListUsers()) {
        m_out << user.id << '\t' << user.userName << '\t' << user.email << '\t' << user.createdAt << '\t'
              << (user.disabledAt != 0 ? "yes" : "no") << '\n';
    }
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
    // The id must be a whole number of at least 1.
    const auto through = ParseInteger(options.Value("through").value_or(""), 1, INT64_MAX);
    if (!through)
        return Fail("--through takes the id of the last invitation sent");
    m_out << "removed " << m_storage.RemoveInvitations(*through) << " invitations" << std::endl;
    return 0;
}

// Takes the first line of stdin and drops a trailing CR from CRLF input. It needs 12 to
// MaxPasswordLength characters and no control characters. Fail's exit code is dropped here, so
// callers return 2 themselves.
std::optional<std::string> AdminCommands::ReadPassword()
{
    std::string password;
    std::getline(m_in, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.size() < MinOperatorPasswordLength || password.size() > MaxPasswordLength ||
        HasControlCharacters(password)) {
        Fail("the password (first line of stdin) takes " + std::to_string(MinOperatorPasswordLength) + " to " +
             std::to_string(MaxPasswordLength) + " characters");
        return std::nullopt;
    }
    return password;
}

int AdminCommands::AddOperator(const CommandLineOptions& options)
{
    const std::string name = options.Value("name").value_or("");
    const auto role = ParseOperatorRole(options.Value("role").value_or(""));
    // With no --totp given, one-time codes are off. --totp with any word other than on or off
    // gives nullopt and fails below.
    const auto totp = options.Has("totp") ? Switch(options.Value("totp"), "on", "off") : std::optional(false);
    if (!IsValidUserName(name))
        return Fail("--name takes 1 to 20 letters, digits or - [ ] \\ ` ^ { } |, not starting with a digit or -");
    if (!role)
        return Fail("--role takes publisher or administrator");
    if (!totp)
        return Fail("--totp takes on or off");
    const auto password = ReadPassword();
    if (!password)
        return 2;
    // A secret is made only when one-time codes are on; otherwise the field is empty.
    OperatorRecord record{0, name, m_hasher.Hash(*password), *role, *totp ? NewTotpSecret() : "", m_now, false};
    if (!m_storage.CreateOperator(record))
        return Fail("an operator named " + name + " exists already");
    m_actions.Record(m_actor, "operator added", name + " (" + OperatorRoleName(*role) + ")");
    m_out << "added operator " << name << " (" << OperatorRoleName(*role) << ")\n";
    // The provisioning URI is printed only here and when codes are switched on in SetOperator.
    if (*totp)
        m_out << "one-time codes: " << TotpProvisioningUri(name, record.totpSecret) << "\n";
    m_out.flush();
    return 0;
}

int AdminCommands::SetOperator(const CommandLineOptions& options)
{
    auto record = m_storage.FindOperator(options.Value("name").value_or(""));
    if (!record)
        return Fail("no operator " + options.Value("name").value_or(""));
    std::string detail;
    if (options.Has("role")) {
        const auto role = ParseOperatorRole(options.Value("role").value_or(""));
        if (!role)
            return Fail("--role takes publisher or administrator");
        record->role = *role;
        detail += std::string(", role ") + OperatorRoleName(*role);
    }
    // The --totp and --disabled words are checked before the password is read, so a bad flag fails
    // without reading stdin.
    std::optional<bool> totp;
    if (options.Has("totp") && !(totp = Switch(options.Value("totp"), "on", "off")))
        return Fail("--totp takes on or off");
    std::optional<bool> disabled;
    if (options.Has("disabled") && !(disabled = Switch(options.Value("disabled"), "yes", "no")))
        return Fail("--disabled takes yes or no");
    if (options.Has("password")) {
        const auto password = ReadPassword();
        if (!password)
            return 2;
        record->passwordHash = m_hasher.Hash(*password);
        detail += ", new password";
    }
    if (totp) {
        record->totpSecret = *totp ? NewTotpSecret() : "";
        detail += *totp ? ", new one-time code secret" : ", no one-time codes";
    }
    if (disabled) {
        record->disabled = *disabled;
        detail += *disabled ? ", disabled" : ", enabled";
    }
    // Each change appends ", ..." to detail, so an empty detail means no option asked for a
    // change. The substr(2) below drops the first ", ".
    if (detail.empty())
        return Fail("nothing to change: give --role, --password, --totp or --disabled");
    m_storage.SaveOperator(*record);
    // Whatever changed, the operator logs in again under it.
    m_storage.EndConsoleSessionsOf(record->id);
    m_actions.Record(m_actor, "operator changed", record->name + ": " + detail.substr(2));
    m_out << "updated operator " << record->name << "\n";
    // Comparing the optional with true is true only when --totp on was given, not when it was off
    // or absent.
    if (totp == true)
        m_out << "one-time codes: " << TotpProvisioningUri(record->name, record->totpSecret) << "\n";
    m_out.flush();
    return 0;
}

int AdminCommands::RemoveOperator(const CommandLineOptions& options)
{
    const auto record = m_storage.FindOperator(options.Value("name").value_or(""));
    // A missing operator and a failed removal give the same message.
    if (!record || !m_storage.RemoveOperator(record->id))
        return Fail("no operator " + options.Value("name").value_or(""));
    m_actions.Record(m_actor, "operator removed", record->name);
    m_out << "removed operator " << record->name << std::endl;
    return 0;
}

int AdminCommands::ListOperators()
{
    m_out << "name\trole\tone-time codes\tdisabled\tcreated\n";
    for (const OperatorRecord& record : m_storage.ListOperators()) {
        m_out << record.name << '\t' << OperatorRoleName(record.role) << '\t'
              << (record.totpSecret.empty() ? "no" : "yes") << '\t' << (record.disabled ? "yes" : "no") << '\t'
              << record.createdAt << '\n';
    }
    m_out.flush();
    return 0;
}

int AdminCommands::ListAudit()
{
    m_out << "time\toperator\taction\tdetail\tfrom\n";
    // Lists only the 200 records that RecentAudit returns.
    for (const AuditRecord& record : m_storage.RecentAudit(200)) {
        m_out << record.at << '\t' << record.operatorName << '\t' << record.action << '\t' << record.detail << '\t'
              << record.address << '\n';
    }
    m_out.flush();
    return 0;
}
