// The browser window from its module: not mapped before the first Open, then a real page loaded
// from a loopback server with the progress bar reaching 100.
#include "sites/BrowserModuleOpener.h"
#include "support/RawTcpServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QProgressBar>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {
// Reads this process's memory map from the Linux /proc file and reports whether the browser engine
// core library is loaded, which shows when the module load happens.
bool EngineMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libQt6WebEngineCore") != std::string::npos;
}

// Returns the visible top-level widget named "TfrmBrowser" as a dialog, or nullptr when none is
// shown.
QDialog* OpenBrowserWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("TfrmBrowser") && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    }
    return nullptr;
}
} // namespace

TEST(BrowserModule, LoadsOnFirstOpenAndShowsThePageWithProgress)
{
    const std::string page = "<html><head><title>Alerts</title></head><body><h1>Last alerts</h1></body></html>";
    RawTcpServer server(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                             std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page));
    // No Open has run yet, so the engine must still be absent from the process.
    ASSERT_FALSE(EngineMapped());

    // Last values read by the poll. The -1 defaults show a value that was never read.
    struct Seen
    {
        QString title;
        QSize size;
        int progressHeight = 0;
        int minimum = -1;
        int value = -1;
        int maximum = -1;
        bool timedOut = false;
    } seen;
    // Once the minute passes, the poll closes the window and sets timedOut, so a stuck load fails
    // the test instead of hanging it.
    const QDeadlineTimer deadline(60000);
    QTimer poll;
    // The timer can fire only while Open processes events. The window is closed from here, so Open
    // is expected to return after that close.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QDialog* window = OpenBrowserWindow();
        if (!window)
            return;
        const auto* bar = window->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
        if (!bar)
            return;
        seen.title = window->windowTitle();
        seen.size = window->frameGeometry().size();
        seen.progressHeight = bar->height();
        seen.minimum = bar->minimum();
        seen.value = bar->value();
        seen.maximum = bar->maximum();
        seen.timedOut = deadline.hasExpired();
        // Closes at 100 of 100, or on timeout.
        if ((seen.value == 100 && seen.maximum == 100) || seen.timedOut)
            window->close();
    });
    poll.start(50);

    BrowserModuleOpener opener(DAUBMATE_BROWSER_MODULE);
    bool opening = false;
    const BrowserOpenResult result = opener.Open(server.Url("/sys/dmt_lastalerts.jsp"), [&] {
        opening = true;
        EXPECT_FALSE(OpenBrowserWindow()) << "told before the window shows";
    });
    poll.stop();
    EXPECT_TRUE(result.opened) << result.reason;
    EXPECT_TRUE(opening);

    EXPECT_TRUE(opener.Loaded());
    EXPECT_TRUE(EngineMapped());
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(seen.title, QStringLiteral("Daubmate Explorer"));
    // Outer frame size, decorations included, and the fixed bar height.
    EXPECT_EQ(seen.size, QSize(606, 563));
    EXPECT_EQ(seen.progressHeight, 16);
    EXPECT_EQ(seen.minimum, 0);
    EXPECT_EQ(seen.value, 100);
    EXPECT_EQ(seen.maximum, 100);
    ASSERT_FALSE(server.Requests().empty());
    // rfind with position 0 is a starts-with check on the first request.
    EXPECT_EQ(server.Requests()[0].rfind("GET /sys/dmt_lastalerts.jsp HTTP/1.1\r\n", 0), 0u);
}
