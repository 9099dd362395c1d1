/*
 * Serves the operator console's player pages: a GET search by id or name prefix, a GET view of one
 * player with its latest log-ins, and POST routes that disable or enable an account through
 * OperatorActions. Handle dispatches on method and path and returns nothing for paths it does not
 * own, so the caller can try other page sets. A successful change answers with a redirect to the
 * view page, so a reload does not resend the form. A refused change draws the view again with the
 * action's message as the error.
 */
#include "server/console/PlayerPages.h"

#include "server/InputRules.h"
#include "server/console/ConsoleHtml.h"

namespace {
// Cap on the names listed for a prefix search; an id search yields at most one row.
constexpr int SearchResults = 50;
// How many log-ins a player's page lists, passed to RecentLogins.
constexpr int LoginsShown = 20;

// A disabledAt of zero means active; any other value is read as the UTC time the account was
// disabled.
std::string State(const UserRecord& user)
{
    return user.disabledAt != 0 ? "disabled since " + FormatUtc(user.disabledAt) : "active";
}
} // namespace

PlayerPages::PlayerPages(Storage& storage, OperatorActions& actions) : m_storage(storage), m_actions(actions) {}

std::optional<PageResponse> PlayerPages::Handle(const ConsoleCall& call)
{
    const std::string& path = call.request.path;
    // Reads only serve pages; the routes that change state answer only to POST.
    if (!call.IsPost()) {
        if (path == "/admin/players")
            return Search(call);
        if (path == "/admin/players/view")
            return Player(call, call.Value("id"), {});
        return std::nullopt;
    }
    if (path == "/admin/players/disable" || path == "/admin/players/enable") {
        const std::string id = call.Value("id");
        // Both paths share one branch: the flag is true for ".../disable" and false for
        // ".../enable".
        const ActionResult result = m_actions.SetPlayerDisabled(call.Actor(), id, path.ends_with("disable"));
        // On refusal the view is drawn again with the message; Player itself answers 404 when the
        // id names no one.
        if (!result.done)
            return Player(call, id, result.message);
        return SeeOther("/admin/players/view?id=" + id);
    }
    return std::nullopt;
}

PageResponse PlayerPages::Search(const ConsoleCall& call)
{
    const std::string query = call.Value("q");
    std::string body = "<form method=\"get\" action=\"/admin/players\" class=\"row\" role=\"search\">"
                       "<label>Name starts with, or id <input name=\"q\" id=\"q\" maxlength=\"20\" value=\"" +
                       Html(query) + "\"></label> <button type=\"submit\">Find</button></form>\n";
    std::vector<UserRecord> users;
    // A query that parses as a positive integer is always taken as an id, never as a name, so a
    // player whose name is all digits is found only by id. Example: "42" looks up user 42; "ann"
    // falls through to a prefix search.
    if (const auto id = ParseInteger(query, 1, INT64_MAX)) {
        if (auto user = m_storage.FindUserById(*id))
            users.push_back(*user);
    } else if (!query.empty() && query.size() <= MaxUserNameLength && !HasControlCharacters(query)) {
        users = m_storage.UsersStartingWith(query, SearchResults);
    }
    // An empty query shows only the form, without a "no match" line.
    if (!query.empty()) {
        if (users.empty()) {
            body += "<p>No player matches.</p>";
        } else {
            body += "<table id=\"players\"><thead><tr><th>Id</th><th>Name</th><th>E-mail</th><th>Since</th>"
                    "<th>State</th></tr></thead><tbody>\n";
            for (const UserRecord& user : users) {
                body += "<tr><td>" + std::to_string(user.id) +
                        "</td><td><a href=\"/admin/players/view?id=" + std::to_string(user.id) + "\">" +
                        Html(user.userName) + "</a></td><td>" + Html(user.email) + "</td><td>" +
                        FormatUtc(user.createdAt) + "</td><td>" + State(user) + "</td></tr>\n";
            }
            body += "</tbody></table>";
        }
    }
    return OperatorPage(call, "Players", "/admin/players", body);
}

// id arrives raw from the query or form; a value that is not a positive integer is handled like an
// unknown id, with the 404 page.
PageResponse PlayerPages::Player(const ConsoleCall& call, const std::string& id, const std::string& error)
{
    const auto userId = ParseInteger(id, 1, INT64_MAX);
    const auto user = userId ? m_storage.FindUserById(*userId) : std::nullopt;
    if (!user)
        return ConsoleAnswer(404, ConsoleDocument({"No such player", "/admin/players", &call.viewer,
                                                   call.session.csrfToken, "", "There is no player " + id + "."},
                                                  "<p><a href=\"/admin/players\">Find a player</a></p>"));
    // disabled picks both the route the button posts to and its caption, so the page offers the
    // opposite of the current state.
    const bool disabled = user->disabledAt != 0;
    std::string body = "<table class=\"totals\" id=\"player\"><tbody><tr><th>Id</th><td>" + std::to_string(user->id) +
                       "</td></tr><tr><th>Name</th><td>" + Html(user->userName) + "</td></tr><tr><th>E-mail</th><td>" +
                       Html(user->email) + "</td></tr><tr><th>Since</th><td>" + FormatUtc(user->createdAt) +
                       "</td></tr><tr><th>State</th><td id=\"state\">" + State(*user) +
                       "</td></tr></tbody></table>\n<p>" +
                       PostButton(disabled ? "/admin/players/enable" : "/admin/players/disable", call.session.csrfToken,
                                  {{"id", std::to_string(user->id)}},
                                  disabled ? "Enable the account" : "Disable the account", disabled ? "" : "danger") +
                       "</p>\n<p class=\"hint\">A disabled player cannot log in, and a chat server that checks tokens "
                       "against the database refuses its chat token at the next check, also after the account is "
                       "enabled again.</p>\n<section><h2>Latest log-ins</h2>\n";
    const std::vector<LoginEvent> logins = m_storage.RecentLogins(user->id, LoginsShown);
    if (logins.empty()) {
        body += "<p>No log-in yet.</p>";
    } else {
        body += "<table id=\"logins\"><thead><tr><th>When</th><th>From</th></tr></thead><tbody>\n";
        for (const LoginEvent& login : logins)
            body += "<tr><td>" + FormatUtc(login.at) + "</td><td>" + Html(login.address) + "</td></tr>\n";
        body += "</tbody></table>";
    }
    body += "</section>\n";
    // error is empty on a plain view and holds the refused action's message after a failed POST.
    return OperatorPage(call, "Player " + user->userName, "/admin/players", body, {}, error);
}
