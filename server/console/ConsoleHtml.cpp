/*
 * Builds what every console page is made of: the page frame with its navigation, small form
 * pieces, and the HTTP answer that carries them. Page code composes a body from InputRow and
 * PostButton. OperatorPage wraps that body in ConsoleDocument for the logged-in operator, and
 * ConsoleAnswer attaches the console's headers. Every outside text passes through Html before it
 * enters a page, while the body handed to ConsoleDocument goes in as it stands.
 */
#include "server/console/ConsoleHtml.h"

#include "markup/MarkupHtml.h"
#include "markup/StripMarkup.h"
#include "server/OperatorRoles.h"

namespace {
struct Section
{
    const char* path;
    const char* caption;
    OperatorRole role; // the role that may open it, at least
};

// Navigation links appear in this order; a viewer who is not an administrator sees only the
// Publisher entries.
constexpr Section Sections[] = {
    {"/admin/alerts", "Alerts", OperatorRole::Publisher},
    {"/admin/messages", "System messages", OperatorRole::Publisher},
    {"/admin/sites", "Site directory", OperatorRole::Administrator},
    {"/admin/numbers", "Numbers", OperatorRole::Administrator},
    {"/admin/players", "Players", OperatorRole::Administrator},
    {"/admin/audit", "Audit log", OperatorRole::Administrator},
};
} // namespace

std::string Html(std::string_view text)
{
    return HtmlEscape(text);
}

std::string MarkupPlainText(const std::string& markup)
{
    std::string text = StripMarkup(markup);
    for (const auto& [entity, character] : {std::pair{"&amp;", "&"}, std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"},
                                            std::pair{"&quot;", "\""}, std::pair{"&nbsp;", " "}}) {
        const std::string_view name = entity;
        // Each entity is replaced everywhere, and the next search starts one past the replacement
        // so its output is not read again: "&amp;amp;" becomes "&amp;", not "&".
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
            text.replace(at, name.size(), character);
    }
    return text;
}

std::string ConsoleDocument(const ConsoleFrame& frame, const std::string& body)
{
    // The charset named here matches the one ConsoleAnswer sends in its header; the title is
    // escaped both times it appears.
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"windows-1252\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>" +
                       Html(frame.title) +
                       " - Daubmate console</title>"
                       "<link rel=\"stylesheet\" href=\"/admin/console.css\">"
                       "<script src=\"/admin/console.js\" defer></script></head><body>\n<header>"
                       "<span class=\"brand\">Daubmate console</span>";
    // No viewer, as on the log-in page, means no navigation, no name and no log-out button.
    if (frame.viewer != nullptr) {
        html += "<nav>";
        for (const Section& section : Sections) {
            if (frame.viewer->role != OperatorRole::Administrator && section.role == OperatorRole::Administrator)
                continue;
            // The active mark needs frame.active to equal the section path exactly.
            html += std::string("<a href=\"") + section.path + "\"" +
                    (frame.active == section.path ? " class=\"active\" aria-current=\"page\"" : "") + ">" +
                    section.caption + "</a>";
        }
        // Logging out is a posted form that carries the session's CSRF token, not a plain link.
        html += "</nav><span class=\"who\">" + Html(frame.viewer->name) + " (" + OperatorRoleName(frame.viewer->role) +
                ")</span>" + PostButton("/admin/logout", frame.csrf, {}, "Log out", "quiet");
    }
    html += "</header>\n<main>\n<h1>" + Html(frame.title) + "</h1>\n";
    // Notice and error each show when non-empty; OperatorPage passes at most one of them.
    if (!frame.notice.empty())
        html += "<p class=\"notice\" role=\"status\">" + Html(frame.notice) + "</p>\n";
    if (!frame.error.empty())
        html += "<p class=\"error\" role=\"alert\">" + Html(frame.error) + "</p>\n";
    // body is inserted unescaped, so callers must already have escaped any outside text in it.
    html += body + "</main>\n</body></html>\n";
    return html;
}

std::string CsrfField(const std::string& csrf)
{
    return "<input type=\"hidden\" name=\"csrf\" value=\"" + Html(csrf) + "\">";
}

std::string PostButton(const std::string& action, const std::string& csrf,
                       const std::vector<std::pair<std::string, std::string>>& fields, const std::string& label,
                       const std::string& buttonClass)
{
    std::string html = "<form class=\"inline\" method=\"post\" action=\"" + Html(action) + "\">" + CsrfField(csrf);
    for (const auto& [name, value] : fields)
        html += "<input type=\"hidden\" name=\"" + Html(name) + "\" value=\"" + Html(value) + "\">";
    // The class attribute appears only when buttonClass is non-empty.
    html += "<button type=\"submit\"" + (buttonClass.empty() ? std::string() : " class=\"" + buttonClass + "\"") + ">" +
            Html(label) + "</button></form>";
    return html;
}

std::string InputRow(const std::string& label, const std::string& name, const std::string& value,
                     const std::string& attributes)
{
    // name serves as both the name and the id; attributes go in as raw markup after the value,
    // with a space before them only when non-empty.
    return "<label>" + Html(label) + " <input name=\"" + Html(name) + "\" id=\"" + Html(name) + "\" value=\"" +
           Html(value) + "\"" + (attributes.empty() ? "" : " " + attributes) + "></label>\n";
}

PageResponse ConsoleAnswer(int status, std::string html)
{
    PageResponse response{status, "text/html; charset=windows-1252", std::move(html)};
    // no-store keeps operator pages out of caches. The policy admits script and style only from
    // the console's own origin, which is why the style sheet and script are served as files, and
    // connect-src 'self' is what lets the preview script fetch /admin/preview.
    response.headers = {
        {"Cache-Control", "no-store"},
        // Markup previews colour and size text through style attributes; nothing else is inline.
        {"Content-Security-Policy", "default-src 'none'; script-src 'self'; style-src 'self'; "
                                    "style-src-attr 'unsafe-inline'; img-src 'self'; connect-src 'self'; "
                                    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
        {"X-Frame-Options", "DENY"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "same-origin"},
    };
    return response;
}

PageResponse OperatorPage(const ConsoleCall& call, const std::string& title, const std::string& active,
                          const std::string& body, const std::string& notice, const std::string& error)
{
    // An error turns the status to 400 and drops the notice, so a refused form never shows a
    // success message beside its error.
    return ConsoleAnswer(error.empty() ? 200 : 400,
                         ConsoleDocument({title, active, &call.viewer, call.session.csrfToken,
                                          error.empty() ? notice : std::string(), error},
                                         body));
}

PageResponse SeeOther(const std::string& location)
{
    // The redirect still carries the console's headers, with Location appended after them.
    PageResponse response = ConsoleAnswer(303, "");
    response.headers.emplace_back("Location", location);
    return response;
}
