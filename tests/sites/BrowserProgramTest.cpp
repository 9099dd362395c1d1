// The browser window in its own program, as the client opens it: the program loads the page,
// the client hears of the opening once and can close the window, and the client itself never
// maps the browser engine or a GL driver.
#include "sites/BrowserProgramOpener.h"
#include "support/RawTcpServer.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {
bool EngineOrGlMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    const std::string all = text.str();
    return all.find("libQt6WebEngine") != std::string::npos || all.find("_dri.so") != std::string::npos ||
           all.find("libLLVM") != std::string::npos;
}
} // namespace

TEST(BrowserProgram, ShowsThePageInAProcessOfItsOwn)
{
    const std::string page = "<html><head><title>Alerts</title></head><body><h1>Last alerts</h1></body></html>";
    RawTcpServer server(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                             std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page));
    BrowserProgramOpener opener(DAUBMATE_BROWSER_PROGRAM);

    // Once the program has asked for the page, the window is closed as the client closes it
    // when it ends.
    bool mappedMeanwhile = false;
    const QDeadlineTimer deadline(60000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (server.Requests().empty() && !deadline.hasExpired())
            return;
        mappedMeanwhile = EngineOrGlMapped();
        opener.CloseWindow();
    });
    poll.start(50);
    int openings = 0;
    const BrowserOpenResult result = opener.Open(server.Url("/sys/dmt_lastalerts.jsp"), [&] { ++openings; });
    poll.stop();

    EXPECT_TRUE(result.opened) << result.reason;
    EXPECT_EQ(openings, 1);
    ASSERT_FALSE(server.Requests().empty()) << "no page asked for within a minute";
    EXPECT_EQ(server.Requests()[0].rfind("GET /sys/dmt_lastalerts.jsp HTTP/1.1\r\n", 0), 0u);
    EXPECT_FALSE(mappedMeanwhile);
    EXPECT_FALSE(EngineOrGlMapped());
}

// The client's own -platform goes to the window program: without it, the program finds no
// display here and cannot open.
TEST(BrowserProgram, OpensWhereTheClientWasToldToShowItsWindows)
{
    const std::string page = "<html><body>history</body></html>";
    RawTcpServer server(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                             std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    struct Row
    {
        std::vector<std::string> arguments;
        bool opens;
    };
    const Row rows[] = {{{}, false}, {{"-platform", "offscreen"}, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opens ? "with -platform" : "without");
        BrowserProgramOpener opener(DAUBMATE_BROWSER_PROGRAM, row.arguments);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] { opener.CloseWindow(); });
        const BrowserOpenResult result = opener.Open(server.Url("/sys/dmt_lastalerts.jsp"), [&] { poll.start(50); });
        EXPECT_EQ(result.opened, row.opens) << result.reason;
    }
    qputenv("QT_QPA_PLATFORM", platform);
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    if (!wayland.isEmpty())
        qputenv("WAYLAND_DISPLAY", wayland);
}
