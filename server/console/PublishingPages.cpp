/*
 * Serves the console pages for publishing alerts and system messages, and the markup preview their
 * forms call while the text is typed. Handle routes GETs to the two list pages and POSTs to
 * OperatorActions, and answers /admin/preview before looking at the method. A successful POST
 * redirects back to its list with done and id in the address, which DoneNotice turns into the
 * notice line. A refused one draws the page again with the submitted fields and the error, so the
 * operator's input is kept. The clock given at construction sets the now that decides which
 * entries are live and how many minutes they have left.
 */
#include "server/console/PublishingPages.h"

#include "markup/MarkupHtml.h"
#include "server/AlertKinds.h"
#include "server/console/ConsoleHtml.h"

namespace {
// Rounds up to whole minutes and never goes below zero: 61 seconds left shows 2, 60 shows 1, an
// expired entry shows 0.
int64_t MinutesLeft(int64_t expiresAt, int64_t now)
{
    return expiresAt <= now ? 0 : (expiresAt - now + 59) / 60;
}

// The markup field with its live preview (console.js fills the preview from /admin/preview).
std::string MarkupField(const std::string& label, const std::string& name, const std::string& value)
{
    // The box and its preview take their ids from name, e.g. "text" and "text-preview", and
    // data-preview ties them together; the first preview is rendered here from value, so a form
    // shown again matches its text.
    return "<label>" + Html(label) + " <textarea name=\"" + name + "\" id=\"" + name +
           "\" rows=\"3\" maxlength=\"1000\" required data-preview=\"" + name + "-preview\">" + Html(value) +
           "</textarea></label>\n<div class=\"preview-box\"><span class=\"preview-caption\">Preview</span>"
           "<div class=\"markup-preview\" id=\"" +
           name + "-preview\" aria-live=\"polite\">" + MarkupToHtml(value) + "</div></div>\n";
}

// Empty for a missing or unknown done, which OperatorPage gets as no notice.
std::string DoneNotice(const ConsoleCall& call)
{
    const std::string done = call.Value("done");
    std::string id = call.Value("id");
    // The notice comes from the address: it names a number and nothing else.
    if (id.find_first_not_of("0123456789") != std::string::npos)
        id.clear();
    // Example: "?done=published&id=12" gives "Alert 12 published..."; an id of "12x" is cleared,
    // leaving no number in the sentence.
    if (done == "published")
        return "Alert " + id + " published. Clients show it at their next poll (within a minute).";
    if (done == "cleared")
        return "Alert cleared.";
    if (done == "posted")
        return "Message " + id + " posted.";
    if (done == "ended")
        return "Message ended.";
    return {};
}

} // namespace

PublishingPages::PublishingPages(Storage& storage, OperatorActions& actions, std::function<int64_t()> clock)
    : m_storage(storage), m_actions(actions), m_clock(std::move(clock))
{}

std::optional<PageResponse> PublishingPages::Handle(const ConsoleCall& call)
{
    const std::string& path = call.request.path;
    // Checked before the method split, so the preview answers both GET and POST.
    if (path == "/admin/preview")
        return Preview(call);
    if (!call.IsPost()) {
        if (path == "/admin/alerts")
            return Alerts(call, {}, {});
        if (path == "/admin/messages")
            return Messages(call, {}, {});
        return std::nullopt;
    }
    if (path == "/admin/alerts/publish") {
        // Every value goes on as a raw string; parsing and checking them, ttl included, is left to
        // OperatorActions, whose message is shown on refusal.
        const ActionResult result = m_actions.PublishAlert(call.Actor(), call.Value("site"), call.Value("kind"),
                                                           call.Value("text"), call.Value("link"), call.Value("ttl"));
        if (!result.done)
            return Alerts(call, call.Fields(), result.message);
        // The new alert's id travels in the redirect so DoneNotice can name it.
        return SeeOther("/admin/alerts?done=published&id=" + std::to_string(result.id));
    }
    if (path == "/admin/alerts/clear") {
        const ActionResult result = m_actions.ClearAlert(call.Actor(), call.Value("site"), call.Value("kind"));
        // Clear and end come from buttons in the tables, not from the form, so the form is shown
        // empty after their refusal.
        if (!result.done)
            return Alerts(call, {}, result.message);
        return SeeOther("/admin/alerts?done=cleared");
    }
    if (path == "/admin/messages/post") {
        const ActionResult result =
            m_actions.PostMessage(call.Actor(), call.Value("text"), call.Value("url"), call.Value("ttl"));
        if (!result.done)
            return Messages(call, call.Fields(), result.message);
        return SeeOther("/admin/messages?done=posted&id=" + std::to_string(result.id));
    }
    if (path == "/admin/messages/end") {
        const ActionResult result = m_actions.EndMessage(call.Actor(), call.Value("id"));
        if (!result.done)
            return Messages(call, {}, result.message);
        return SeeOther("/admin/messages?done=ended");
    }
    return std::nullopt;
}

PageResponse PublishingPages::Alerts(const ConsoleCall& call, const FormFields& form, const std::string& error)
{
    const int64_t now = m_clock();
    const std::vector<SiteRecord> sites = m_storage.ListSites();
    // names maps every site id to its name, hidden sites included, so a live alert of a hidden
    // site still shows its name; only the select leaves hidden sites out.
    std::map<std::string, std::string> names;
    std::string siteOptions;
    const std::string chosenSite = FieldOr(form, "site");
    for (const SiteRecord& site : sites) {
        names[site.id] = site.name;
        if (site.hidden)
            continue;
        // A site chosen in a submitted form stays selected when the form is shown again.
        siteOptions += "<option value=\"" + Html(site.id) + "\"" + (site.id == chosenSite ? " selected" : "") + ">" +
                       Html(site.id + " - " + MarkupPlainText(site.name)) + "</option>";
    }
    std::string kindOptions;
    // A fresh form preselects "jackpot"; the select has one option per entry of AllAlertKinds.
    const std::string chosenKind = FieldOr(form, "kind", "jackpot");
    for (AlertKind kind : AllAlertKinds) {
        const std::string name = AlertKindName(kind);
        kindOptions += "<option value=\"" + name + "\"" + (name == chosenKind ? " selected" : "") + ">" +
                       AlertKindCaption(kind) + "</option>";
    }
    // The ttl maximum of 527040 minutes is 366 days of 1440 minutes; the alert ttl starts at 60
    // minutes.
    std::string body = "<section><h2>Publish an alert</h2>\n"
                       "<p class=\"hint\">A new alert replaces the live one of the same site and kind.</p>\n"
                       "<form method=\"post\" action=\"/admin/alerts/publish\" class=\"stack\" id=\"publish-alert\">" +
                       CsrfField(call.session.csrfToken) + "<label>Site <select name=\"site\" id=\"site\" required>" +
                       siteOptions + "</select></label>\n<label>Kind <select name=\"kind\" id=\"kind\">" + kindOptions +
                       "</select></label>\n" + MarkupField("Text (markup)", "text", FieldOr(form, "text")) +
                       InputRow("Link", "link", FieldOr(form, "link"),
                                "type=\"text\" maxlength=\"1000\" "
                                "placeholder=\"https://... or /path on this service\"") +
                       InputRow("Time to live (minutes)", "ttl", FieldOr(form, "ttl", "60"),
                                "type=\"number\" min=\"1\" max=\"527040\" required") +
                       "<button type=\"submit\">Publish</button></form></section>\n";

    // Only alerts live at now are listed; each row's Clear button posts its site and kind, the
    // pair a new alert replaces.
    const std::vector<AlertRecord> alerts = m_storage.CurrentAlerts(now);
    body += "<section><h2>Live alerts</h2>\n";
    if (alerts.empty()) {
        body += "<p>No alert is live.</p>";
    } else {
        body += "<table id=\"live-alerts\"><thead><tr><th>Site</th><th>Kind</th><th>Text</th><th>Link</th>"
                "<th>Published</th><th>Minutes left</th><th></th></tr></thead><tbody>\n";
        for (const AlertRecord& alert : alerts) {
            const std::string kind = AlertKindName(alert.kind);
            // The site name goes through MarkupToHtml here, while the select shows it through
            // MarkupPlainText, because names hold markup.
            body += "<tr data-alert=\"" + std::to_string(alert.id) + "\"><td>" + Html(alert.siteId) + " " +
                    MarkupToHtml(names[alert.siteId]) + "</td><td>" + AlertKindCaption(alert.kind) +
                    "</td><td class=\"markup\">" + MarkupToHtml(alert.text) + "</td><td>" + Html(alert.link) +
                    "</td><td>" + FormatUtc(alert.createdAt) + "</td><td>" +
                    std::to_string(MinutesLeft(alert.expiresAt, now)) + "</td><td>" +
                    PostButton("/admin/alerts/clear", call.session.csrfToken, {{"site", alert.siteId}, {"kind", kind}},
                               "Clear") +
                    "</td></tr>\n";
        }
        body += "</tbody></table>";
    }
    body += "</section>\n";
    return OperatorPage(call, "Alerts", "/admin/alerts", body, DoneNotice(call), error);
}

PageResponse PublishingPages::Messages(const ConsoleCall& call, const FormFields& form, const std::string& error)
{
    const int64_t now = m_clock();
    // A message's ttl starts at 1440 minutes, one day, and its link field is named url, the name
    // PostMessage is given.
    std::string body =
        "<section><h2>Post a system message</h2>\n"
        "<p class=\"hint\">Every client shows it once; a message cannot be changed after it is posted.</p>\n"
        "<form method=\"post\" action=\"/admin/messages/post\" class=\"stack\" id=\"post-message\">" +
        CsrfField(call.session.csrfToken) + MarkupField("Text (markup)", "text", FieldOr(form, "text")) +
        InputRow("Link", "url", FieldOr(form, "url"), "type=\"text\" maxlength=\"1000\"") +
        InputRow("Time to live (minutes)", "ttl", FieldOr(form, "ttl", "1440"),
                 "type=\"number\" min=\"1\" max=\"527040\" required") +
        "<button type=\"submit\">Post</button></form></section>\n<section><h2>Live messages</h2>\n";
    // Only messages live at now are listed, each with an End button that posts its id.
    const std::vector<SystemMessageRecord> messages = m_storage.LiveMessages(now);
    if (messages.empty()) {
        body += "<p>No message is live.</p>";
    } else {
        body += "<table id=\"live-messages\"><thead><tr><th>Id</th><th>Text</th><th>Link</th><th>Posted</th>"
                "<th>Minutes left</th><th></th></tr></thead><tbody>\n";
        for (const SystemMessageRecord& message : messages) {
            body +=
                "<tr><td>" + std::to_string(message.id) + "</td><td class=\"markup\">" + MarkupToHtml(message.text) +
                "</td><td>" + Html(message.url) + "</td><td>" + FormatUtc(message.createdAt) + "</td><td>" +
                std::to_string(MinutesLeft(message.expiresAt, now)) + "</td><td>" +
                PostButton("/admin/messages/end", call.session.csrfToken, {{"id", std::to_string(message.id)}}, "End") +
                "</td></tr>\n";
        }
        body += "</tbody></table>";
    }
    body += "</section>\n";
    return OperatorPage(call, "System messages", "/admin/messages", body, DoneNotice(call), error);
}

PageResponse PublishingPages::Preview(const ConsoleCall& call)
{
    // Answers only the rendered fragment, with no console page around it, for the preview box to
    // take in.
    return ConsoleAnswer(200, MarkupToHtml(call.Value("text")));
}
