// The metrics' text format, who may read them, and the log lines' escaping.
#include "server/ServiceMetrics.h"

#include "server/ServiceLog.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {
// Escaping rules checked here: in help text, a newline becomes \n and a backslash becomes \\;
// label values also turn " into \". Families are printed in the order they were registered.
// Histogram buckets are cumulative and a bound includes values equal to it: for 0.05, 0.1, 0.5 and
// 7, le 0.1 counts 2, le 1 counts 3, +Inf counts 4, and the sum is 7.65.
TEST(Metrics, TextFormatWithCumulativeBucketsAndEscapedLabels)
{
    MetricsRegistry registry;
    CounterFamily& counter = registry.Counter("x_total", "Things.\nCounted \\ here", {"page", "status"});
    HistogramFamily& histogram = registry.Histogram("x_seconds", "Times.", {"page"}, {0.1, 1});
    // A counter with no labels is printed as "y_total 0" even though nothing was ever added to it.
    registry.Counter("y_total", "Unlabelled.");
    // The callback is only called when Text runs, so the gauge shows the state at scrape time.
    registry.Gauge("z", "Read at scrape time.", {"state"}, [] {
        return std::vector<GaugeFamily::Sample>{{{"open"}, 3}};
    });
    counter.Add({"/a\"b\\c\nd", "200"});
    // Adds to the same label values go into one series: 1 plus 2 gives the 3 expected below.
    counter.Add({"/a\"b\\c\nd", "200"}, 2);
    histogram.Observe({"/p"}, 0.05);
    histogram.Observe({"/p"}, 0.1);
    histogram.Observe({"/p"}, 0.5);
    histogram.Observe({"/p"}, 7);

    EXPECT_EQ(registry.Text(), "# HELP x_total Things.\\nCounted \\\\ here\n"
                               "# TYPE x_total counter\n"
                               "x_total{page=\"/a\\\"b\\\\c\\nd\",status=\"200\"} 3\n"
                               "# HELP x_seconds Times.\n"
                               "# TYPE x_seconds histogram\n"
                               "x_seconds_bucket{page=\"/p\",le=\"0.1\"} 2\n"
                               "x_seconds_bucket{page=\"/p\",le=\"1\"} 3\n"
                               "x_seconds_bucket{page=\"/p\",le=\"+Inf\"} 4\n"
                               "x_seconds_sum{page=\"/p\"} 7.65\n"
                               "x_seconds_count{page=\"/p\"} 4\n"
                               "# HELP y_total Unlabelled.\n"
                               "# TYPE y_total counter\n"
                               "y_total 0\n"
                               "# HELP z Read at scrape time.\n"
                               "# TYPE z gauge\n"
                               "z{state=\"open\"} 3\n");
}

TEST(Metrics, PagesAreCountedUnderBoundedLabelsAndThrottlesByReason)
{
    // Known exact paths keep their own label, paths under a known prefix collapse to that prefix,
    // and every other path, including near matches and traversal attempts, becomes "other".
    const std::pair<const char*, const char*> labels[] = {
        {"/sys/dmt_alert.jsp", "/sys/dmt_alert.jsp"},
        {"/sys/logo/101_logo.gif", "/sys/logo/"},
        {"/demo/101/register", "/demo/"},
        {"/sys/dmt_alert.jsp.bak", "other"},
        {"/../../etc/passwd", "other"},
        {"/admin/alerts", "other"},
    };
    for (const auto& [path, label] : labels)
        EXPECT_EQ(ServicePageLabel(path), label) << path;

    ServiceMetrics metrics;
    // Both requests go into the duration histogram, hence the count of 2. Only the first one
    // passes a throttle reason.
    metrics.RequestServed("/sys/dmt_login.jsp", 429, 0.002, "login");
    metrics.RequestServed("/sys/dmt_login.jsp", 200, 0.2, "");
    // The test expects a single call with false to appear as one busy count.
    metrics.HashSlotWait(0.3, false);
    const std::string text = metrics.Text();
    for (const char* line : {"daubmate_http_requests_total{page=\"/sys/dmt_login.jsp\",status=\"429\"} 1",
                             "daubmate_http_throttled_total{reason=\"login\"} 1", "daubmate_password_hash_busy_total 1",
                             "daubmate_http_request_duration_seconds_count{page=\"/sys/dmt_login.jsp\"} 2"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(Metrics, OnlyListedPeersReadThemAndNeverThroughAFront)
{
    const ServiceMetrics metrics;
    const std::set<std::string> allowed = {"127.0.0.1", "10.0.0.5"};
    const std::set<std::string> fronts = {"10.0.0.5"};
    struct Case
    {
        const char* peer;
        const char* claimed; // what X-Forwarded-For made of the client
        int status;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", 200},
        {"127.0.0.2", "127.0.0.2", 404},
        {"127.0.0.2", "127.0.0.1", 404},
        {"10.0.0.5", "127.0.0.1", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer);
        // The claimed client is the fourth field of the request; the peer address is set
        // separately on the next line.
        PageRequest request{"/metrics", {}, "", c.claimed};
        request.peerAddress = c.peer;
        EXPECT_EQ(MetricsAnswer(metrics, request, allowed, fronts).status, c.status);
    }
}

// Each string is first escaped for the log, turning control bytes, bytes of 0x7F and above, and
// the backslash into \xHH, and then for JSON. So a backslash becomes \x5C and then \\x5C, while a
// quote becomes \".
TEST(ServiceLog, LinesCannotBeForgedAndJsonStaysValid)
{
    // Escaped for the log first (as the text log is), then for JSON.
    const std::pair<std::string, std::string> json[] = {
        {"plain /sys/page", "plain /sys/page"},
        {"a\"b\\c", "a\\\"b\\\\x5Cc"},
        {"line\nforged {\"level\":\"error\"}", "line\\\\x0Aforged {\\\"level\\\":\\\"error\\\"}"},
        {"\x1b[31mred\x7f", "\\\\x1B[31mred\\\\x7F"},
        {"\xA3"
         "5 \xE9",
         "\\\\xA35 \\\\xE9"},
    };
    for (const auto& [raw, escaped] : json)
        EXPECT_EQ(JsonEscape(raw), escaped) << raw;

    std::ostringstream text;
    // The text log line is made of client, method, path and status. The newline inside the path
    // becomes \x0A, so the fake second entry stays on the same line.
    ServiceLog(text, LogFormat::Text, true).Request({"id1", "GET", "/x\n127.0.0.1 GET /admin 200", 404, 0.001, "::1"});
    EXPECT_EQ(text.str(), "::1 GET /x\\x0A127.0.0.1 GET /admin 200 404\n");

    std::ostringstream lines;
    ServiceLog log(lines, LogFormat::Json, true);
    // A duration of 0.0015 seconds is written as duration_ms 1.500.
    log.Request({"0123abcd", "GET", "/sys/dmt_alert.jsp", 200, 0.0015, "192.0.2.1"});
    log.Request({"4567cdef", "GET", "/sys/dmt_login.jsp", 503, 0.25, "192.0.2.1"});
    log.Error("error serving /x: boom", "0123abcd");
    const std::string out = lines.str();
    EXPECT_NE(out.find(",\"level\":\"info\",\"request_id\":\"0123abcd\",\"method\":\"GET\",\"page\":\"/sys/"
                       "dmt_alert.jsp\",\"status\":200,\"duration_ms\":1.500,\"client\":\"192.0.2.1\"}\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(",\"level\":\"error\",\"request_id\":\"0123abcd\",\"message\":\"error serving /x: boom\"}\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(",\"level\":\"error\",\"request_id\":\"4567cdef\""), std::string::npos) << "a 5xx is an error";
    // Three lines are expected: the two requests and the error.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << "one line each";

    std::ostringstream quiet;
    // With the access log flag off, request lines are not written at all.
    ServiceLog(quiet, LogFormat::Json, false).Request({"id", "GET", "/", 200, 0, "::1"});
    EXPECT_EQ(quiet.str(), "") << "request lines only with the access log on";
}
} // namespace
