// What the main window wires together, driven through the window itself: the tree's right
// press, the buddy alert from the chat, and the poll's timer around the popup.
#include "MainWindowFixture.h"
#include "app/TrayIcon.h"
#include "chat/TIrcClient.h"
#include "markup/TMarkupPopup.h"
#include "markup/TMarkupTreeView.h"
#include "sites/SiteFixtures.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {
QTreeWidgetItem* NodeWith(TMarkupTreeView& tree, const std::string& part)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        if (TMarkupTreeView::NodeText(*it).find(part) != std::string::npos)
            return *it;
    }
    return nullptr;
}

// What the tree's context menu shows: the visible items with their captions and whether they
// are enabled.
std::vector<std::string> ShownItems(QMenu& menu)
{
    std::vector<std::string> items;
    for (QAction* action : menu.actions()) {
        if (action->isVisible())
            items.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (disabled)"));
    }
    return items;
}

TEST_F(MainWindowFixture, TreeRightPressActsAsALeftPressThenOpensTheMenu)
{
    startup = [](Tfrm_Main& w) {
        w.Directory().Sites = SitesAt({"1", "99", "99"});
        w.ContactList().push_back({"88", "kim", false, false, nullptr});
        w.FinishStartup();
    };
    window.FormCreate();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TMarkupTreeView& tree = window.Tree();
    auto* menu = window.findChild<QMenu*>(QStringLiteral("TreeViewPopup"));
    ASSERT_NE(menu, nullptr);
    // A right press at a node: in its check box band, or on its text.
    auto rightPress = [&](QTreeWidgetItem* node, bool inBand) {
        tree.scrollToItem(node);
        const QRect area = tree.visualItemRect(node);
        const QPoint at = inBand ? QPoint(area.left() + 8, area.center().y())
                                 : QPoint(TMarkupTreeView::MarkupLeft(area, node) + 4, area.center().y());
        QTest::mousePress(tree.viewport(), Qt::RightButton, {}, at);
        menu->hide();
    };
    tree.expandItem(NodeWith(tree, "<!-i1-->"));

    // A check box: ticked off and saved before the menu opens, with nothing to offer.
    QTreeWidgetItem* eventBox = NodeWith(tree, "<!-s1-->");
    rightPress(eventBox, true);
    EXPECT_EQ(tree.currentItem(), eventBox);
    EXPECT_EQ(TMarkupTreeView::ImageIndex(eventBox), TMarkupTreeView::CheckClear);
    EXPECT_EQ(settings.ReadValue(SettingsValue::AlertState), "1:tjd;2:stjd;3:stjd;");
    EXPECT_TRUE(ShownItems(*menu).empty());

    // The link line: the link under the pointer is followed.
    rightPress(NodeWith(tree, "l3:1"), false);
    EXPECT_EQ(browser.opened, std::vector<std::string>{"http://sites.example/about/1"});

    // A favourite offers its moves.
    tree.expandItem(NodeWith(tree, "My Favorites"));
    QTreeWidgetItem* favourite = NodeWith(tree, "<!-i2-->");
    rightPress(favourite, false);
    EXPECT_EQ(tree.currentItem(), favourite);
    EXPECT_EQ(ShownItems(*menu), (std::vector<std::string>{"Move &Up", "Move D&own"}));

    // A contact offers what can be done with it; a message only while it is on-line.
    window.tb_ContactClick();
    rightPress(NodeWith(tree, "kim*^*0"), false);
    EXPECT_EQ(ShownItems(*menu),
              (std::vector<std::string>{"&Add Contact", "&Delete kim", "&Send a Message to kim (disabled)"}));
    EXPECT_TRUE(dialogs.Seen().empty());
}

// The menu the keyboard opens on the current node: its captions, after running pick on it.
std::vector<std::string> KeyboardMenu(TMarkupTreeView& tree, const std::function<void(QMenu&)>& pick = {})
{
    std::vector<std::string> shown;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            shown.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        if (pick)
            pick(*menu);
        menu->close();
    });
    QTest::keyClick(&tree, Qt::Key_F10, Qt::ShiftModifier);
    return shown;
}

QAction* Captioned(QMenu& menu, const char* caption)
{
    for (QAction* action : menu.actions())
        if (action->text() == QLatin1String(caption))
            return action;
    return nullptr;
}

TEST_F(MainWindowFixture, TheKeyboardReachesASitesLinksAlertSwitchesAndMoves)
{
    startup = [](Tfrm_Main& w) {
        w.Directory().Sites = SitesAt({"1", "99", "99"});
        w.FinishStartup();
    };
    window.FormCreate();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TMarkupTreeView& tree = window.Tree();
    tree.setFocus();
    tree.setCurrentItem(NodeWith(tree, "<!-i1-->"));
    const auto site = KeyboardMenu(tree, [](QMenu& menu) {
        Captioned(menu, "Goto")->trigger();
        Captioned(menu, "Jackpot Alert")->trigger();
    });
    EXPECT_EQ(site, (std::vector<std::string>{"Browse", "Goto", "Register", "Special Event Alert", "Tournament Alert",
                                              "Jackpot Alert", "Deposit Promo"}));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"http://sites.example/1"});
    EXPECT_EQ(settings.ReadValue(SettingsValue::AlertState), "1:std;2:stjd;3:stjd;");

    tree.expandItem(NodeWith(tree, "My Favorites"));
    tree.setCurrentItem(NodeWith(tree, "<!-i3-->"));
    const auto favourite = KeyboardMenu(tree, [](QMenu& menu) { Captioned(menu, "Move &Up")->trigger(); });
    EXPECT_EQ(favourite, (std::vector<std::string>{"Browse", "Goto", "Register", "-", "Move &Up", "Move D&own"}));
    EXPECT_EQ(settings.ReadValue(SettingsValue::SitesOrder), "3;2;");
}

TEST_F(MainWindowFixture, TheTrayMenuLeadsWithTheShowingPopupsLinks)
{
    startup = [](Tfrm_Main& w) {
        w.ContactList().push_back({"88", "kim", false, false, nullptr});
        w.FinishStartup();
    };
    window.FormCreate();
    TMarkupPopup& popup = window.HTMLPopupComponent();
    popup.Wait = [](int) {};
    popup.WorkArea = [] { return QRect(0, 0, 1600, 1000); };
    auto* tray = window.findChild<QMenu*>(QStringLiteral("TrayPopup"));
    ASSERT_NE(tray, nullptr);
    auto captions = [tray] {
        emit tray->aboutToShow();
        std::vector<std::string> shown;
        for (QAction* action : tray->actions())
            shown.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return shown;
    };
    const std::vector<std::string> plain{"Alert &History", "&Show/Hide", "&Update", "-", "E&xit"};
    EXPECT_EQ(captions(), plain);

    window.ShowBuddyAlert(0);
    ASSERT_EQ(popup.Tag, 1);
    const auto withPopup = captions();
    ASSERT_GE(withPopup.size(), 4u);
    EXPECT_EQ(withPopup[0], "[ history ]");
    EXPECT_EQ(withPopup[1], "[ close ]");
    EXPECT_EQ(withPopup[2], "BUDDY ON-LINE");
    EXPECT_EQ(std::vector<std::string>(withPopup.begin() + 3, withPopup.end()),
              (std::vector<std::string>{"-", "Alert &History", "&Show/Hide", "&Update", "-", "E&xit"}));

    tray->actions().at(1)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(popup.Tag, 0) << "[ close ] from the tray closes the popup";
    EXPECT_EQ(captions(), plain);
}

// The chat as the server would speak it, with the buddy popups counted as the user sees them.
struct BuddyAlerts : MainWindowFixture
{
    void SetUp() override
    {
        startup = [](Tfrm_Main& w) {
            w.ContactList().push_back({"88", "kim", false, false, nullptr});
            w.ContactList().push_back({"7", "bob", false, false, nullptr});
            w.FinishStartup();
        };
        window.FormCreate();
        TMarkupPopup& popup = window.HTMLPopupComponent();
        popup.Wait = [](int) {};
        popup.WorkArea = [] { return QRect(0, 0, 1600, 1000); };
        irc().Nick = "me_1";
        irc().ConnectToSink([](const std::string&) {});
        window.BuddyPace().SetClock([this] { return now; });
    }
    TIrcClient& irc() { return window.Chat().IRC(); }
    // The popups' pace follows this clock.
    std::chrono::steady_clock::time_point now{};
    void MinutePasses() { now += std::chrono::seconds(61); }
    // A member as the chat server shows it: the account id of its nick as user field.
    static std::string Prefix(const std::string& nick)
    {
        return ":" + nick + "!" + nick.substr(nick.rfind('_') + 1) + "@h";
    }
    void Rejoin(const std::string& nick)
    {
        irc().DispatchLine(Prefix(nick) + " PART #daubmate");
        irc().DispatchLine(Prefix(nick) + " JOIN :#daubmate");
    }
    // The buddy popups shown one after another, each closed by the user; whether the tray was
    // blinking before the first.
    int CloseBuddyPopups()
    {
        blinked = window.TrayIcon().Cycling();
        TMarkupPopup& popup = window.HTMLPopupComponent();
        int shown = 0;
        while (popup.Tag == 1) {
            std::string text;
            for (const std::string& line : popup.Text())
                text += line;
            if (text.find("BUDDY ON-LINE") != std::string::npos)
                ++shown;
            popup.OnAnchorClick(popup, "close");
        }
        return shown;
    }
    bool blinked = false;
};

TEST_F(BuddyAlerts, OnePerJoinAndMinuteNoneFromTheNamesReplyNoneWhenSwitchedOff)
{
    irc().DispatchLine(":me_1!~u@h JOIN :#daubmate");
    irc().DispatchLine(":srv 353 me_1 = #daubmate :@me_1 kim_88");
    irc().DispatchLine(":srv 366 me_1 #daubmate :End of /NAMES list.");
    EXPECT_EQ(CloseBuddyPopups(), 0) << "a contact already there when we join";
    EXPECT_FALSE(blinked);

    irc().DispatchLine(":bob_7!9@h JOIN :#daubmate");
    irc().DispatchLine(":bob_7!~7@h PART #daubmate");
    EXPECT_EQ(CloseBuddyPopups(), 0) << "someone else under bob's nick, or bob unchecked by the server";
    irc().DispatchLine(Prefix("bob_7") + " JOIN :#daubmate");
    EXPECT_EQ(CloseBuddyPopups(), 1);
    EXPECT_TRUE(blinked);
    // A peer leaving and joining over and over: one popup per contact and minute.
    for (int i = 0; i < 50; ++i)
        Rejoin("bob_7");
    irc().DispatchLine(Prefix("kim_88") + " JOIN :#daubmate");
    EXPECT_EQ(CloseBuddyPopups(), 1) << "kim's, and none more of bob's";
    EXPECT_TRUE(window.ContactList()[1].Online);
    MinutePasses();
    Rejoin("bob_7");
    EXPECT_EQ(CloseBuddyPopups(), 1);
    EXPECT_FALSE(window.TrayIcon().Cycling()) << "nothing left to show";

    // Options > Contacts > Alert unticked: on-line without popup or blinking.
    window.findChild<QAction*>(QStringLiteral("BuddyAlert"))->trigger();
    EXPECT_EQ(settings.ReadValue(SettingsValue::ContactsAlert), "off");
    MinutePasses();
    Rejoin("bob_7");
    EXPECT_EQ(CloseBuddyPopups(), 0);
    EXPECT_FALSE(blinked);
    EXPECT_TRUE(window.ContactList()[1].Online);

    // Ticked again, a contact deleted in this run still announces itself.
    window.findChild<QAction*>(QStringLiteral("BuddyAlert"))->trigger();
    window.tb_ContactClick();
    window.Tree().setCurrentItem(NodeWith(window.Tree(), "bob*^*1"));
    dialogs.QueueAnswer(true);
    window.findChild<QAction*>(QStringLiteral("ContactsDelete"))->trigger();
    ASSERT_TRUE(window.ContactList()[1].Deleted);
    MinutePasses();
    Rejoin("bob_7");
    EXPECT_EQ(CloseBuddyPopups(), 1);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Do you really want to delete \"bob\" from your list?"});
}

TEST_F(MainWindowFixture, ThePollStopsTheTimerAndRestartsItBeforeThePopup)
{
    service.Set("dmt_alert.jsp", "<alerts size=\"1\"><alert><sponsor_id>1</sponsor_id><event>Big game</event>"
                                 "<eventurl>http%3A%2F%2Fsites.example%2Fe</eventurl><tournament/><tournamenturl/>"
                                 "<jackpot/><jackpoturl/><deposit/><depositurl/><hotnews/><hotnewsurl/>"
                                 "<ttl>30</ttl></alert></alerts>");
    startup = [](Tfrm_Main& w) {
        w.Directory().Sites = SitesAt({"1"});
        w.FinishStartup();
    };
    window.FormCreate();
    QAction* update = window.findChild<QAction*>(QStringLiteral("Update"));
    // The chat keep-alive goes out at the end of the poll, before the timer runs again.
    std::vector<std::string> seen;
    window.Chat().IRC().ConnectToSink([&](const std::string& bytes) {
        if (bytes.find("/ping #daubmate") == std::string::npos)
            return;
        seen.push_back(std::string("keep-alive, timer ") + (window.GeneralTimer().isActive() ? "on" : "off"));
        update->trigger(); // no second poll inside this one
    });
    TMarkupPopup& popup = window.HTMLPopupComponent();
    popup.WorkArea = [] { return QRect(0, 0, 1600, 1000); };
    popup.Wait = [&](int) {
        if (seen.size() < 2)
            seen.push_back(std::string("popup, timer ") + (window.GeneralTimer().isActive() ? "on" : "off"));
    };

    update->trigger();
    EXPECT_EQ(seen, (std::vector<std::string>{"keep-alive, timer off", "popup, timer on"}));
    EXPECT_EQ(window.UpdateCounter(), 1);
    EXPECT_TRUE(window.GeneralTimer().isActive());
    EXPECT_EQ(popup.Tag, 1);
}
} // namespace
