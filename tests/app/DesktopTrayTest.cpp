// The whole client on a desktop without a notification area, and with one that comes and goes:
// the real start-up against the real service, windows as the window manager sees them.
#include "DesktopTest.h"
#include "RealClient.h"
#include "app/SettingsStore.h"
#include "app/Tfrm_Main.h"
#include "app/TrayIcon.h"
#include "support/ServerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSystemTrayIcon>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
struct DesktopClient : ::testing::Test, RealClient
{
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "these desktops without a notification area are X11 ones (Xvfb, a window manager, a "
                        "tray host that comes and goes); Windows always has its taskbar's";
#endif
        ASSERT_TRUE(server.Started()) << server.Error();
    }

    std::unique_ptr<Tfrm_Main> Start()
    {
        EXPECT_TRUE(WriteStoredLogin(settings, "demo", "demo123"));
        return RealClient::Start(server.Host());
    }

    // Lets Qt and the window manager work until condition holds, for up to ms.
    static bool Eventually(const std::function<bool()>& condition, int ms = 15000)
    {
        const QDeadlineTimer deadline(ms);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(50);
        }
        return true;
    }

    // The window's state as the window manager keeps it: "Normal", "Iconic" (on the taskbar,
    // minimised) or "" (withdrawn: hidden, no taskbar entry).
    static std::string WindowState(QWidget& window)
    {
        const std::string text = Desktop().WindowProperty(window.winId(), "WM_STATE");
        const size_t at = text.find("window state: ");
        if (at == std::string::npos)
            return "";
        const size_t start = at + 14;
        const std::string state = text.substr(start, text.find('\n', start) - start);
        return state == "Withdrawn" ? "" : state;
    }

    static bool DemandsAttention(QWidget& window)
    {
        return Desktop().WindowProperty(window.winId(), "_NET_WM_STATE").find("_NET_WM_STATE_DEMANDS_ATTENTION") !=
               std::string::npos;
    }

    ServerProcess server{DaubmateServerProgram()};
};

TEST_F(DesktopClient, WithoutATrayTheWindowStaysOnTheTaskbarAndAlertsFlashIt)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    const std::unique_ptr<Tfrm_Main> window = Start();
    ASSERT_EQ(window->Tag(), 0) << testing::PrintToString(dialogs.Texts());
    EXPECT_TRUE(Eventually([&] { return WindowState(*window) == "Normal"; })) << "shown at the end of start-up";

    Desktop().CloseWindow(window->winId());
    EXPECT_TRUE(Eventually([&] { return WindowState(*window) == "Iconic"; }))
        << "minimised onto the taskbar, not hidden: " << WindowState(*window);

    // The first poll brings the service's system message: where the tray icon would blink, the
    // taskbar entry asks for attention (of a window the user has left: an active one needs none).
    ASSERT_TRUE(Eventually([&] { return !window->isActiveWindow(); }));
    window->GeneralTimerTimer();
    ASSERT_FALSE(window->Popups().IconImageList.empty()) << "no alert came";
    EXPECT_TRUE(Eventually([&] { return DemandsAttention(*window); }));
    EXPECT_EQ(WindowState(*window), "Iconic") << "the alert leaves the window where the user put it";
    window->CloseSession(false);
}

TEST_F(DesktopClient, ATrayThatComesOrGoesLaterIsFollowed)
{
    const std::unique_ptr<Tfrm_Main> window = Start();
    ASSERT_EQ(window->Tag(), 0) << testing::PrintToString(dialogs.Texts());
    ASSERT_TRUE(Eventually([&] { return WindowState(*window) == "Normal"; }));

    // A panel with a notification area starts: the icon docks into it, and closing the window
    // now puts it there.
    ASSERT_TRUE(Desktop().StartTrayHost());
    EXPECT_TRUE(Eventually([] { return QSystemTrayIcon::isSystemTrayAvailable() && TrayIcon::DrawnInDockedWindow(); }))
        << "the icon did not dock";
    Desktop().CloseWindow(window->winId());
    EXPECT_TRUE(Eventually([&] { return WindowState(*window).empty() && !window->isVisible(); }))
        << "not hidden into the tray: " << WindowState(*window);

    // The panel goes, with the window in it: the window comes back onto the taskbar.
    Desktop().StopTrayHost();
    EXPECT_TRUE(Eventually([&] { return WindowState(*window) == "Iconic"; }))
        << "out of reach: " << WindowState(*window);
    window->CloseSession(false);
}
} // namespace
