// The alerts against the real service: its demo alerts and welcome message polled, shown and
// followed, new ones published while the client runs, the clicks counted at the service.
#include "AlertFixtures.h"
#include "alerts/AlertPoller.h"
#include "alerts/AlertPopup.h"
#include "alerts/PopupQueue.h"
#include "platform/ScriptedDialogs.h"
#include "service/ServicePages.h"
#include "service/TDaubmate.h"
#include "sites/SiteDirectory.h"
#include "support/MemorySettings.h"
#include "support/RecordingOpeners.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {
std::string TitleAnchor(const std::string& markup)
{
    const std::string left = "<P align=\"left\"><a href=\"";
    const size_t from = markup.find(left) + left.size();
    return markup.substr(from, markup.find('"', from) - from);
}
} // namespace

TEST(AlertsWithService, PolledShownFollowedAndTrackedAtTheService)
{
    ServerProcess server(DaubmateServerProgram());
    ASSERT_TRUE(server.Started()) << server.Error();
    const ServicePages pages(server.BaseUrl(), server.Host());

    MemorySettings settings;
    SiteDirectory directory(settings);
    ASSERT_TRUE(directory.ReadDirectory(pages.FetchSites()));
    TDaubmate session;
    session.UserId = "1";
    RecordingTray tray;
    PopupQueue queue(tray);
    AlertPoller poller({directory, pages, session, queue, {}});
    RecordingPopupView view;
    RecordingDesktop desktop;
    RecordingBrowser browser;
    const std::string folder = "/opt/daubmate";
    ScriptedDialogs dialogs;
    AlertPopup popup({queue, view, pages, desktop, browser, dialogs, folder, {}, {}});

    // The demo's current alerts and its welcome message, each once.
    poller.Poll();
    std::set<std::pair<std::string, std::string>> queued;
    for (const TPopUpMsg& m : queue.PopUpMsgs)
        queued.emplace(m.SiteID, m.Title);
    const std::set<std::pair<std::string, std::string>> demo = {
        {"101", "Jackpot"},  {"102", "Special Event"}, {"104", "Tournament"},    {"106", "Deposit"},
        {"108", "Hot News"}, {"109", "Jackpot"},       {"109", "Special Event"}, {"0", "System Message"},
    };
    EXPECT_EQ(queued, demo);
    EXPECT_EQ(queue.PopUpMsgs.size(), demo.size());
    EXPECT_EQ(queue.PopUpMsgs.back().Title, "System Message");
    EXPECT_EQ(poller.LastMessageId, 1);
    ASSERT_FALSE(tray.calls.empty());
    EXPECT_TRUE(tray.calls.back().start);

    // Shown one by one; the welcome message's link is followed and counted.
    popup.ShowNextPopup();
    while (!queue.PopUpMsgs.empty() && view.text.find("SYSTEM MESSAGE") == std::string::npos)
        popup.HTMLPopupAnchorClick("close");
    ASSERT_NE(view.text.find("SYSTEM MESSAGE"), std::string::npos);
    EXPECT_NE(view.text.find("file://" + folder + "/mess-attention.gif"), std::string::npos);
    popup.HTMLPopupAnchorClick(TitleAnchor(view.text));
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], "http://" + server.Host() + "/help");
    EXPECT_FALSE(tray.calls.back().start) << "nothing left: the animation stops";

    // Nothing new: nothing queued.
    poller.Poll();
    EXPECT_TRUE(queue.PopUpMsgs.empty());

    // A jackpot published while the client runs pops up once and its link is tracked.
    const std::string published =
        server.Admin({"alert-publish", "--site", "101", "--kind", "jackpot", "--text", "Jackpot now 9,999", "--link",
                      "http://sites.example/jp?a=1", "--ttl", "60"});
    poller.Poll();
    ASSERT_EQ(queue.PopUpMsgs.size(), 1u) << published;
    EXPECT_EQ(queue.PopUpMsgs[0].Text, "Jackpot now 9,999");
    EXPECT_EQ(queue.PopUpMsgs[0].URL, "http://sites.example/jp?a=1");
    EXPECT_EQ(queue.PopUpMsgs[0].TTL, 60);
    popup.ShowNextPopup();
    EXPECT_NE(view.text.find("file://" + folder + "/101_logo.gif"), std::string::npos);
    popup.HTMLPopupAnchorClick(TitleAnchor(view.text));
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(desktop.opened[1], "http://sites.example/jp?a=1&");

    const std::string clicks = server.Admin({"clicks"});
    EXPECT_NE(clicks.find("101\t3\t1"), std::string::npos) << clicks;
    EXPECT_NE(clicks.find("message 1\t0\t1"), std::string::npos) << clicks;

    // A message posted now comes with the next poll, after the one already seen.
    server.Admin({"message-post", "--text", "Maintenance tonight", "--ttl", "60"});
    poller.Poll();
    ASSERT_EQ(queue.PopUpMsgs.size(), 1u);
    EXPECT_EQ(queue.PopUpMsgs[0].Text, "Maintenance tonight");
    EXPECT_EQ(poller.LastMessageId, 2);
}
