/*
 * Records the service's own counters, histograms and gauges in one MetricsRegistry, and maps
 * request paths onto a bounded set of page labels. The constructor registers the fixed families
 * once and keeps references to them. The event methods add to those families as requests,
 * connections and hash waits happen. The Watch methods register gauges backed by callbacks rather
 * than stored values. MetricsAnswer decides by the connection's peer address whether the caller
 * gets the rendered text.
 */
#include "server/ServiceMetrics.h"

#include "server/AlertKinds.h"
#include "server/Storage.h"

#include <array>
#include <string_view>

namespace {
// From a kept alert answer (tens of microseconds) to a log-in under load (a second).
const std::vector<double> LatencyBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                           0.1,    0.25,  0.5,    1,     2.5,  5,     10};
} // namespace

// The references are bound in declaration order from m_registry, so m_registry has to stay
// declared before them in the class. Each family is created here exactly once. The three
// histograms share LatencyBounds, so a 0.003 s wait falls between the 0.0025 and 0.005 bounds in
// any of them.
ServiceMetrics::ServiceMetrics()
    : m_requests(m_registry.Counter("daubmate_http_requests_total", "Requests answered, by page and status.",
                                    {"page", "status"})),
      m_durations(m_registry.Histogram("daubmate_http_request_duration_seconds",
                                       "Time from a request's arrival to its answer, by page.", {"page"},
                                       LatencyBounds)),
      m_refusedConnections(m_registry.Counter("daubmate_http_connections_refused_total",
                                              "Connections answered busy at once: every connection thread taken "
                                              "(server) or the address's share taken (address).",
                                              {"reason"})),
      m_hashWaits(m_registry.Histogram("daubmate_password_hash_slot_wait_seconds", "Wait for a password hashing slot.",
                                       {}, LatencyBounds)),
      m_hashBusy(m_registry.Counter("daubmate_password_hash_busy_total",
                                    "Requests answered 503 because no hashing slot came free in time.")),
      m_throttled(
          m_registry.Counter("daubmate_http_throttled_total", "Requests answered 429, by the limit met.", {"reason"})),
      m_chatTokens(m_registry.Counter("daubmate_chat_tokens_issued_total", "Chat tokens handed out at log-in.")),
      m_alertsPublished(m_registry.Counter("daubmate_alerts_published_total",
                                           "Alerts published through this instance's console, by kind.", {"kind"})),
      m_storageCalls(m_registry.Histogram("daubmate_db_call_duration_seconds",
                                          "Database calls, by call, with the wait for a connection.", {"call"},
                                          LatencyBounds))
{}

void ServiceMetrics::RequestServed(const std::string& page, int status, double seconds, const std::string& throttledBy)
{
    // Each answer counts once under its page and its status as decimal text, e.g. {"/help",
    // "200"}; the duration is observed whatever the status.
    m_requests.Add({page, std::to_string(status)});
    m_durations.Observe({page}, seconds);
    // Only 429 answers reach the throttle counter, and an empty throttledBy is labelled "other" so
    // every such sample still carries a reason.
    if (status == 429)
        m_throttled.Add({throttledBy.empty() ? "other" : throttledBy});
}

void ServiceMetrics::ConnectionRefused(const char* reason)
{
    // The label is taken as passed, so callers must keep reason to a small fixed set or the series
    // grow without bound.
    m_refusedConnections.Add({reason});
}

void ServiceMetrics::HashSlotWait(double seconds, bool gotSlot)
{
    // Every wait is observed, granted or not; a wait that ended without a slot is also counted
    // once as busy.
    m_hashWaits.Observe({}, seconds);
    if (!gotSlot)
        m_hashBusy.Add({});
}

void ServiceMetrics::ChatTokenIssued()
{
    m_chatTokens.Add({});
}

void ServiceMetrics::AlertPublished(AlertKind kind)
{
    // One series per kind, labelled with AlertKindName.
    m_alertsPublished.Add({AlertKindName(kind)});
}

void ServiceMetrics::WatchStorage(Storage& storage)
{
    // The lambda holds a reference to storage, so storage must outlive every later rendering of
    // the registry; each reading gives max, open and in-use as three samples of one family.
    m_registry.Gauge("daubmate_db_connections", "Database connections of this instance: at most, open, in use.",
                     {"state"}, [&storage]() -> std::vector<GaugeFamily::Sample> {
                         const StoragePoolUse use = storage.PoolUse();
                         return {{{"max"}, static_cast<double>(use.max)},
                                 {{"open"}, static_cast<double>(use.open)},
                                 {{"in_use"}, static_cast<double>(use.inUse)}};
                     });
}

void ServiceMetrics::WatchChatMembers(std::function<std::optional<int64_t>()> members)
{
    m_registry.Gauge("daubmate_chat_channel_members", "Members of the chat channel at the last count.", {},
                     [members = std::move(members)]() -> std::vector<GaugeFamily::Sample> {
                         const auto count = members();
                         // An unknown count yields no sample at all rather than a zero.
                         if (!count)
                             return {};
                         return {{{}, static_cast<double>(*count)}};
                     });
}

std::string ServicePageLabel(const std::string& path)
{
    // Exact paths that keep their own label; a path differing in any byte, e.g.
    // "/sys/dmt_login.jspx", does not match here.
    static constexpr std::array<std::string_view, 16> Pages = {"/sys/dmt_login.jsp",
                                                               "/sys/dmt_client.jsp",
                                                               "/sys/dmt_sponsor.jsp",
                                                               "/sys/dmt_contact.jsp",
                                                               "/sys/dmt_invite.jsp",
                                                               "/sys/dmt_alert.jsp",
                                                               "/sys/dmt_msg.jsp",
                                                               "/sys/dmt_track.jsp",
                                                               "/sys/dmt_msgtrack.jsp",
                                                               "/sys/dmt_lastalerts.jsp",
                                                               "/sys/Daubmate.INF",
                                                               "/help",
                                                               "/healthz",
                                                               "/metrics",
                                                               "/",
                                                               "/favicon.ico"};
    for (std::string_view page : Pages) {
        if (path == page)
            return path;
    }
    // Checked only after the exact pages: "/sys/logo/a.gif" gets the label "/sys/logo/", so all
    // files of a folder share one series.
    for (std::string_view folder : {"/sys/logo/", "/sys/update/", "/demo/"}) {
        if (path.starts_with(folder))
            return std::string(folder);
    }
    // Every other path collapses into this one label.
    return "other";
}

PageResponse MetricsAnswer(const ServiceMetrics& metrics, const PageRequest& request,
                           const std::set<std::string>& allowed, const std::set<std::string>& fronts)
{
    // A peer listed in fronts is refused even when it is also in allowed; the refusal looks the
    // same as an unknown page.
    if (!allowed.count(request.peerAddress) || fronts.count(request.peerAddress))
        return {404, "text/plain; charset=windows-1252", "fail: not found"};
    // Prometheus text exposition format 0.0.4, rendered from the registry on each request.
    return {200, "text/plain; version=0.0.4; charset=utf-8", metrics.Text()};
}
