// The whole client against the real service: the start-up window runs its sequence, the main
// window reaches its running state and the tree shows the service's directory.
#include "RealClient.h"
#include "app/SettingsStore.h"
#include "app/Tfrm_Main.h"
#include "app/TrayIcon.h"
#include "markup/TMarkupTreeView.h"
#include "support/RawTcpServer.h"
#include "support/ServerProcess.h"

#include <QAction>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
struct RunningClient : ::testing::Test, RealClient
{
    ServerProcess server{DaubmateServerProgram()};

    static std::vector<std::string> TopLevelTexts(TMarkupTreeView& tree)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            texts.push_back(tree.topLevelItem(i)->text(0).toStdString());
        return texts;
    }
};

TEST_F(RunningClient, StoredLogInReachesTheSiteTree)
{
    ASSERT_TRUE(server.Started()) << server.Error();
    ASSERT_TRUE(WriteStoredLogin(settings, "demo", "demo123"));
    auto window = Start(server.Host());

    EXPECT_TRUE(dialogs.Seen().empty()) << dialogs.Seen()[0].text;
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(window->Tag(), 0);
    EXPECT_EQ(window->windowTitle().toStdString(), "Daubmate - demo");
    EXPECT_TRUE(window->GeneralTimer().isActive());
    EXPECT_FALSE(window->Directory().Sites.empty());
    const auto sections = TopLevelTexts(window->Tree());
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.front(), "Daubmate Recommends");
    // Logos of the non-favourites were fetched into the per-user folder.
    EXPECT_TRUE(std::filesystem::exists(home.File("mess-attention.gif")));

    // The contacts view and back, through the toolbar.
    window->findChild<QToolButton*>(QStringLiteral("tb_Contact"))->click();
    EXPECT_EQ(TopLevelTexts(window->Tree()), std::vector<std::string>{"Contacts"});
    window->findChild<QToolButton*>(QStringLiteral("tb_Sites"))->click();
    EXPECT_EQ(TopLevelTexts(window->Tree()), sections);

    // The first poll finds the demo alerts: the tray blinks and the first one slides in.
    window->GeneralTimer().stop();
    window->findChild<QAction*>(QStringLiteral("Update"))->trigger(); // not before the client runs
    EXPECT_EQ(window->UpdateCounter(), 0);
    window->GeneralTimer().start();
    window->findChild<QAction*>(QStringLiteral("Update"))->trigger();
    EXPECT_EQ(window->UpdateCounter(), 1);
    EXPECT_FALSE(window->Poller().Messages.empty());
    EXPECT_EQ(window->TrayIcon().Hint(), "You got an alert!");
    EXPECT_TRUE(window->TrayIcon().Cycling());
    EXPECT_TRUE(dialogs.Seen().empty());

    dialogs.QueueAnswer(true);
    window->ConfirmExit();
    EXPECT_EQ(window->Tag(), ShutdownMarker);
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(window->Popups().PopUpMsgs.empty()); // emptied at shutdown
}

TEST_F(RunningClient, ServiceDownEndsWithTheOffLineMessage)
{
    auto window = Start("127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
    ASSERT_FALSE(dialogs.Seen().empty());
    EXPECT_EQ(dialogs.Seen().back().text, "FATAL ERROR: Daubmate system pages are off line.\rPlease, try again later.");
    EXPECT_EQ(window->Tag(), ShutdownMarker);
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(window->GeneralTimer().isActive());
}
} // namespace
