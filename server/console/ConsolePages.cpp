/*
 * Routes each request under /admin to the console's answer. The style sheet, script and log-in are
 * served to anyone; every other path needs a session cookie that resolves to an enabled operator,
 * a POST must carry that session's CSRF token, and a publisher may open only the alerts, messages
 * and preview paths. The request then goes to the publishing, directory, numbers, players and
 * audit handlers in that order, and the first that answers wins. Log-in pairs a random token in a
 * cookie with one in a hidden field, throttles failed tries by name and address, and checks the
 * password plus, where one is set up, a one-time code that can be claimed only once.
 */
#include "server/console/ConsolePages.h"

#include "server/InputRules.h"
#include "server/Totp.h"
#include "server/console/ConsoleAssets.h"
#include "server/console/ConsoleCall.h"
#include "server/console/ConsoleHtml.h"

#include <array>
#include <string_view>

namespace {
// The trailing slash keeps "/administrator" from counting as a console path.
constexpr std::string_view Prefix = "/admin/";

// The first value of a field of a POST form; empty when absent.
std::string FormValue(const PageRequest& request, const std::string& name)
{
    const auto found = request.form.find(name);
    return found == request.form.end() ? std::string() : found->second;
}

// Paths a publisher may open besides the log-in and log-out; everything else is an administrator's.
bool IsPublishersPath(const std::string& path)
{
    for (std::string_view part : {"/admin/alerts", "/admin/messages", "/admin/preview"}) {
        // A match is the path itself or that path followed by '/', so "/admin/alerts/publish"
        // passes and "/admin/alertsx" does not; starts_with without equality means path is longer
        // than part, so the index is in range.
        if (path == part || (path.starts_with(part) && path[part.size()] == '/'))
            return true;
    }
    return false;
}

PageResponse Asset(const char* contentType, std::string_view body)
{
    PageResponse response = ConsoleAnswer(200, std::string(body));
    // Only the content type changes; the console's headers, its content policy included, stay in
    // place.
    response.contentType = contentType;
    return response;
}

std::string LoginCookie(const std::string& value)
{
    // The token lives for an hour, and SameSite=Strict keeps it off requests that another site
    // starts.
    return std::string(ConsolePages::LoginCookieName) + "=" + value +
           "; Path=/; Max-Age=3600; Secure; HttpOnly; SameSite=Strict";
}
} // namespace

// Later members are built from m_settings and m_clock rather than the parameters, which have
// already been moved into those members.
ConsolePages::ConsolePages(Storage& storage, const PasswordHasher& hasher, ConsoleSettings settings, Clock clock,
                           ServiceMetrics* metrics)
    : m_storage(storage), m_hasher(hasher), m_settings(std::move(settings)), m_clock(std::move(clock)),
      m_limiter(storage, m_settings.attempts, m_clock, "console-"), m_sessions(storage, m_settings, m_clock),
      m_actions(storage, m_clock, m_settings.dataDir, metrics), m_publishing(storage, m_actions, m_clock),
      m_directory(storage, m_actions, m_settings.dataDir), m_numbers(storage, m_clock), m_players(storage, m_actions),
      m_audit(storage)
{}

PageResponse ConsolePages::Handle(const PageRequest& request)
{
    // A HashingBusy thrown anywhere during routing becomes a 503 with a Retry-After of one second
    // instead of an error.
    try {
        return Route(request);
    } catch (const HashingBusy&) {
        PageResponse busy = Refused(503, "Busy", "The console is busy. Try again in a moment.", nullptr, "");
        busy.retryAfterSeconds = 1;
        return busy;
    }
}

PageResponse ConsolePages::Route(const PageRequest& request)
{
    const std::string& path = request.path;
    // Assets and the log-in page are answered before the session check, so the log-in page can
    // load its style and script.
    if (path == "/admin/console.css")
        return Asset("text/css; charset=utf-8", ConsoleStyleSheet);
    if (path == "/admin/console.js")
        return Asset("text/javascript; charset=utf-8", ConsoleScript);
    if (path == "/admin/login")
        return request.method == "POST" ? LogIn(request) : LoginForm(request, "", "", 200);
    // Only "/admin" itself and paths under "/admin/" reach the console; anything else gets a 404
    // without navigation.
    if (path != "/admin" && !path.starts_with(Prefix))
        return Refused(404, "Not found", "There is no such page.", nullptr, "");

    // Everything else needs a session; without one the operator logs in first.
    const auto session = m_sessions.Find(request.cookie);
    const auto viewer = session ? m_storage.FindOperatorById(session->operatorId) : std::nullopt;
    // A session whose operator is gone or disabled is ended here, not merely refused.
    if (!session || !viewer || viewer->disabled) {
        if (session)
            m_sessions.End(request.cookie);
        // The preview script treats any non-ok status as a failure, whereas fetch would follow a
        // redirect and put the log-in page into the preview box, so preview gets a 401 instead.
        if (path == "/admin/preview")
            return Refused(401, "Logged out", "The session has ended; log in again.", nullptr, "");
        PageResponse answer = SeeOther("/admin/login");
        answer.headers.emplace_back("Set-Cookie", ConsoleSessions::ClearedCookie());
        return answer;
    }
    // This check runs before any page, log-out included: a POST whose csrf field differs from the
    // session's token is refused with 403.
    if (request.method == "POST" && !SameSecret(FormValue(request, "csrf"), session->csrfToken)) {
        return Refused(403, "Form refused",
                       "This form has expired or was not sent from this console's own page. Go back, reload the "
                       "page and send it again.",
                       &*viewer, session->csrfToken);
    }
    if (path == "/admin/logout")
        return request.method == "POST" ? LogOut(request, *session, *viewer) : SeeOther("/admin/alerts");
    // The landing page depends on the role: numbers for administrators, alerts for everyone else.
    if (path == "/admin" || path == "/admin/")
        return SeeOther(viewer->role == OperatorRole::Administrator ? "/admin/numbers" : "/admin/alerts");
    if (viewer->role != OperatorRole::Administrator && !IsPublishersPath(path)) {
        return Refused(403, "Not for publishers", "This page is for administrators; you are logged in as a publisher.",
                       &*viewer, session->csrfToken);
    }
    const ConsoleCall call{request, *viewer, *session};
    // Each handler returns nothing for paths it does not own. The first answer wins, so the order
    // matters only where two handlers would claim the same path.
    if (auto answer = m_publishing.Handle(call))
        return *answer;
    if (auto answer = m_directory.Handle(call))
        return *answer;
    if (auto answer = m_numbers.Handle(call))
        return *answer;
    if (auto answer = m_players.Handle(call))
        return *answer;
    if (auto answer = m_audit.Handle(call))
        return *answer;
    return Refused(404, "Not found", "There is no such page.", &*viewer, session->csrfToken);
}

PageResponse ConsolePages::LoginForm(const PageRequest& request, const std::string& name, const std::string& error,
                                     int status)
{
    // Only a plain showing (status 200) redirects an operator who is already logged in; a refused
    // log-in shows its form again.
    if (status == 200 && m_sessions.Find(request.cookie))
        return SeeOther("/admin/");
    // A fresh value in a cookie and in the form: a log-in sent from another site cannot know it.
    const std::string token = RandomToken();
    // The password field is never filled back in, so a refused try shows only the name.
    const std::string body =
        "<form method=\"post\" action=\"/admin/login\" class=\"stack login\" id=\"login-form\">"
        "<input type=\"hidden\" name=\"login\" value=\"" +
        token + "\">" +
        InputRow("Name", "name", name, "required maxlength=\"20\" autocomplete=\"username\" autofocus") +
        "<label>Password <input type=\"password\" name=\"password\" id=\"password\" required maxlength=\"128\" "
        "autocomplete=\"current-password\"></label>\n"
        "<label>One-time code (if you have one) <input name=\"code\" id=\"code\" inputmode=\"numeric\" "
        "maxlength=\"6\" autocomplete=\"one-time-code\"></label>\n<button type=\"submit\">Log in</button></form>\n";
    PageResponse answer = ConsoleAnswer(status, ConsoleDocument({"Log in", "", nullptr, "", "", error}, body));
    // Each showing sets a new token, so a form left open in an older tab fails the check in LogIn
    // with 403.
    answer.headers.emplace_back("Set-Cookie", LoginCookie(token));
    return answer;
}

PageResponse ConsolePages::LogIn(const PageRequest& request)
{
    const std::string name = FormValue(request, "name");
    const std::string password = FormValue(request, "password");
    const std::string code = FormValue(request, "code");
    // The double-submit check comes first, before the limiter or the hasher is touched.
    if (!SameSecret(FormValue(request, "login"), CookieValue(request.cookie, LoginCookieName)))
        return LoginForm(request, "", "The log-in form had expired. Please log in again.", 403);
    // An invalid name is not shown back, so a password typed into the name field does not reappear
    // on the page.
    const std::string shownName = IsValidUserName(name) ? name : "";
    if (shownName.empty() || password.empty() || password.size() > MaxPasswordLength)
        return LoginForm(request, shownName, "The name, password or code is not right.", 401);

    // The limiter keys on the lower-cased name, so "Ann" and "ann" share one count.
    const std::string account = AsciiLower(name);
    if (const int64_t wait = m_limiter.PasswordCheckWait(account, std::nullopt, request.remoteAddress)) {
        PageResponse answer = LoginForm(
            request, shownName, "Too many failed log-ins. Try again in " + std::to_string(wait) + " seconds.", 429);
        // Retry-After is capped at one day: a wait of 100000 seconds sends 86400, while the
        // message still names 100000.
        answer.retryAfterSeconds = static_cast<int>(std::min<int64_t>(wait, 24 * 3600));
        answer.throttledBy = "console-login";
        return answer;
    }
    auto viewer = m_storage.FindOperator(name);
    bool accepted = false;
    if (viewer) {
        // The password is verified before the disabled flag is read, so a disabled account costs a
        // full hash like any other.
        accepted = m_hasher.Verify(viewer->passwordHash, password) && !viewer->disabled;
        if (accepted && !viewer->totpSecret.empty()) {
            const auto secret = Base32Decode(viewer->totpSecret);
            // A secret that does not decode, or a code that matches no step, leaves step empty and
            // the log-in refused.
            const auto step = secret ? MatchTotp(*secret, code, m_clock()) : std::nullopt;
            // A code works once: a code seen over someone's shoulder is spent.
            accepted = step && m_storage.ClaimTotpStep(viewer->id, *step);
        }
    } else {
        // An unknown name still costs a hash, so the time taken does not tell known names from
        // unknown ones.
        m_hasher.VerifyDummy(password);
    }
    // The typed name is never used as the actor; a name that matches no operator is written as
    // "(unknown)".
    const OperatorActor actor{viewer ? viewer->name : "(unknown)", request.remoteAddress};
    // The wait above counted this try as failed; only a success takes it back.
    if (!accepted) {
        // Only a known name is written down: a password typed into the name field stays out of the log.
        m_actions.Record(actor, "log-in refused", viewer ? "" : "no such operator");
        return LoginForm(request, shownName, "The name, password or code is not right.", 401);
    }
    // Success takes back the failed try that the wait check counted for this name and address.
    m_limiter.PasswordCheckPassed(account, request.remoteAddress);
    const ConsoleSessions::Started started = m_sessions.Start(viewer->id, request.remoteAddress);
    m_actions.Record(actor, "logged in", "");
    // /admin/ then sends the operator on by role, and the used log-in token is cleared with
    // Max-Age=0.
    PageResponse answer = SeeOther("/admin/");
    // Whatever session value the browser held before is replaced by one made for this log-in.
    answer.headers.emplace_back("Set-Cookie", ConsoleSessions::SessionCookie(started.cookieValue));
    answer.headers.emplace_back("Set-Cookie", std::string(LoginCookieName) +
                                                  "=; Path=/; Max-Age=0; Secure; HttpOnly; SameSite=Strict");
    return answer;
}

PageResponse ConsolePages::LogOut(const PageRequest& request, const ConsoleSessionRecord& session,
                                  const OperatorRecord& viewer)
{
    // The session is ended in storage as well as in the browser's cookie.
    m_storage.EndConsoleSession(session.idHash);
    m_actions.Record({viewer.name, request.remoteAddress}, "logged out", "");
    PageResponse answer = SeeOther("/admin/login");
    answer.headers.emplace_back("Set-Cookie", ConsoleSessions::ClearedCookie());
    return answer;
}

PageResponse ConsolePages::Refused(int status, const std::string& title, const std::string& message,
                                   const OperatorRecord* viewer, const std::string& csrf)
{
    // The message goes in the error slot, shown with role=alert, and the body only links back to
    // the console.
    return ConsoleAnswer(status, ConsoleDocument({title, "", viewer, csrf, "", message},
                                                 "<p><a href=\"/admin/\">Back to the console</a></p>"));
}

std::string ConsolePageLabel(const std::string& path)
{
    // Any path outside this list maps to "/admin/other", so "/admin/alerts/123" gets that label
    // and there are never more than 26 labels, whatever paths are asked.
    static constexpr std::array<std::string_view, 25> Pages = {"/admin",
                                                               "/admin/",
                                                               "/admin/login",
                                                               "/admin/logout",
                                                               "/admin/console.css",
                                                               "/admin/console.js",
                                                               "/admin/preview",
                                                               "/admin/alerts",
                                                               "/admin/alerts/publish",
                                                               "/admin/alerts/clear",
                                                               "/admin/messages",
                                                               "/admin/messages/post",
                                                               "/admin/messages/end",
                                                               "/admin/sites",
                                                               "/admin/sites/edit",
                                                               "/admin/sites/save",
                                                               "/admin/sites/visibility",
                                                               "/admin/sites/order",
                                                               "/admin/sites/logo",
                                                               "/admin/numbers",
                                                               "/admin/players",
                                                               "/admin/players/view",
                                                               "/admin/players/disable",
                                                               "/admin/players/enable",
                                                               "/admin/audit"};
    for (std::string_view page : Pages) {
        if (path == page)
            return path;
    }
    return "/admin/other";
}
