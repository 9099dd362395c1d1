/*
 * Answers a GET of /admin/audit with a table of the latest audit records from storage, each stored
 * text escaped, inside the operator page frame.
 */
#include "server/console/AuditPage.h"

#include "server/console/ConsoleHtml.h"

namespace {
constexpr int EntriesShown = 500;
}

std::optional<PageResponse> AuditPage::Handle(const ConsoleCall& call)
{
    // Any other path, or a POST to this one, yields no answer here.
    if (call.request.path != "/admin/audit" || call.IsPost())
        return std::nullopt;
    std::string body = "<p class=\"hint\">The latest " + std::to_string(EntriesShown) +
                       " actions, newest first. The admin commands on the service's machine are listed too.</p>\n"
                       "<table id=\"audit\"><thead><tr><th>When</th><th>Who</th><th>What</th><th>Detail</th>"
                       "<th>From</th></tr></thead><tbody>\n";
    // Rows appear in the order RecentAudit returns them; the hint above calls that order newest
    // first.
    for (const AuditRecord& record : m_storage.RecentAudit(EntriesShown)) {
        // Every stored text goes through Html; only the time, formatted by FormatUtc, goes in as
        // it is.
        body += "<tr><td>" + FormatUtc(record.at) + "</td><td>" + Html(record.operatorName) + "</td><td>" +
                Html(record.action) + "</td><td>" + Html(record.detail) + "</td><td>" + Html(record.address) +
                "</td></tr>\n";
    }
    body += "</tbody></table>\n";
    return OperatorPage(call, "Audit log", "/admin/audit", body);
}
