/*
 * Turns each decoded request into a response according to its path. Handle wraps Route, which
 * sends each path to one handler and turns a busy password hasher into a 503 answer. Handlers
 * first check their parameters through Param and IntegerParam, then ask the attempt limiter, then
 * read or write storage, and finally build an XML, plain-text or HTML body. Throttled answers go
 * through ComeBackLater, which sets a retry time and a hold time. The alert list keeps one cached
 * answer under a mutex, and stored links that are bare paths are rewritten against the address the
 * client used.
 */
#include "server/ServerPages.h"

#include "markup/MarkupHtml.h"
#include "server/AlertKinds.h"
#include "server/AnswerText.h"
#include "server/ChatToken.h"
#include "server/DemoSitePages.h"
#include "server/InputRules.h"
#include "server/TimeText.h"
#include "server/XmlDocumentWriter.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {
// Upper bound handed to UsersStartingWith, so one letter's search returns at most this many users.
constexpr int MaxContactResults = 500;
// MessagesAfter returns at most this many messages past the given id.
constexpr int MaxMessagesPerAnswer = 50;
// Rows shown on the latest-alerts HTML page.
constexpr int AlertHistoryLength = 50;

// The value of name when it occurs exactly once and is at most maxLength bytes long.
std::optional<std::string> Param(const PageRequest& request, const char* name, size_t maxLength)
{
    // A count other than one rejects both a missing name and a repeated one, so un=a&un=b gives
    // nullopt just as no un at all does.
    if (request.params.count(name) != 1)
        return std::nullopt;
    const std::string& value = request.params.find(name)->second;
    // An over-long value is treated as absent, not truncated, so callers cannot tell it apart from
    // a missing one.
    if (value.size() > maxLength)
        return std::nullopt;
    return value;
}

// The value of name as an integer within [min, max], when it occurs exactly once.
std::optional<int64_t> IntegerParam(const PageRequest& request, const char* name, int64_t min, int64_t max)
{
    // Twenty bytes fit any int64 with its sign (19 digits plus '-'), so longer text is refused
    // before parsing.
    const auto text = Param(request, name, 20);
    if (!text)
        return std::nullopt;
    // ParseInteger applies the bounds: pos=9 against [1, 8] yields nullopt, and the caller answers
    // as if pos were missing.
    return ParseInteger(*text, min, max);
}

// Sets only status and body, so contentType keeps whatever PageResponse defaults to.
PageResponse Text(int status, std::string body)
{
    PageResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

PageResponse BadRequest(const std::string& reason)
{
    // Every refusal body starts with "fail: ", the prefix that callers of the XML pages test for.
    return Text(400, "fail: " + reason);
}

PageResponse NotFound()
{
    return Text(404, "fail: not found");
}

// Labels the writer's text as windows-1252 and leaves status at the PageResponse default.
PageResponse Xml(const XmlDocumentWriter& document)
{
    PageResponse response;
    response.contentType = "text/xml; charset=windows-1252";
    response.body = document.Text();
    return response;
}

// The account page's answers: the client looks for "fail", "bad username" and status="ok".
PageResponse Status(const std::string& status, const std::string& reason = {})
{
    // Attribute-style text, not XML: Status("fail", "no such user") gives status="fail" reason="no
    // such user", while Status("bad username") gives only status="bad username".
    std::string body = "status=\"" + status + "\"";
    if (!reason.empty())
        body += " reason=\"" + reason + "\"";
    return Text(200, body);
}

// An answer that asks the caller to come back later, held back for a while so that a caller who
// does not wait gains nothing by asking again at once.
PageResponse ComeBackLater(int status, std::string body, int64_t waitSeconds, std::string limit)
{
    PageResponse response = Text(status, std::move(body));
    // throttledBy names the limit that fired ("login", "clicks", ...); it is empty for the
    // full-outbox answer.
    response.throttledBy = std::move(limit);
    // The retry time is capped at one day, but the hold is capped at MaxHoldMilliseconds. A
    // 30-second wait gives retryAfterSeconds 30 and a 2000 ms hold, while a 1-second wait gives a
    // 1000 ms hold.
    response.retryAfterSeconds = static_cast<int>(std::min<int64_t>(waitSeconds, 24 * 3600));
    response.holdMilliseconds =
        static_cast<int>(std::min<int64_t>(waitSeconds * 1000, ServerPages::MaxHoldMilliseconds));
    return response;
}

PageResponse TooManyLogins(int64_t waitSeconds)
{
    return ComeBackLater(429, "fail: too many failed log-ins; try again in " + std::to_string(waitSeconds) + " seconds",
                         waitSeconds, "login");
}

PageResponse TooManyClicks(int64_t waitSeconds)
{
    return ComeBackLater(429, "fail: too many clicks; try again in " + std::to_string(waitSeconds) + " seconds",
                         waitSeconds, "clicks");
}

// Remaining lifetime in whole minutes, rounded up.
int64_t MinutesLeft(int64_t expiresAt, int64_t now)
{
    // Adding 59 rounds up: 61 seconds left gives (61+59)/60 = 2, exactly 60 gives 1, and an expiry
    // at or before now gives 0 rather than a negative.
    return expiresAt <= now ? 0 : (expiresAt - now + 59) / 60;
}

bool IsPlainText(std::string_view text)
{
    return !HasControlCharacters(text);
}

std::string ContentTypeOf(const std::string& name)
{
    // The extension is lower-cased, so LOGO.GIF maps like logo.gif; an unknown or missing
    // extension falls to application/octet-stream.
    const std::string extension = AsciiLower(std::filesystem::path(name).extension().string());
    if (extension == ".gif")
        return "image/gif";
    if (extension == ".html" || extension == ".htm")
        return "text/html; charset=windows-1252";
    if (extension == ".inf" || extension == ".txt")
        return "text/plain; charset=windows-1252";
    return "application/octet-stream";
}
} // namespace

// m_limiter is built from m_settings.attempts and m_clock, so it relies on those members being
// declared, and so initialized, before it, as the header orders them.
ServerPages::ServerPages(Storage& storage, const PasswordHasher& hasher, ServiceSettings settings, Clock clock,
                         ServiceMetrics* metrics)
    : m_storage(storage), m_hasher(hasher), m_settings(std::move(settings)), m_clock(std::move(clock)),
      m_metrics(metrics), m_limiter(storage, m_settings.attempts, m_clock)
{}

PageResponse ServerPages::Handle(const PageRequest& request)
{
    // Only HashingBusy is caught here; any other exception from a handler propagates to Handle's
    // caller.
    try {
        return Route(request);
    } catch (const HashingBusy&) {
        // A busy hasher gets 503 with a one-second retry time and no hold.
        PageResponse busy = Text(503, "fail: busy, try again in a moment");
        busy.retryAfterSeconds = 1;
        return busy;
    }
}

PageResponse ServerPages::Route(const PageRequest& request)
{
    const std::string& path = request.path;
    // Exact paths are tested first, then folder prefixes; anything unmatched is answered 404.
    if (path == "/sys/dmt_login.jsp")
        return Login(request);
    if (path == "/sys/dmt_client.jsp")
        return Account(request);
    if (path == "/sys/dmt_sponsor.jsp")
        return Directory(request);
    if (path == "/sys/dmt_contact.jsp")
        return Contacts(request);
    if (path == "/sys/dmt_invite.jsp")
        return Invitation(request);
    if (path == "/sys/dmt_alert.jsp")
        return Alerts(request);
    if (path == "/sys/dmt_msg.jsp")
        return Messages(request);
    if (path == "/sys/dmt_track.jsp")
        return TrackClick(request);
    if (path == "/sys/dmt_msgtrack.jsp")
        return TrackMessage(request);
    if (path == "/sys/dmt_lastalerts.jsp")
        return AlertHistory(request);
    if (path == "/help")
        return DataFile("", "help.html");
    if (path == "/healthz")
        return Health();
    if (path == "/sys/Daubmate.INF")
        return DataFile("update", "Daubmate.INF");
    constexpr std::string_view LogoFolder = "/sys/logo/";
    constexpr std::string_view UpdateFolder = "/sys/update/";
    // The rest of the path after the prefix becomes the file name for DataFile, which screens it:
    // /sys/logo/7_logo.gif reads dataDir/logo/7_logo.gif.
    if (path.starts_with(LogoFolder))
        return DataFile("logo", path.substr(LogoFolder.size()));
    if (path.starts_with(UpdateFolder))
        return DataFile("update", path.substr(UpdateFolder.size()));
    // DemoSitePage returns nothing for a page it does not know, and that becomes 404.
    if (path.starts_with(DemoSitesFolder))
        return DemoSitePage(m_storage, path.substr(DemoSitesFolder.size()), m_clock()).value_or(NotFound());
    return NotFound();
}

PageResponse ServerPages::Login(const PageRequest& request)
{
    const auto userName = Param(request, "un", MaxUserNameLength);
    const auto password = Param(request, "pw", MaxPasswordLength);
    const auto version = Param(request, "v", MaxClientNoteLength);
    const auto mac = Param(request, "mac", MaxClientNoteLength);

    std::optional<UserRecord> user;
    // Any missing, repeated or over-long parameter, or control characters in v or mac, skip the
    // password check entirely, and the request gets the refusal document.
    if (userName && password && version && mac && IsPlainText(*version) && IsPlainText(*mac)) {
        user = m_storage.FindUserByName(*userName);
        const std::string account = AsciiLower(*userName);
        // The limiter key is the lower-cased name, the user id when the name exists, and the
        // remote address. A nonzero wait refuses before the password is looked at.
        if (const int64_t wait = m_limiter.PasswordCheckWait(account, user ? std::optional(user->id) : std::nullopt,
                                                             request.remoteAddress))
            return TooManyLogins(wait);
        if (user && m_hasher.Verify(user->passwordHash, *password)) {
            m_limiter.PasswordCheckPassed(account, request.remoteAddress);
            // The holder proved the password, so this is no guess to count; the account just may not log in.
            if (user->disabledAt != 0)
                user.reset();
        } else {
            // An unknown name still costs one hash computation, so its refusal takes about as long
            // as a wrong password does.
            if (!user)
                m_hasher.VerifyDummy(*password);
            user.reset();
        }
    }

    XmlDocumentWriter document("login");
    if (!user) {
        // The refusal keeps every attribute, so readers that insist on them still find them.
        document.SetAttribute("id", "-1");
        document.SetAttribute("email", "");
        document.SetAttribute("IRCServer", "");
        document.SetAttribute("IRCPort", "");
        document.SetAttribute("IRCPassword", "");
        document.SetAttribute("sites", "0");
        return Xml(document);
    }

    // Reached only after a passed check on an enabled account. The log-in is recorded with v and
    // mac, and an outdated hash is replaced while the plain password is at hand.
    m_storage.RecordLogin(user->id, request.remoteAddress, *version, *mac, m_clock());
    if (m_hasher.NeedsRehash(user->passwordHash))
        m_storage.SetPasswordHash(user->id, m_hasher.Hash(*password));
    document.SetAttribute("id", std::to_string(user->id));
    document.SetAttribute("email", user->email);
    // The chat server is chosen from the settings by user id.
    const ChatServerAddress chat = m_settings.ChatServerFor(user->id);
    document.SetAttribute("IRCServer", chat.host);
    document.SetAttribute("IRCPort", chat.port);
    document.SetAttribute("IRCPassword", ChatPasswordFor(*user));
    document.SetAttribute("sites", std::to_string(m_storage.CountSites()));
    // Added only when true: readers that do not know it ignore it, and a plain chat needs nothing.
    if (m_settings.chatTls)
        document.SetAttribute("IRCTLS", "1");
    return Xml(document);
}

std::string ServerPages::ChatPasswordFor(const UserRecord& user) const
{
    // With no token key, every user gets the shared chat password. Otherwise a token is made from
    // the key, the user id, an expiry of now plus the configured lifetime, and the user's token
    // generation, and metrics counts it.
    if (m_settings.chatTokenKey.empty())
        return m_settings.chatPassword;
    if (m_metrics)
        m_metrics->ChatTokenIssued();
    return MakeChatToken(m_settings.chatTokenKey, user.id, m_clock() + m_settings.chatTokenLifetime,
                         user.chatTokenGeneration);
}

PageResponse ServerPages::Account(const PageRequest& request)
{
    // An ac longer than one byte is nullopt, which equals neither "N" nor "P" and gets the
    // unknown-action status.
    const auto action = Param(request, "ac", 1);
    if (action == "N")
        return CreateAccount(request);
    if (action == "P")
        return ChangePassword(request);
    return Status("fail", "unknown action");
}

std::optional<std::string> ServerPages::RefuseNewPassword(const std::optional<std::string>& password) const
{
    // A missing password and one breaking the general rule get the same rule text. The configured
    // minimum is checked second and counts bytes: with a minimum of 8, a 6-byte password gives
    // "passwords take at least 8 characters".
    if (!password || !IsAcceptablePassword(*password))
        return PasswordRuleText();
    if (password->size() < m_settings.minPasswordLength)
        return "passwords take at least " + std::to_string(m_settings.minPasswordLength) + " characters";
    return std::nullopt;
}

PageResponse ServerPages::CreateAccount(const PageRequest& request)
{
    const auto userName = Param(request, "p1", MaxUserNameLength);
    const auto password = Param(request, "p2", MaxPasswordLength);
    const auto email = Param(request, "p3", MaxEmailLength);
    // Checks run name, password, e-mail, taken name, then the address limit, so only the first
    // problem found is reported.
    if (!userName || !IsValidUserName(*userName))
        return Status("fail", "user names take 1 to 20 letters, digits or - [ ] \\ ` ^ { } | and do not start "
                              "with a digit or -");
    if (const auto reason = RefuseNewPassword(password))
        return Status("fail", *reason);
    if (!email || !IsValidEmail(*email))
        return Status("fail", "the e-mail address is not valid");
    // A taken name is answered before the limiter is consulted for this address.
    if (m_storage.FindUserByName(*userName))
        return Status("bad username");
    if (const int64_t wait = m_limiter.AccountCreationWait(request.remoteAddress))
        return ComeBackLater(429,
                             "status=\"fail\" reason=\"too many new accounts from this address; try again in " +
                                 std::to_string(wait) + " seconds\"",
                             wait, "new-accounts");
    const auto id = m_storage.CreateUser(*userName, *email, m_hasher.Hash(*password), m_clock());
    // A failed create is reported to the limiter as not created and answered just like a taken
    // name.
    if (!id) {
        m_limiter.AccountNotCreated(request.remoteAddress);
        return Status("bad username");
    }
    return Status("ok");
}

// The change carries the current password as its proof: the user id alone is public (the contact
// search shows it), and an address is shared by everyone behind it.
PageResponse ServerPages::ChangePassword(const PageRequest& request)
{
    const auto id = IntegerParam(request, "p1", 1, INT64_MAX);
    const auto password = Param(request, "p2", MaxPasswordLength);
    const auto current = Param(request, "p3", MaxPasswordLength);
    // The id and the new password are checked before the current password's presence, so a request
    // missing several of these reports the earliest check that fails.
    if (!id)
        return Status("fail", "the user id is not valid");
    if (const auto reason = RefuseNewPassword(password))
        return Status("fail", *reason);
    if (!current)
        return Status("fail", "the current password is needed");
    const auto user = m_storage.FindUserById(*id);
    if (!user)
        return Status("fail", "no such user");
    const std::string account = AsciiLower(user->userName);
    // Uses the same lower-cased account name, user id and address form of key as Login's check,
    // and a nonzero wait refuses before the hash is verified.
    if (const int64_t wait = m_limiter.PasswordCheckWait(account, user->id, request.remoteAddress))
        return ComeBackLater(429,
                             "status=\"fail\" reason=\"too many failed attempts; try again in " + std::to_string(wait) +
                                 " seconds\"",
                             wait, "password-change");
    if (!m_hasher.Verify(user->passwordHash, *current))
        return Status("fail", "the current password is not right");
    m_limiter.PasswordCheckPassed(account, request.remoteAddress);
    // Told only to whoever proved the password: the id alone is public.
    if (user->disabledAt != 0)
        return Status("fail", "the account is disabled");
    m_storage.ReplacePassword(user->id, m_hasher.Hash(*password));
    return Status("ok");
}

PageResponse ServerPages::Directory(const PageRequest& request)
{
    std::vector<SiteRecord> sites = m_storage.ListSites();
    // Hidden sites are dropped before size is set, so size counts only the sites listed.
    std::erase_if(sites, [](const SiteRecord& site) { return site.hidden; });
    const std::string logoBase = ServiceAddress(request) + "/sys/logo/";
    XmlDocumentWriter document("sponsors");
    document.SetAttribute("size", std::to_string(sites.size()));
    for (const SiteRecord& site : sites) {
        document.AddItem("sponsor", {{"ID", site.id},
                                     {"Name", site.name},
                                     {"SiteURL", UrlEncodeLink(PublicLink(site.siteUrl, request))},
                                     {"RegisterURL", UrlEncodeLink(PublicLink(site.registerUrl, request))},
                                     {"DescriptionURL", UrlEncodeLink(PublicLink(site.descriptionUrl, request))},
                                     {"Position", std::to_string(site.position)},
                                     {"ImageURL", logoBase + site.id + "_logo.gif"},
                                     {"Status", site.status}});
    }
    return Xml(document);
}

PageResponse ServerPages::Contacts(const PageRequest& request)
{
    const auto prefix = Param(request, "s", 1);
    // An absent or over-long s yields '\0', which fails the letter test like any non-letter.
    const char letter = prefix && prefix->size() == 1 ? (*prefix)[0] : '\0';
    if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')))
        return BadRequest("s must be one letter");
    const std::vector<UserRecord> users = m_storage.UsersStartingWith(std::string(1, letter), MaxContactResults);
    XmlDocumentWriter document("users");
    document.SetAttribute("size", std::to_string(users.size()));
    for (const UserRecord& user : users)
        document.AddItem("user", {{"username", user.userName}, {"id", std::to_string(user.id)}});
    return Xml(document);
}

PageResponse ServerPages::Invitation(const PageRequest& request)
{
    const auto email = Param(request, "email", MaxEmailLength);
    const auto id = IntegerParam(request, "uid", 1, INT64_MAX);
    const auto toName = Param(request, "to", MaxNameLength);
    const auto fromName = Param(request, "from", MaxNameLength);
    if (!email || !IsValidEmail(*email))
        return BadRequest("the e-mail address is not valid");
    // The uid must name an existing user, not just parse as an integer.
    if (!id || !m_storage.FindUserById(*id))
        return BadRequest("the user id is not valid");
    if (!toName || toName->empty() || !IsPlainText(*toName) || !fromName || fromName->empty() ||
        !IsPlainText(*fromName))
        return BadRequest("both names are needed, at most 100 characters each");
    if (const int64_t wait = m_limiter.InvitationWait(request.remoteAddress, *id))
        return ComeBackLater(429, "fail: too many invitations; try again in " + std::to_string(wait) + " seconds", wait,
                             "invitations");
    // Nothing here sends the mails: a mailer takes them from the outbox, which must not grow
    // without end when it falls behind or is not there.
    if (m_storage.CountInvitations() >= m_settings.maxOutbox)
        return ComeBackLater(503, "fail: too many invitations are waiting to be sent; try again later", 3600, "");
    // Only stored with the current time; the mail itself is left to whatever reads the outbox.
    m_storage.RecordInvitation({0, *id, *email, *toName, *fromName, m_clock()});
    return Text(200, "ok");
}

PageResponse ServerPages::Alerts(const PageRequest& request)
{
    const int64_t now = m_clock();
    // Read before building: a change made meanwhile makes the kept answer look stale, never fresh.
    const int64_t version = m_storage.DataVersion();
    // Links to this service's own pages name the address the client used.
    const std::string serviceAddress = ServiceAddress(request);
    {
        std::lock_guard lock(m_alertsMutex);
        // The kept answer is reused only for the same second, data version and service address.
        // Requests arriving under different hosts each build their own answer and replace each
        // other's kept one.
        if (m_alerts.second == now && m_alerts.dataVersion == version && m_alerts.serviceAddress == serviceAddress)
            return m_alerts.response;
    }
    // Built outside the lock, so two requests in the same second may both build; the later store
    // wins.
    PageResponse response = BuildAlerts(now, serviceAddress);
    std::lock_guard lock(m_alertsMutex);
    m_alerts = {now, version, serviceAddress, response};
    return response;
}

PageResponse ServerPages::BuildAlerts(int64_t now, const std::string& serviceAddress)
{
    // One item per site: every kind's current text (empty when none) and the longest lifetime left.
    struct SiteAlerts
    {
        std::map<AlertKind, const AlertRecord*> byKind;
        int64_t expiresAt = 0;
    };
    // order records each site the first time CurrentAlerts lists it, while the map groups the
    // alerts; the document follows that first-seen order.
    const std::vector<AlertRecord> alerts = m_storage.CurrentAlerts(now);
    std::vector<std::string> order;
    std::map<std::string, SiteAlerts> sites;
    for (const AlertRecord& alert : alerts) {
        auto [entry, added] = sites.try_emplace(alert.siteId);
        if (added)
            order.push_back(alert.siteId);
        // A later alert of the same kind for a site replaces the earlier pointer. The pointers
        // stay valid because alerts is not changed after this loop.
        entry->second.byKind[alert.kind] = &alert;
        entry->second.expiresAt = std::max(entry->second.expiresAt, alert.expiresAt);
    }
    XmlDocumentWriter document("alerts");
    document.SetAttribute("size", std::to_string(order.size()));
    for (const std::string& siteId : order) {
        const SiteAlerts& site = sites[siteId];
        XmlDocumentWriter::Elements elements = {{"sponsor_id", siteId}};
        // Every kind appears for every site, with empty text and url when the site has none of
        // that kind, so each item carries the same set of elements.
        for (AlertKind kind : AllAlertKinds) {
            const auto found = site.byKind.find(kind);
            const AlertRecord* alert = found == site.byKind.end() ? nullptr : found->second;
            elements.emplace_back(AlertKindName(kind), alert ? alert->text : "");
            // The url element's name is the kind's name plus "url"; its link is made absolute
            // against the kept service address, then encoded.
            elements.emplace_back(AlertKindName(kind) + "url",
                                  alert ? UrlEncodeLink(PublicLink(alert->link, serviceAddress)) : "");
        }
        // ttl follows the site's latest-expiring alert, in minutes rounded up.
        elements.emplace_back("ttl", std::to_string(MinutesLeft(site.expiresAt, now)));
        document.AddItem("alert", elements);
    }
    return Xml(document);
}

PageResponse ServerPages::Messages(const PageRequest& request)
{
    // -1 is the lowest accepted lid; MessagesAfter gets it together with now and the cap.
    const auto after = IntegerParam(request, "lid", -1, INT64_MAX);
    if (!after)
        return BadRequest("lid must be -1 or a message id");
    if (!IntegerParam(request, "uid", -1, INT64_MAX))
        return BadRequest("uid must be a user id");
    const int64_t now = m_clock();
    const auto messages = m_storage.MessagesAfter(*after, now, MaxMessagesPerAnswer);
    XmlDocumentWriter document("messages");
    document.SetAttribute("size", std::to_string(messages.size()));
    for (const SystemMessageRecord& message : messages) {
        document.AddItem("message", {{"id", std::to_string(message.id)},
                                     {"msg", message.text},
                                     {"url", PublicLink(message.url, request)},
                                     {"ttl", std::to_string(MinutesLeft(message.expiresAt, now))}});
    }
    return Xml(document);
}

PageResponse ServerPages::TrackClick(const PageRequest& request)
{
    const auto siteId = Param(request, "site", 16);
    // Click positions are limited to 1 through 8; anything else is refused before storage is
    // touched.
    const auto pos = IntegerParam(request, "pos", 1, 8);
    if (!siteId || !IsValidSiteId(*siteId))
        return BadRequest("site must be a site ID");
    if (!pos)
        return BadRequest("pos must be 1 to 8");
    // Malformed input and unknown sites are answered before the click limiter is consulted.
    if (!m_storage.FindSite(*siteId))
        return NotFound();
    if (const int64_t wait = m_limiter.ClickWait(request.remoteAddress))
        return TooManyClicks(wait);
    m_storage.RecordSiteClick(*siteId, static_cast<int>(*pos), m_clock());
    return Text(200, "ok");
}

PageResponse ServerPages::TrackMessage(const PageRequest& request)
{
    const auto id = IntegerParam(request, "id", 1, INT64_MAX);
    if (!id)
        return BadRequest("id must be a message id");
    if (!m_storage.MessageExists(*id))
        return NotFound();
    // Uses the same ClickWait check on the remote address as site clicks.
    if (const int64_t wait = m_limiter.ClickWait(request.remoteAddress))
        return TooManyClicks(wait);
    m_storage.RecordMessageClick(*id, m_clock());
    return Text(200, "ok");
}

PageResponse ServerPages::AlertHistory(const PageRequest& request)
{
    std::map<std::string, std::string> siteNames;
    // Maps site id to name for the rows below; an alert whose site is not listed shows its id
    // HTML-escaped instead.
    for (const SiteRecord& site : m_storage.ListSites())
        siteNames[site.id] = site.name;
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>Daubmate - Latest Alerts</title>"
            "<style>body{font-family:Tahoma,sans-serif;font-size:10pt;color:#2C3A81}"
            "h1{font-size:14pt;color:purple}table{border-collapse:collapse;width:100%}"
            "td,th{border-bottom:1px solid #ccd;padding:4px;text-align:left;vertical-align:top}</style>"
            "</head><body><h1>Latest Alerts</h1>\n";
    const auto alerts = m_storage.RecentAlerts(AlertHistoryLength);
    if (alerts.empty()) {
        html << "<p>No alerts have been published yet.</p>\n";
    } else {
        html << "<table><tr><th>Published</th><th>Site</th><th>Kind</th><th>Alert</th></tr>\n";
        for (const AlertRecord& alert : alerts) {
            const auto name = siteNames.find(alert.siteId);
            // Names and texts are the popup's markup: what it knows renders, the rest shows as text.
            html << "<tr><td>" << FormatUtc(alert.createdAt) << "</td><td>"
                 << (name == siteNames.end() ? HtmlEscape(alert.siteId) : MarkupToHtml(name->second)) << "</td><td>";
            // The kind leads to the alert's page, as the popup's title does; only web addresses
            // become links.
            const std::string link = PublicLink(alert.link, request);
            if (link.starts_with("http://") || link.starts_with("https://"))
                html << "<a href=\"" << HtmlEscape(link) << "\">" << AlertKindCaption(alert.kind) << "</a>";
            else
                html << AlertKindCaption(alert.kind);
            html << "</td><td>" << MarkupToHtml(alert.text) << "</td></tr>\n";
        }
        html << "</table>\n";
    }
    html << "</body></html>\n";
    // The whole page is built in memory and answered as one HTML body.
    return HtmlResponse(html.str());
}

PageResponse ServerPages::DataFile(const std::string& folder, const std::string& name)
{
    // With no data directory nothing is served; IsSafeFileName screens the name before it is
    // joined to a path.
    if (m_settings.dataDir.empty() || !IsSafeFileName(name))
        return NotFound();
    std::filesystem::path file = std::filesystem::path(m_settings.dataDir);
    if (!folder.empty())
        file /= folder;
    file /= name;
    std::error_code error;
    // The error_code overload makes a missing file or unreadable directory give false instead of
    // throwing, so both become 404.
    if (!std::filesystem::is_regular_file(file, error))
        return NotFound();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return NotFound();
    PageResponse response;
    response.contentType = ContentTypeOf(name);
    // The whole file is read into memory as raw bytes.
    response.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return response;
}

PageResponse ServerPages::Health()
{
    try {
        // Only StorageError counts as the database not answering; any other exception propagates.
        m_storage.Ping();
    } catch (const StorageError&) {
        return Text(503, "fail: the database does not answer");
    }
    return Text(200, "ok");
}

std::string ServerPages::LinkHost(const PageRequest& request) const
{
    // A Host header that fails IsValidHostHeader is replaced by the bound address, so links never
    // echo that header.
    return IsValidHostHeader(request.host) ? request.host : m_settings.boundAddress;
}

std::string ServerPages::ServiceAddress(const PageRequest& request) const
{
    return "http://" + LinkHost(request);
}

std::string ServerPages::PublicLink(const std::string& link, const PageRequest& request) const
{
    return PublicLink(link, ServiceAddress(request));
}

std::string ServerPages::PublicLink(const std::string& link, const std::string& serviceAddress)
{
    // "/path" names a page of this service; "//host/path" would be another host.
    if (link.starts_with('/') && !link.starts_with("//"))
        return serviceAddress + link;
    return link;
}
