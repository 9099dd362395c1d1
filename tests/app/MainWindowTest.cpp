#include "MainWindowFixture.h"
#include "SecondStart.h"
#include "alerts/AlertTime.h"
#include "app/TrayIcon.h"
#include "markup/TMarkupTreeView.h"
#include "pictures/Pictures.h"
#include "platform/ShortcutFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QUuid>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
TEST_F(MainWindowFixture, FirstInstanceStartsHiddenWithVersion)
{
    window.FormCreate();
    EXPECT_TRUE(dialogs.Seen().empty());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Daubmate");
    EXPECT_EQ(window.Tag(), 0);
    EXPECT_NE(window.ClientVersion(), "0.0.0.0");
    EXPECT_TRUE(window.GeneralTimer().isActive()); // started by the end of start-up
    EXPECT_EQ(window.GeneralTimer().interval(), 60000);
}

// The tree's pictures are drawn after the start-up window has painted: by the end of start-up, or
// when the window is shown before that.
TEST_F(MainWindowFixture, TreePicturesAreThereOnceRunningOrShown)
{
    const auto pictures = [](const Tfrm_Main& w) {
        return w.findChild<TMarkupTreeView*>(QStringLiteral("TreeView"))->HTMLImages->Count();
    };
    startup = [&](Tfrm_Main& w) {
        EXPECT_EQ(pictures(w), 0) << "drawn before the start-up window";
        w.FinishStartup();
    };
    window.FormCreate();
    EXPECT_EQ(pictures(window), Pictures::IconBankCount);

    SingleInstance otherInstance(UniqueKey());
    Tfrm_Main other(Deps(otherInstance));
    startup = [&](Tfrm_Main& w) {
        w.ShowMainForm();
        EXPECT_EQ(pictures(w), Pictures::IconBankCount) << "shown during start-up";
    };
    other.FormCreate();
}

TEST_F(MainWindowFixture, MenuCaptionsInOrder)
{
    // The menus are built once start-up has shown its window.
    window.FormCreate();
    QStringList captions;
    for (QAction* top : window.menuBar()->actions()) {
        captions << top->text();
        for (QAction* item : top->menu()->actions())
            captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    EXPECT_EQ(captions.join(QLatin1Char('|')).toStdString(),
              "&File|Alert &History|&Password Change|Refer a &Friend|U&ser Change|-|&Reconnect|&Update|-|E&xit|"
              "&Options|&Contacts|Start with &Windows|&Stealth (tray icon)|&Help|&About|&Daubmate Help");
    EXPECT_TRUE(window.Stealthoffice1()->isChecked());
    EXPECT_FALSE(window.StartwithWindows()->isChecked());
}

TEST_F(MainWindowFixture, SecondInstanceShowsMessageAndEndsWhileFirstComesForward)
{
    const QString key = UniqueKey();
    SingleInstance first(key);
    ASSERT_FALSE(first.CheckSingleInstance());
    bool activated = false;
    QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { activated = true; });

    SingleInstance second(key);
    Tfrm_Main secondWindow(Deps(second));
    secondWindow.FormCreate();
    ASSERT_EQ(dialogs.Seen().size(), 1u);
    EXPECT_EQ(dialogs.Seen()[0].kind, ScriptedDialogs::Kind::Plain);
    EXPECT_EQ(dialogs.Seen()[0].text, "A version of Daubmate is already running.\rOnly one instance of Daubmate can be "
                                      "running at any one time.");
    EXPECT_EQ(terminations, 1);

#ifndef _WIN32 // both starts on this thread: a Windows pipe's writer would wait for a reader that
               // cannot run; SingleInstance's tests bring the first forward from another thread
    QElapsedTimer clock;
    clock.start();
    while (!activated && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(activated);
#endif
    EXPECT_FALSE(secondWindow.TrayIcon().IsVisible());
}

TEST_F(MainWindowFixture, ASecondStartDuringStartUpBringsTheWindowForwardOnlyAfterIt)
{
    const QString key = UniqueKey();
    SingleInstance first(key);
    bool asked = false;
    QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { asked = true; });
    startup = [&](Tfrm_Main& w) {
        SingleInstance second(key);
        EXPECT_TRUE(SecondStartFindsTheFirst(second));
        // The start-up window keeps the events flowing while it works.
        QElapsedTimer clock;
        clock.start();
        while (!asked && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(asked);
        EXPECT_FALSE(w.isVisible()) << "an empty main window behind the start-up window";
        w.FinishStartup();
    };
    Tfrm_Main firstWindow(Deps(first));
    firstWindow.FormCreate();
    EXPECT_TRUE(firstWindow.isVisible());

    // Once running, a request brings it forward at once.
    firstWindow.HideMainForm();
    emit first.ActivationRequested();
    EXPECT_TRUE(firstWindow.isVisible());
}

TEST_F(MainWindowFixture, AlertHistoryThatCannotOpenSaysWhy)
{
    window.FormCreate();
    browser.failure = "The window \"Daubmate Explorer\" cannot open.";
    window.findChild<QAction*>(QStringLiteral("AlertHistory"))->trigger();
    window.findChild<QAction*>(QStringLiteral("AlertHistoryPopUp"))->trigger();
    EXPECT_EQ(dialogs.Seen(),
              (std::vector<ScriptedDialogs::Shown>(2, {ScriptedDialogs::Kind::Error, browser.failure})));
}

TEST_F(MainWindowFixture, ExitAsksAndOnlyYesCloses)
{
    window.FormCreate();
    window.FinishStartup();
    window.ConfirmExit(); // no answer queued: No
    EXPECT_EQ(window.Tag(), 0);
    EXPECT_TRUE(window.GeneralTimer().isActive());
    EXPECT_EQ(terminations, 0);

    dialogs.QueueAnswer(true);
    window.findChild<QAction*>(QStringLiteral("ExitApp"))->trigger();
    EXPECT_EQ(window.Tag(), ShutdownMarker);
    EXPECT_FALSE(window.GeneralTimer().isActive());
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(dialogs.Texts(),
              (std::vector<std::string>{"Do you really want to exit?", "Do you really want to exit?"}));
}

TEST_F(MainWindowFixture, CloseButtonHidesOrMinimisesUntilShutdown)
{
    window.FormCreate();
    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible()); // stealth: to the tray
    EXPECT_EQ(window.Tag(), 0);

    window.Stealthoffice1()->setChecked(false);
    window.show();
    window.close();
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(window.MinimizeToTray());

    window.showNormal();
    window.WMQueryEndSession(); // desktop session ends: no question
    EXPECT_TRUE(dialogs.Seen().empty());
    EXPECT_EQ(window.Tag(), ShutdownMarker);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(terminations, 1);
    window.show();
    EXPECT_TRUE(window.close()); // allowed at once now
}

std::vector<std::string> g_logged;
void KeepLogged(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logged.push_back(text.toStdString());
}

// No notification area: the window stays reachable on the taskbar, says why once, and a tray
// that appears or goes later is followed.
TEST_F(MainWindowFixture, WithoutATrayTheWindowStaysOnTheTaskbar)
{
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepLogged);
    trayAvailable = false;
    window.FormCreate();
    EXPECT_TRUE(window.isVisible()) << "shown at the end of start-up";
    window.close();
    EXPECT_TRUE(window.isMinimized()) << "to the taskbar, not hidden: there is no way back from hidden";
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.MinimizeToTray()) << "the stealth option itself is left as it was";

    // A tray host starts: from now on the window closes into the tray.
    trayAvailable = true;
    window.TrayIcon().CheckAvailability();
    window.showNormal();
    window.close();
    EXPECT_FALSE(window.isVisible());

    // It goes away with the window in it: the window comes back to the taskbar.
    trayAvailable = false;
    window.TrayIcon().CheckAvailability();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    window.TrayIcon().CheckAvailability();
    qInstallMessageHandler(previous);
    EXPECT_EQ(std::count(g_logged.begin(), g_logged.end(), NoTrayNote), 1) << "said once";
}

TEST_F(MainWindowFixture, TrayActivationsAndShowHideAlternate)
{
    window.FormCreate();
    QAction* showHide = window.findChild<QAction*>(QStringLiteral("Show1"));
    ASSERT_NE(showHide, nullptr);
    ::TrayIcon& tray = window.TrayIcon();
    using Reason = QSystemTrayIcon::ActivationReason;

    // A host that reports double clicks (the XEmbed tray): a single click does nothing.
    tray.HostReportsDoubleClicks = [] { return true; };
    tray.HandleActivation(Reason::Trigger);
    EXPECT_FALSE(window.isVisible());
    tray.HandleActivation(Reason::DoubleClick);
    EXPECT_TRUE(window.isVisible());
    showHide->trigger();
    EXPECT_FALSE(window.isVisible());
    showHide->trigger();
    EXPECT_TRUE(window.isVisible());
    tray.HandleActivation(Reason::DoubleClick);
    EXPECT_FALSE(window.isVisible());

    // A StatusNotifierItem host reports one activation per click, never a double click.
    SingleInstance otherInstance(UniqueKey());
    Tfrm_Main other(Deps(otherInstance));
    other.FormCreate();
    other.TrayIcon().HostReportsDoubleClicks = [] { return false; };
    other.TrayIcon().HandleActivation(Reason::Trigger);
    EXPECT_TRUE(other.isVisible());
    other.TrayIcon().HandleActivation(Reason::Trigger);
    EXPECT_FALSE(other.isVisible());
    other.TrayIcon().HandleActivation(Reason::Context);
    other.TrayIcon().HandleActivation(Reason::MiddleClick);
    EXPECT_FALSE(other.isVisible()) << "the menu and the middle button show nothing";
    // Once a double click came, the host reports them after all: single clicks no longer toggle.
    other.TrayIcon().HandleActivation(Reason::DoubleClick);
    EXPECT_TRUE(other.isVisible());
    other.TrayIcon().HandleActivation(Reason::Trigger);
    EXPECT_TRUE(other.isVisible());
}

TEST_F(MainWindowFixture, StartWithDesktopCreatesDetectsAndRemovesTheAutostartEntry)
{
    window.FormCreate();
    const std::string entry = home.File("autostart") + "/Daubmate" + ShortcutExtension();
    EXPECT_FALSE(window.StartwithWindows()->isChecked());
    window.StartwithWindows()->trigger();
    EXPECT_TRUE(window.StartwithWindows()->isChecked());
    ASSERT_TRUE(std::filesystem::exists(entry));

    SingleInstance nextRunInstance(UniqueKey());
    Tfrm_Main nextRun(Deps(nextRunInstance));
    nextRun.FormCreate();
    EXPECT_TRUE(nextRun.StartwithWindows()->isChecked()); // mirrors the file at start

    window.StartwithWindows()->trigger();
    EXPECT_FALSE(window.StartwithWindows()->isChecked());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(dialogs.Seen().empty());
}

TEST_F(MainWindowFixture, AboutBoxAndHelp)
{
    window.FormCreate();
    window.findChild<QAction*>(QStringLiteral("About1"))->trigger();
    ASSERT_EQ(dialogs.Seen().size(), 1u);
    const std::string& text = dialogs.Seen()[0].text;
    EXPECT_EQ(dialogs.Seen()[0].kind, ScriptedDialogs::Kind::Information);
    // The copyright line under the version, as on the start-up window; the start time to the
    // second, as the popup shows times.
    const std::string copyright = ReadVersionInfo(BuiltProgram("daubmate")).LegalCopyright;
    ASSERT_FALSE(copyright.empty());
    const std::string started = PopupTimeText(ToDateTime(window.StartupTime()));
    EXPECT_EQ(std::count(started.begin(), started.end(), ':'), 2) << started;
    EXPECT_EQ(text, "Daubmate" + std::string(60, ' ') + "\r\rVersion " + window.ClientVersion() + "\r" + copyright +
                        "\r\rStartup time: " + started +
                        "\rUpdate counter: 0 (Interval: 60 sec)\rChat Server Status: Disconnected");

    window.findChild<QAction*>(QStringLiteral("DaubmateHelp"))->trigger();
    EXPECT_EQ(opener.opened, std::vector<std::string>{pages.HelpPageUrl()});
}
} // namespace
