// The browser window itself, in this process: a real page loaded from a loopback server, the
// caption, the outer size and the progress bar reaching 100.
#include "sites/browser/TfrmBrowser.h"
#include "support/RawTcpServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <gtest/gtest.h>

// The form runs here in this process. The poll reads the bar every 50 ms and closes the form at
// 100 of 100 or after a minute, which ends exec.
TEST(BrowserWindow, ShowsThePageWithProgress)
{
    const std::string page = "<html><head><title>Alerts</title></head><body><h1>Last alerts</h1></body></html>";
    RawTcpServer server(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                             std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page));
    TfrmBrowser form;
    form.Navigate(QUrl(QString::fromStdString(server.Url("/sys/dmt_lastalerts.jsp"))));

    struct Seen
    {
        QSize size;
        int minimum = -1;
        int value = -1;
        int maximum = -1;
        bool timedOut = false;
    } seen;
    const QDeadlineTimer deadline(60000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        seen.size = form.frameGeometry().size();
        seen.minimum = form.ProgressBar->minimum();
        seen.value = form.ProgressBar->value();
        seen.maximum = form.ProgressBar->maximum();
        seen.timedOut = deadline.hasExpired();
        if ((seen.value == 100 && seen.maximum == 100) || seen.timedOut)
            form.close();
    });
    poll.start(50);
    // Blocks in the dialog's event loop until the poll closes the form.
    form.exec();

    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Daubmate Explorer"));
    // Frame size includes the window decorations.
    EXPECT_EQ(seen.size, QSize(606, 563));
    EXPECT_EQ(form.ProgressBar->height(), 16);
    EXPECT_EQ(seen.minimum, 0);
    EXPECT_EQ(seen.value, 100);
    EXPECT_EQ(seen.maximum, 100);
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests()[0].rfind("GET /sys/dmt_lastalerts.jsp HTTP/1.1\r\n", 0), 0u);
}

// The page takes every key it is given; Escape still closes the window, wherever the focus is.
TEST(BrowserWindow, EscapeClosesItWhileThePageHasTheFocus)
{
    // The autofocused input makes the page itself take keyboard input.
    const std::string page = "<html><body><input id=\"q\" autofocus></body></html>";
    RawTcpServer server(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                             std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page));
    TfrmBrowser form;
    form.Navigate(QUrl(QString::fromStdString(server.Url("/sys/dmt_lastalerts.jsp"))));
    // Stays null until Escape is sent, and also marks that it has been sent.
    QWidget* pressedIn = nullptr;
    bool timedOut = false;
    const QDeadlineTimer deadline(60000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        timedOut = deadline.hasExpired();
        if (timedOut) {
            form.close();
            return;
        }
        // Waits for a full load and sends Escape only once.
        if (form.ProgressBar->value() != 100 || pressedIn)
            return;
        // Where the keyboard goes once the page is in: the engine's own widget inside the view.
        form.WebBrowser->setFocus();
        // The focus may land on a child inside the view, so the key goes to whichever widget
        // actually holds it.
        pressedIn = QApplication::focusWidget();
        QTest::keyClick(pressedIn, Qt::Key_Escape);
    });
    poll.start(50);
    form.exec();

    EXPECT_FALSE(timedOut) << "Escape did not close the window";
    ASSERT_NE(pressedIn, nullptr);
    // The key went to the view or one of its descendants. timedOut being false shows that Escape
    // closed the window.
    EXPECT_TRUE(pressedIn == form.WebBrowser || form.WebBrowser->isAncestorOf(pressedIn));
}
