/*
 * Renders GET /admin/numbers. It reads the period from the query, builds a NumbersReport for now,
 * and writes period tabs, a totals table, four bar charts with one set of slice labels, and tables
 * of clicks per alert and per site. Site names come from the stored sites and are shown as markup
 * beside each ID.
 */
#include "server/console/NumbersPage.h"

#include "markup/MarkupHtml.h"
#include "server/AlertKinds.h"
#include "server/console/BarChart.h"
#include "server/console/ConsoleHtml.h"
#include "server/console/NumbersReport.h"

#include <map>

namespace {
// The tab's query name, the tab caption, and the word for one slice used in the page text.
struct PeriodChoice
{
    NumbersPeriod period;
    const char* name;
    const char* caption;
    const char* slice;
};

// Handle indexes this by the period's enum value, so the entries must follow the enum's order.
constexpr PeriodChoice Periods[] = {
    {NumbersPeriod::Day, "day", "Last 24 hours", "hour"},
    {NumbersPeriod::Week, "week", "Last 7 days", "day"},
    {NumbersPeriod::Month, "month", "Last 30 days", "day"},
    {NumbersPeriod::Year, "year", "Last 52 weeks", "week"},
};

// A negative value, which Peak gives when no slice has a census, is shown as "-".
std::string Number(int64_t value)
{
    return value < 0 ? "-" : std::to_string(value);
}
} // namespace

NumbersPage::NumbersPage(Storage& storage, std::function<int64_t()> clock)
    : m_storage(storage), m_clock(std::move(clock))
{}

std::optional<PageResponse> NumbersPage::Handle(const ConsoleCall& call)
{
    // Other paths and every POST fall through to the caller.
    if (call.request.path != "/admin/numbers" || call.IsPost())
        return std::nullopt;
    // A missing or unknown period shows the last 24 hours.
    const NumbersPeriod period = ParseNumbersPeriod(call.Value("period")).value_or(NumbersPeriod::Day);
    const PeriodChoice& choice = Periods[static_cast<int>(period)];
    const NumbersReport report = BuildNumbersReport(m_storage, period, m_clock());

    std::string body = "<nav class=\"tabs\" aria-label=\"period\">";
    for (const PeriodChoice& other : Periods) {
        body += std::string("<a href=\"/admin/numbers?period=") + other.name + "\"" +
                (other.period == period ? " class=\"active\" aria-current=\"page\"" : "") + ">" + other.caption +
                "</a>";
    }
    body += "</nav>\n<p class=\"hint\">" + FormatUtc(report.slices.from) + " to " + FormatUtc(report.slices.to) +
            ", per " + choice.slice + ".</p>\n";

    // The click totals are summed from the per-site rows, split into alert clicks and directory
    // clicks.
    int64_t alertClicks = 0;
    int64_t directoryClicks = 0;
    for (const SiteClickCount& site : report.sites) {
        alertClicks += site.alertClicks;
        directoryClicks += site.directoryClicks;
    }
    body += "<table id=\"totals\" class=\"totals\"><tbody>"
            "<tr><th>Log-ins</th><td>" +
            Number(Total(report.logins)) + "</td></tr><tr><th>New accounts</th><td>" +
            Number(Total(report.newAccounts)) + "</td></tr><tr><th>Clicks on alerts</th><td>" + Number(alertClicks) +
            "</td></tr><tr><th>Clicks on directory links</th><td>" + Number(directoryClicks) +
            "</td></tr><tr><th>Clicks on system messages</th><td>" + Number(Total(report.messageClicks)) +
            "</td></tr><tr><th>Players on-line (chat), at most</th><td>" + Number(Peak(report.chatPeaks)) +
            "</td></tr></tbody></table>\n";

    std::vector<std::string> labels;
    // One label per slice start: for a week, seven labels a day apart, each one bucket after the
    // last.
    for (int i = 0; i < report.slices.count; ++i)
        labels.push_back(SliceLabel(period, report.slices.from + i * report.slices.bucket));
    const std::string per = std::string(" per ") + choice.slice;
    body += "<div class=\"charts\">" + BarChart("Log-ins" + per, report.logins, labels) +
            BarChart("New accounts" + per, report.newAccounts, labels) +
            BarChart("Clicks" + per, report.siteClicks, labels) +
            BarChart("Players on-line (chat), most" + per, report.chatPeaks, labels) + "</div>\n";

    // A clicked site that is no longer listed gets an empty name from operator[], and its ID still
    // shows.
    std::map<std::string, std::string> names;
    for (const SiteRecord& site : m_storage.ListSites())
        names[site.id] = site.name;
    body += "<section><h2>Clicks per alert</h2>\n";
    // An empty list gets a sentence instead of an empty table; the per-site section does the same.
    if (report.alerts.empty()) {
        body += "<p>No alert was clicked in this period.</p>";
    } else {
        body += "<table id=\"alert-clicks\"><thead><tr><th>Alert</th><th>Site</th><th>Kind</th><th>Text</th>"
                "<th>Published</th><th>Clicks</th></tr></thead><tbody>\n";
        for (const AlertClickCount& count : report.alerts) {
            body += "<tr><td>" + std::to_string(count.alert.id) + "</td><td>" + Html(count.alert.siteId) + " " +
                    MarkupToHtml(names[count.alert.siteId]) + "</td><td>" + AlertKindCaption(count.alert.kind) +
                    "</td><td class=\"markup\">" + MarkupToHtml(count.alert.text) + "</td><td>" +
                    FormatUtc(count.alert.createdAt) + "</td><td class=\"number\">" + std::to_string(count.clicks) +
                    "</td></tr>\n";
        }
        body += "</tbody></table>";
    }
    body += "</section>\n<section><h2>Clicks per site</h2>\n";
    if (report.sites.empty()) {
        body += "<p>No site was clicked in this period.</p>";
    } else {
        body += "<table id=\"site-clicks\"><thead><tr><th>Site</th><th>Directory links</th><th>Alerts</th>"
                "</tr></thead><tbody>\n";
        for (const SiteClickCount& site : report.sites) {
            body += "<tr data-site=\"" + Html(site.siteId) + "\"><td>" + Html(site.siteId) + " " +
                    MarkupToHtml(names[site.siteId]) + "</td><td class=\"number\">" +
                    std::to_string(site.directoryClicks) + "</td><td class=\"number\">" +
                    std::to_string(site.alertClicks) + "</td></tr>\n";
        }
        body += "</tbody></table>";
    }
    body += "</section>\n";
    return OperatorPage(call, "Numbers", "/admin/numbers", body);
}
