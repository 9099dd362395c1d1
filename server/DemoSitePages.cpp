/*
 * Renders the demo bingo sites' pages as HTML. DemoSitePage splits the path into a site ID and a
 * page name and checks that the site is stored and points at its demo home. It then writes a
 * shared header with navigation, followed by one of three bodies: the site's current offers, a
 * disabled registration form, or a description. Offers come from the alerts current at now for
 * that site, so the home page changes as alerts are published and expire.
 */
#include "server/DemoSitePages.h"

#include "markup/MarkupHtml.h"
#include "server/AlertKinds.h"
#include "server/AnswerText.h"
#include "server/DirectorySection.h"
#include "server/InputRules.h"

#include <sstream>

namespace {

// A page name as it stands in a link: its blank written as %20.
std::string LinkPath(std::string_view page)
{
    // For example, "about us.html" becomes "about%20us.html"; every other character passes through
    // unchanged.
    std::string path;
    for (char c : page)
        path += c == ' ' ? std::string("%20") : std::string(1, c);
    return path;
}

void WriteOffers(std::ostringstream& html, Storage& storage, const SiteRecord& site, int64_t now)
{
    html << "<h2>Today's offers</h2>\n";
    std::ostringstream rows;
    // Only this site's alerts are kept from all current ones, and alert text is markup, converted
    // to HTML.
    for (const AlertRecord& alert : storage.CurrentAlerts(now)) {
        if (alert.siteId == site.id)
            rows << "<tr><td>" << AlertKindCaption(alert.kind) << "</td><td>" << MarkupToHtml(alert.text)
                 << "</td></tr>\n";
    }
    // With no matching alert the rows stay empty, and a notice replaces the table.
    if (rows.view().empty())
        html << "<p>No offers right now. Tick this site's alert boxes in Daubmate to hear of the next one first.</p>\n";
    else
        html << "<table>\n" << rows.str() << "</table>\n";
    // The register page name has no blank, so it needs no LinkPath.
    html << "<p><a href=\"" << DemoSiteHome(site.id) << DemoRegisterPage << "\">Join now</a></p>\n";
}

void WriteRegistration(std::ostringstream& html, const std::string& name)
{
    html << "<h2>Join " << name
         << "</h2>\n<form>"
            "<p><label>User name <input name=\"user\" disabled></label></p>"
            "<p><label>E-mail <input name=\"email\" disabled></label></p>"
            "<p><button type=\"button\" disabled>Register</button></p></form>\n"
            "<p>Registration is closed: this demo site takes no players.</p>\n";
}

void WriteDescription(std::ostringstream& html, const SiteRecord& site, const std::string& name)
{
    // The section comes from the position, so 5 gives Top UK; status "N" adds the
    // new-to-the-directory phrase.
    html << "<h2>About " << name << "</h2>\n<p>" << name << " is listed under <b>" << DirectorySection(site.position)
         << "</b> in Daubmate" << (site.status == "N" ? " and is new to the directory" : "")
         << ".</p>\n<p>Its special events, tournaments, jackpots, deposit promotions and hot news reach Daubmate's "
            "players within a minute of being published.</p>\n";
}

} // namespace

std::string DemoSiteHome(const std::string& siteId)
{
    return std::string(DemoSitesFolder) + siteId + "/";
}

std::optional<PageResponse> DemoSitePage(Storage& storage, std::string_view path, int64_t now)
{
    // For "101/register" the ID is "101" and the page is "register"; "101/" is the home page, and
    // a path with no slash gives no page.
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string siteId(path.substr(0, slash));
    const std::string_view page = path.substr(slash + 1);
    // Only the three known page names are served; any other name gives no page.
    if (!IsValidSiteId(siteId) || !(page.empty() || page == DemoRegisterPage || page == DemoDescriptionPage))
        return std::nullopt;
    const std::optional<SiteRecord> site = storage.FindSite(siteId);
    // A site whose stored address is not under its demo home gets no demo page.
    if (!site || !site->siteUrl.starts_with(DemoSiteHome(siteId)))
        return std::nullopt;

    const std::string home = DemoSiteHome(siteId);
    // The stored name is markup, so it is converted once and used in the header and the body.
    const std::string name = MarkupToHtml(site->name);
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>Demo bingo site</title>"
            "<style>body{font-family:Tahoma,sans-serif;font-size:10pt;color:#2C3A81;margin:0}"
            "header{background:linear-gradient(#fff,#ffd962);padding:12px 16px;display:flex;align-items:center}"
            "header img{width:70px;height:75px;margin-right:16px}h1{font-size:16pt;color:purple;margin:0 0 6px}"
            "nav a{margin-right:14px}main{padding:4px 16px}h2{font-size:12pt}table{border-collapse:collapse}"
            "td{padding:4px 10px 4px 0;border-bottom:1px solid #ccd;vertical-align:top}"
            ".demo{color:#777;font-size:8pt;padding:0 16px}</style></head>\n<body><header><img src=\"/sys/logo/"
         << siteId << "_logo.gif\" alt=\"\"><div><h1>" << name << "</h1><nav><a href=\"" << home
         << "\">Home</a><a href=\"" << home << DemoRegisterPage << "\">Register</a><a href=\"" << home
         << LinkPath(DemoDescriptionPage) << "\">About us</a></nav></div></header>\n<main>\n";
    if (page == DemoRegisterPage)
        WriteRegistration(html, name);
    else if (page == DemoDescriptionPage)
        WriteDescription(html, *site, name);
    else
        WriteOffers(html, storage, *site, now);
    html << "</main>\n<p class=\"demo\">A demo site of the Daubmate reference service: it stands in for a real bingo "
            "site and takes no players.</p>\n</body></html>\n";
    return HtmlResponse(html.str());
}
