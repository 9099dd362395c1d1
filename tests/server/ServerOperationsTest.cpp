// The real daubmate-server as the people who run it see it: the console off unless turned on,
// and never on an open address without TLS; every answer's request id in the JSON log line of
// its request.
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <regex>
#include <set>
#include <sstream>

namespace {
// Three server processes start in turn: one with no console flags, one asking for the console on
// the wildcard address, and one with a console port of 0 on the default host.
TEST(ServerOperations, TheConsoleIsOffUnlessTurnedOnAndKeepsToLoopbackWithoutTls)
{
    ServerProcess plain(DaubmateServerProgram());
    ASSERT_TRUE(plain.Started()) << plain.Error();
    httplib::Client service("127.0.0.1", plain.Port());
    // A null result would mean the connection itself failed, so that is asserted before the status
    // is read; with no console port, every admin page and /metrics answers 404.
    for (const char* path : {"/admin/login", "/admin/", "/admin/console.js", "/metrics"}) {
        const auto answer = service.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
    }
    // The collected output must not mention the console at all when it was never turned on.
    EXPECT_EQ(plain.StopAndCollectOutput().find("console"), std::string::npos);

    ServerProcess open(DaubmateServerProgram(), {"--console-port", "0", "--console-host", "0.0.0.0"});
    EXPECT_FALSE(open.Started());
    EXPECT_NE(open.Error().find("the console takes passwords"), std::string::npos) << open.Error();

    // Without --console-host the start succeeds, and ConsolePort reports the port the system
    // chose, which therefore cannot be zero.
    ServerProcess on(DaubmateServerProgram(), {"--console-port", "0"});
    ASSERT_TRUE(on.Started()) << on.Error();
    ASSERT_NE(on.ConsolePort(), 0);
    const auto login = httplib::Client("127.0.0.1", on.ConsolePort()).Get("/admin/login");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);
    // The same login path on the service listener still gives 404.
    EXPECT_EQ(httplib::Client("127.0.0.1", on.Port()).Get("/admin/login")->status, 404) << "not on the service's port";
}

TEST(ServerOperations, EveryAnswerCarriesTheRequestIdOfItsJsonLogLine)
{
    // JSON access logging goes to the process output, which is read after the stop, so both
    // listeners' requests can be matched against log lines.
    ServerProcess server(DaubmateServerProgram(), {"--access-log", "--log-format", "json", "--console-port", "0"});
    ASSERT_TRUE(server.Started()) << server.Error();
    httplib::Client service("127.0.0.1", server.Port());
    httplib::Client console("127.0.0.1", server.ConsolePort());
    std::set<std::string> ids;
    // Each answer must exist and carry sixteen lowercase hex digits. Because they go into a set, a
    // repeated id shows up as a count below four.
    const auto take = [&](const httplib::Result& answer) {
        ASSERT_TRUE(answer);
        const std::string id = answer->get_header_value("X-Request-Id");
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}"))) << id;
        ids.insert(id);
    };
    take(service.Get("/sys/dmt_alert.jsp"));
    // The %0A is an encoded line feed in the path; it must not split the JSON line in two (see the
    // last check).
    take(service.Get("/nowhere%0Aforged"));
    take(console.Get("/admin/alerts"));
    take(console.Post("/admin/login", "x=1", "text/plain"));
    EXPECT_EQ(ids.size(), 4u) << "one id per request";

    const std::string output = server.StopAndCollectOutput();
    std::istringstream lines(output);
    std::string line;
    std::set<std::string> logged;
    // A line counts only if it has this full shape: UTC time with milliseconds, level info, the id
    // captured as group 1, method, page, a three-digit status, a duration with three decimals, and
    // the loopback client.
    const std::regex request(
        R"re(^\{"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","level":"info","request_id":"([0-9a-f]{16})","method":"(GET|POST)","page":"[^"]*","status":\d{3},"duration_ms":\d+\.\d{3},"client":"127\.0\.0\.1"\}$)re");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, request))
            logged.insert(match[1]);
    }
    // Comparing the sets both ways means no request goes unlogged and no log line carries an id
    // that was never answered.
    EXPECT_EQ(logged, ids) << output;
    // The C++ literal doubles the backslash twice, so the output must hold a JSON-escaped
    // backslash followed by x0A, next to the 404 status.
    EXPECT_NE(output.find("\"page\":\"/nowhere\\\\x0Aforged\",\"status\":404"), std::string::npos) << output;
}
} // namespace
