/*
 * Serves the console's site directory. A GET shows the list, the edit form, or a stored logo. A
 * POST saves a site, hides or shows it, reorders the directory, or uploads a logo. Each change
 * goes through OperatorActions with the caller as actor. A success redirects with done and id in
 * the query, and DoneNotice turns these into a notice on the next GET. A refusal shows the list or
 * the form again with the message, and the form keeps what was sent.
 */
#include "server/console/DirectoryPages.h"

#include "markup/MarkupHtml.h"
#include "server/DirectorySection.h"
#include "server/InputRules.h"
#include "server/LogoFile.h"
#include "server/console/ConsoleHtml.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
// The name serves as both the field name and its id. A checked box posts name=1, and an unchecked
// one posts nothing.
std::string Checkbox(const std::string& label, const std::string& name, bool checked)
{
    return "<label class=\"check\"><input type=\"checkbox\" name=\"" + name + "\" id=\"" + name + "\" value=\"1\"" +
           (checked ? " checked" : "") + "> " + Html(label) + "</label>\n";
}

// An id that fails IsValidSiteId is blanked, so only a valid ID appears in the notice. A missing
// or unknown done gives an empty notice.
std::string DoneNotice(const ConsoleCall& call)
{
    std::string id = call.Value("id");
    if (!IsValidSiteId(id))
        id.clear();
    const std::string done = call.Value("done");
    if (done == "saved")
        return "Site " + id + " saved. The directory answer carries it now; clients read it at their next start.";
    if (done == "hidden")
        return "Site " + id + " hidden from the directory.";
    if (done == "shown")
        return "Site " + id + " shown in the directory.";
    if (done == "reordered")
        return "The new order is saved.";
    if (done == "logo")
        return "New logo for site " + id + " saved.";
    return {};
}
} // namespace

DirectoryPages::DirectoryPages(Storage& storage, OperatorActions& actions, std::string dataDir)
    : m_storage(storage), m_actions(actions), m_dataDir(std::move(dataDir))
{}

// Returns nothing for paths it does not serve, and the caller then tries other pages.
// /admin/sites/logo means the image for a GET and the upload for a POST.
std::optional<PageResponse> DirectoryPages::Handle(const ConsoleCall& call)
{
    const std::string& path = call.request.path;
    if (!call.IsPost()) {
        if (path == "/admin/sites")
            return List(call, {});
        if (path == "/admin/sites/edit")
            return Edit(call, call.Value("id"), {}, {});
        if (path == "/admin/sites/logo")
            return Logo(call);
        return std::nullopt;
    }
    const std::string id = call.Value("id");
    if (path == "/admin/sites/save") {
        const FormFields form = call.Fields();
        // A new site names its ID in the form; an edited one keeps its own.
        const std::string siteId = call.Has("original") ? call.Value("original") : id;
        // Only a new site is checked for a clash. Adding an ID that exists already shows the add
        // form again with what was typed, and nothing is overwritten.
        if (!call.Has("original") && IsValidSiteId(siteId) && m_storage.FindSite(siteId))
            return Edit(call, "", form, "a site with the ID " + siteId + " exists already");
        // A checked new box becomes status "N" and an unchecked one becomes an empty status.
        // Hidden is true when its box was sent. The position goes to SaveSite as text.
        const ActionResult result =
            m_actions.SaveSite(call.Actor(), {siteId, call.Value("name"), call.Value("site_url"),
                                              call.Value("register_url"), call.Value("description_url"),
                                              call.Value("position"), call.Has("new") ? "N" : "", call.Has("hidden")});
        if (!result.done)
            return Edit(call, call.Has("original") ? siteId : "", form, result.message);
        return SeeOther("/admin/sites?done=saved&id=" + siteId);
    }
    if (path == "/admin/sites/visibility") {
        // Only hidden=1 hides; any other value shows the site. Only id and hidden are set on the
        // change.
        const bool hide = call.Value("hidden") == "1";
        SiteChange change;
        change.id = id;
        change.hidden = hide;
        const ActionResult result = m_actions.SaveSite(call.Actor(), change);
        if (!result.done)
            return List(call, result.message);
        return SeeOther(std::string("/admin/sites?done=") + (hide ? "hidden" : "shown") + "&id=" + id);
    }
    if (path == "/admin/sites/order") {
        std::vector<std::pair<std::string, std::string>> positions;
        // Each field named position-<id> becomes a pair of ID and position. substr(9) drops the
        // nine characters of "position-", e.g. position-abc=3 gives ("abc", "3"). These fields
        // come from the inputs that List joins to order-form.
        for (const auto& [name, value] : call.request.form) {
            if (name.starts_with("position-"))
                positions.emplace_back(name.substr(9), value);
        }
        const ActionResult result = m_actions.ReorderSites(call.Actor(), positions);
        if (!result.done)
            return List(call, result.message);
        return SeeOther("/admin/sites?done=reordered");
    }
    if (path == "/admin/sites/logo") {
        // With no file under "logo", the refusal is made here and SetSiteLogo is not called. On
        // failure Edit shows the form again, or a 404 if id is no site.
        const auto file = call.request.files.find("logo");
        const ActionResult result = file == call.request.files.end()
                                        ? ActionResult{false, "choose a GIF file to upload", 0}
                                        : m_actions.SetSiteLogo(call.Actor(), id, file->second.content);
        if (!result.done)
            return Edit(call, id, {}, result.message);
        return SeeOther("/admin/sites/edit?done=logo&id=" + id);
    }
    return std::nullopt;
}

// The order form itself stays empty. Each row's position input joins it through the form
// attribute, so one Save order button posts every position. Each row's Hide/Show button is a
// separate form, since HTML does not allow forms inside forms.
PageResponse DirectoryPages::List(const ConsoleCall& call, const std::string& error)
{
    const std::string& csrf = call.session.csrfToken;
    std::string body = "<p><a class=\"button\" href=\"/admin/sites/edit\">Add a site</a></p>\n"
                       "<form method=\"post\" action=\"/admin/sites/order\" id=\"order-form\">" +
                       CsrfField(csrf) +
                       "</form>\n<p class=\"hint\">The directory lists its sections in this order: Daubmate Recommends "
                       "(positions 0 to 4 and 6 to 9), Top UK (5), Top 10 (10 to 98, by position), My Favorites (99). "
                       "Change positions and save the order.</p>\n"
                       "<table id=\"sites\"><thead><tr><th>Position</th><th>Section</th><th>ID</th><th>Name</th>"
                       "<th>Logo</th><th>State</th><th></th></tr></thead><tbody>\n";
    for (const SiteRecord& site : m_storage.ListSites()) {
        // A logo is shown only when a data folder is set and the site's file exists there;
        // otherwise the cell shows "-".
        const std::string logo =
            m_dataDir.empty() || !std::filesystem::exists(LogoPath(m_dataDir, site.id))
                ? "-"
                : "<img class=\"logo\" alt=\"\" src=\"/admin/sites/logo?id=" + Html(site.id) + "\">";
        // Each row's button posts the opposite of the current state: a hidden site posts hidden=0
        // under the label Show. The section comes from the position, and the name is shown as
        // markup with a NEW badge for status "N".
        body += "<tr" + std::string(site.hidden ? " class=\"hidden-site\"" : "") + " data-site=\"" + Html(site.id) +
                "\"><td><input form=\"order-form\" class=\"position\" type=\"number\" min=\"0\" max=\"99\" "
                "name=\"position-" +
                Html(site.id) + "\" value=\"" + std::to_string(site.position) + "\" aria-label=\"position of " +
                Html(site.id) + "\"></td><td>" + DirectorySection(site.position) + "</td><td>" + Html(site.id) +
                "</td><td>" + MarkupToHtml(site.name) +
                (site.status == "N" ? " <span class=\"badge\">NEW</span>" : "") + "</td><td>" + logo + "</td><td>" +
                (site.hidden ? "hidden" : "shown") + "</td><td><a href=\"/admin/sites/edit?id=" + Html(site.id) +
                "\">Edit</a> " +
                PostButton("/admin/sites/visibility", csrf, {{"id", site.id}, {"hidden", site.hidden ? "0" : "1"}},
                           site.hidden ? "Show" : "Hide") +
                "</td></tr>\n";
    }
    body += "</tbody></table>\n<p><button type=\"submit\" form=\"order-form\">Save order</button></p>\n";
    return OperatorPage(call, "Site directory", "/admin/sites", body, DoneNotice(call), error);
}

// An empty id gives the add form. An id that is invalid or unknown gives a 404. IsValidSiteId runs
// first, so FindSite only ever gets a valid ID.
PageResponse DirectoryPages::Edit(const ConsoleCall& call, const std::string& id, const FormFields& form,
                                  const std::string& error)
{
    const auto site = IsValidSiteId(id) ? m_storage.FindSite(id) : std::nullopt;
    if (!id.empty() && !site)
        return ConsoleAnswer(404, ConsoleDocument({"No such site", "/admin/sites", &call.viewer, call.session.csrfToken,
                                                   "", "There is no site " + id + "."},
                                                  "<p><a href=\"/admin/sites\">Back to the directory</a></p>"));
    // What the form shows: what was sent (after a refusal), else the stored site.
    auto value = [&](const std::string& name, const std::string& stored) {
        return form.empty() ? stored : FieldOr(form, name);
    };
    const std::string& csrf = call.session.csrfToken;
    std::string body =
        "<form method=\"post\" action=\"/admin/sites/save\" class=\"stack\" id=\"site-form\">" + CsrfField(csrf);
    // A stored site shows its ID as text and posts it back as original. A new site gets an ID
    // input whose pattern allows 1 to 16 lower-case letters or digits.
    if (site)
        body += "<input type=\"hidden\" name=\"original\" value=\"" + Html(site->id) + "\"><p>ID <strong>" +
                Html(site->id) + "</strong></p>\n";
    else
        body += InputRow("ID (1 to 16 lower-case letters or digits; it cannot change later)", "id", FieldOr(form, "id"),
                         "required maxlength=\"16\" pattern=\"[a-z0-9]{1,16}\"");
    const std::string name = value("name", site ? site->name : "");
    // A new site starts at position 1. After a refusal each box follows whether its field was
    // sent, because an unchecked box sends nothing. Otherwise the boxes follow the stored status
    // and hidden flag.
    body += "<label>Name (markup) <input name=\"name\" id=\"name\" required maxlength=\"100\" "
            "data-preview=\"name-preview\" "
            "value=\"" +
            Html(name) +
            "\"></label>\n<div class=\"preview-box\"><span class=\"preview-caption\">Preview</span>"
            "<div class=\"markup-preview\" id=\"name-preview\">" +
            MarkupToHtml(name) + "</div></div>\n" +
            InputRow("Site address (Goto)", "site_url", value("site_url", site ? site->siteUrl : ""),
                     "maxlength=\"1000\"") +
            InputRow("Register address", "register_url", value("register_url", site ? site->registerUrl : ""),
                     "maxlength=\"1000\"") +
            InputRow("Description address (Browse)", "description_url",
                     value("description_url", site ? site->descriptionUrl : ""), "maxlength=\"1000\"") +
            InputRow("Position", "position", value("position", site ? std::to_string(site->position) : "1"),
                     "type=\"number\" min=\"0\" max=\"99\" required") +
            Checkbox("Marked NEW", "new", form.empty() ? site && site->status == "N" : form.count("new") > 0) +
            Checkbox("Hidden from the directory", "hidden",
                     form.empty() ? site && site->hidden : form.count("hidden") > 0) +
            "<button type=\"submit\">Save</button> <a href=\"/admin/sites\">Cancel</a></form>\n";
    // The logo part appears only for a stored site, since an upload names an existing ID. Its form
    // is multipart so the browser sends the file.
    if (site) {
        body += "<section><h2>Logo</h2><p class=\"hint\">A GIF picture of at most 512 KiB; 210 by 225 pixels "
                "fills the alert popup.</p>";
        if (!m_dataDir.empty() && std::filesystem::exists(LogoPath(m_dataDir, site->id)))
            body += "<p><img class=\"logo-large\" alt=\"current logo\" src=\"/admin/sites/logo?id=" + Html(site->id) +
                    "\"></p>";
        body += "<form method=\"post\" action=\"/admin/sites/logo\" enctype=\"multipart/form-data\" id=\"logo-form\">" +
                CsrfField(csrf) + "<input type=\"hidden\" name=\"id\" value=\"" + Html(site->id) +
                "\"><label>GIF file <input type=\"file\" name=\"logo\" id=\"logo\" accept=\"image/gif\" required>"
                "</label> <button type=\"submit\">Upload</button></form></section>\n";
    }
    return OperatorPage(call, site ? "Edit site " + site->id : "Add a site", "/admin/sites", body, DoneNotice(call),
                        error);
}

// Sends the stored file as image/gif. An invalid ID, an empty data folder, or a file that cannot
// be opened gives a 404 with an empty body, and only a valid ID reaches LogoPath.
PageResponse DirectoryPages::Logo(const ConsoleCall& call)
{
    const std::string id = call.Value("id");
    if (!IsValidSiteId(id) || m_dataDir.empty())
        return ConsoleAnswer(404, "");
    std::ifstream in(LogoPath(m_dataDir, id), std::ios::binary);
    if (!in)
        return ConsoleAnswer(404, "");
    PageResponse response =
        ConsoleAnswer(200, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    response.contentType = "image/gif";
    return response;
}
