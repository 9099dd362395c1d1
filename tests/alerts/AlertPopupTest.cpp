// The alert popup: what it shows, in which order, for how long, and what its links do.
#include "alerts/AlertPopup.h"

#include "AlertFixtures.h"
#include "alerts/AlertTime.h"
#include "alerts/MarkupPopupView.h"
#include "alerts/PopupQueue.h"
#include "markup/TMarkupPopup.h"
#include "platform/ScriptedDialogs.h"
#include "service/ServicePages.h"
#include "support/RecordingOpeners.h"

#include <QDateTime>
#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Queuing time of every message built by Message and the rig's starting clock, so a fresh rig sees
// no time passed; the clock is in days, so adding n / 1440.0 moves it n minutes.
constexpr double QueuedAt = 46000.5;

TPopUpMsg Message(const std::string& siteId, const std::string& title, const std::string& text, int ttl = 60)
{
    TPopUpMsg m;
    m.SiteID = siteId;
    m.Title = title;
    m.Text = text;
    m.URL = "http://sites.example/" + text;
    m.TrackURL = "http://service.example/sys/dmt_track.jsp?site=" + siteId + "&pos=3";
    m.Time = QueuedAt;
    m.TTL = ttl;
    return m;
}

// The target of the popup's title link, as the markup carries it.
std::string TitleAnchor(const std::string& markup)
{
    // The title link is the first anchor right after the left-aligned paragraph that follows the
    // history and close links; its href carries page and tracking link joined by '|'.
    const std::string left = "<P align=\"left\"><a href=\"";
    const size_t start = markup.find(left);
    // Markup without that paragraph yields an empty target, which the caller passes on as the
    // clicked anchor.
    if (start == std::string::npos)
        return {};
    const size_t from = start + left.size();
    // With no closing quote, find gives npos and substr clamps the length, so the rest of the
    // markup is returned.
    return markup.substr(from, markup.find('"', from) - from);
}

// Wires an AlertPopup to recording fakes; members initialise in declaration order, so pages, queue
// and popup must stay below the service, tray and fakes they take.
struct PopupRig
{
    // The scripted service answers the site tracking page, so a tracking request to it is recorded
    // by RequestLines.
    PopupRig() { service.Set("dmt_track.jsp", "ok"); }
    void Queue(TPopUpMsg message)
    {
        // Each queued message adds two frames to the queue's icon list before the message itself;
        // the queue test checks this list is empty once the last popup closes.
        queue.AddFrames(6, 7);
        queue.Append(std::move(message));
    }

    ScriptedService service;
    ServicePages pages{service.BaseUrl(), service.Host()};
    RecordingTray tray;
    PopupQueue queue{tray};
    RecordingPopupView view;
    RecordingDesktop desktop;
    RecordingBrowser browser;
    ScriptedDialogs dialogs;
    double clock = QueuedAt;
    // The clock lambda reads rig.clock at each call, so a test can move time after construction;
    // the time text is fixed, so markup does not depend on the local clock.
    AlertPopup popup{{queue, view, pages, desktop, browser, dialogs, "/opt/daubmate", [this] { return clock; },
                      [](double) { return std::string("13/12/2026 01:05:09"); }}};
};
} // namespace

// ComposePopupText is checked whole: background picture, the shared history and close links, the
// title link as "URL|TrackURL", the given time text and the body.
TEST(AlertPopup, MarkupOfASiteAlertAndOfASystemMessage)
{
    struct Row
    {
        const char* name;
        TPopUpMsg message;
        const char* folder;
        std::string expected;
    };
    TPopUpMsg jackpot = Message("101", "Jackpot", "Jackpot now <b>2,500</b>");
    jackpot.URL = "http://sites.example/jp?a=1";
    jackpot.TrackURL = "http://h/sys/dmt_track.jsp?site=101&pos=3";
    TPopUpMsg system = Message("0", "System Message", "Welcome");
    system.URL = "http://h/help";
    system.TrackURL = "http://h/sys/dmt_msgtrack.jsp?id=1";
    TPopUpMsg buddy = Message("0", "Buddy On-line", "Your bingo buddy is on-line: <br><br><b>ann</b>");
    buddy.URL = "3";
    buddy.TrackURL = "";
    // Shared by every kind: the history and close links, then the opening of the paragraph the
    // title link sits in.
    const std::string head = "<br><br><br><br><P align=\"right\"><a href=\"history\"><font face=\"Arial\" size=\"8\" "
                             "color=\"clBlack\">[ history ]</font></a>&nbsp;&nbsp;<a href=\"close\"><font "
                             "face=\"Arial\" size=\"8\" color=\"clBlack\">[ close ]</font></a>&nbsp;</p><P "
                             "align=\"left\">";
    // The time line as composed when "TIME" is passed as the time text.
    const std::string time = "<font face=\"Arial\" size=\"8\" color=\"clGray\">TIME</font><br><br>";
    // A site ID "101" gives its logo in the folder; ID "0" gives the attention picture; a folder
    // with a trailing slash still gets one separator; the buddy row's URL "3" and empty TrackURL
    // give href "3|".
    const Row rows[] = {
        {"jackpot of a site: its logo", jackpot, "/opt/daubmate",
         "<BODY background=\"file:///opt/daubmate/101_logo.gif\">" + head +
             "<a href=\"http://sites.example/jp?a=1|http://h/sys/dmt_track.jsp?site=101&pos=3\"><font face=\"Arial\" "
             "size=\"9\" color=\"clMaroon\"><b>JACKPOT</b></font></a><br>" +
             time + "<font face=\"Arial\" size=\"9\" color=\"clBlack\">Jackpot now <b>2,500</b></font></p>"},
        {"system message: the attention picture", system, "/opt/daubmate/",
         "<BODY background=\"file:///opt/daubmate/mess-attention.gif\">" + head +
             "<a href=\"http://h/help|http://h/sys/dmt_msgtrack.jsp?id=1\"><font face=\"Arial\" size=\"9\" "
             "color=\"clMaroon\"><b>SYSTEM MESSAGE</b></font></a><br>" +
             time + "<font face=\"Arial\" size=\"9\" color=\"clBlack\">Welcome</font></p>"},
        {"buddy alert: its contact number as the link", buddy, "/opt/daubmate",
         "<BODY background=\"file:///opt/daubmate/mess-attention.gif\">" + head +
             "<a href=\"3|\"><font face=\"Arial\" size=\"9\" color=\"clMaroon\"><b>BUDDY ON-LINE</b></font></a><br>" +
             time +
             "<font face=\"Arial\" size=\"9\" color=\"clBlack\">Your bingo buddy is on-line: "
             "<br><br><b>ann</b></font></p>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AlertPopup::ComposePopupText(row.message, row.folder, "TIME"), row.expected);
    }
}

// The caption is the title in capitals inside <b>; only its presence is checked, not its position.
TEST(AlertPopup, EveryKindShowsItsCaptionInCapitals)
{
    const std::pair<const char*, const char*> rows[] = {
        {"Hot News", "HOT NEWS"},
        {"Special Event", "SPECIAL EVENT"},
        {"Tournament", "TOURNAMENT"},
        {"Jackpot", "JACKPOT"},
        {"Deposit", "DEPOSIT"},
        {"System Message", "SYSTEM MESSAGE"},
        {"Buddy On-line", "BUDDY ON-LINE"},
    };
    for (const auto& [title, caps] : rows) {
        SCOPED_TRACE(title);
        const std::string text = AlertPopup::ComposePopupText(Message("7", title, "x"), "/a", "T");
        EXPECT_NE(text.find(std::string("<b>") + caps + "</b>"), std::string::npos) << text;
    }
}

// rfind with position 0 tests the prefix: the ID "../x" is not used in the picture path.
TEST(AlertPopup, AnIdThatIsNoFileNameGetsTheAttentionPicture)
{
    const std::string text = AlertPopup::ComposePopupText(Message("../x", "Jackpot", "x"), "/a", "T");
    EXPECT_EQ(text.rfind("<BODY background=\"file:///a/mess-attention.gif\">", 0), 0u) << text;
}

// The first ShowNextPopup takes the front message, so two stay queued; tag 1 marks a popup on
// screen and blocks another from showing.
TEST(AlertPopup, QueuedMessagesAreShownOneAfterAnotherUntilTheQueueIsEmpty)
{
    PopupRig rig;
    for (const char* text : {"first", "second", "third"})
        rig.Queue(Message("101", "Jackpot", text));

    rig.popup.ShowNextPopup();
    ASSERT_EQ(rig.view.shown.size(), 1u);
    EXPECT_NE(rig.view.shown[0].find(">first</font>"), std::string::npos);
    EXPECT_EQ(rig.view.tag, 1);
    EXPECT_EQ(rig.view.width, 210);
    EXPECT_EQ(rig.view.height, 225);
    EXPECT_EQ(rig.view.borderSize, 0);
    EXPECT_EQ(rig.queue.PopUpMsgs.size(), 2u);

    // A poll or a buddy alert while it shows starts no second popup.
    rig.popup.ShowNextPopup();
    EXPECT_EQ(rig.view.shown.size(), 1u);

    // Closing shows the next queued message at once, without a further ShowNextPopup.
    rig.popup.HTMLPopupAnchorClick("close");
    ASSERT_EQ(rig.view.shown.size(), 2u);
    EXPECT_NE(rig.view.shown[1].find(">second</font>"), std::string::npos);
    rig.popup.HTMLPopupAnchorClick("close");
    ASSERT_EQ(rig.view.shown.size(), 3u);
    EXPECT_NE(rig.view.shown[2].find(">third</font>"), std::string::npos);
    EXPECT_TRUE(rig.tray.calls.empty()) << "the tray blinks while a message is on screen";

    // Closing the last one hides the view, clears the tag, and makes the only tray call: a stop
    // with hint "Daubmate".
    rig.popup.HTMLPopupAnchorClick("close");
    EXPECT_EQ(rig.view.shown.size(), 3u);
    EXPECT_FALSE(rig.view.visible);
    EXPECT_EQ(rig.view.tag, 0);
    ASSERT_EQ(rig.tray.calls.size(), 1u);
    EXPECT_FALSE(rig.tray.calls[0].start);
    EXPECT_EQ(rig.tray.calls[0].hint, "Daubmate");
    EXPECT_TRUE(rig.queue.IconImageList.empty());
    EXPECT_TRUE(rig.desktop.opened.empty());
    EXPECT_TRUE(rig.browser.opened.empty());
}

// TTL counts minutes from Time; expired messages at the front are dropped before one is shown.
TEST(AlertPopup, MessagesWhoseTimeToLiveRanOutAreDropped)
{
    struct Row
    {
        const char* name;
        std::vector<int> ttls;
        double minutesLater;
        const char* shown; // nullptr: none, the animation stops
    };
    // Row 1: m0 lives 10 minutes, 11 have passed, so m1 shows. Row 2: TTL 0 is already over at 0
    // minutes. Row 4: TTLs 1 and 2 are over at 3 minutes, nothing shows and the tray stops.
    const Row rows[] = {
        {"ttl passed while another showed", {10, 60}, 11, "m1"},
        {"ttl 0 never shows", {0, 5}, 0, "m1"},
        {"still alive", {10, 60}, 9, "m0"},
        {"all expired", {1, 2}, 3, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PopupRig rig;
        for (size_t i = 0; i < row.ttls.size(); ++i)
            rig.Queue(Message("101", "Jackpot", std::string("m").append(std::to_string(i)), row.ttls[i]));
        // E.g. 11 minutes gives 11 / 1440 days past QueuedAt.
        rig.clock = QueuedAt + row.minutesLater / 1440.0;
        rig.popup.ShowNextPopup();
        if (row.shown) {
            ASSERT_EQ(rig.view.shown.size(), 1u);
            EXPECT_NE(rig.view.shown[0].find(std::string(">") + row.shown + "</font>"), std::string::npos);
        } else {
            EXPECT_TRUE(rig.view.shown.empty());
            ASSERT_EQ(rig.tray.calls.size(), 1u);
            EXPECT_FALSE(rig.tray.calls[0].start);
        }
    }
}

// The requests expected show a trailing '&' added to each query, and a space in a page query
// becomes %20 with an '&' added too.
TEST(AlertPopup, TheTitleLinkOpensThePageAndSendsItsTrackingRequestOnce)
{
    struct Row
    {
        const char* name;
        std::string url;
        std::string track; // "SERVICE" + path: under the service's base address
        std::vector<std::string> opened;
        std::vector<std::string> requests;
    };
    const Row rows[] = {
        {"site alert",
         "http://sites.example/jackpot",
         "SERVICEdmt_track.jsp?site=101&pos=3",
         {"http://sites.example/jackpot"},
         {"GET /sys/dmt_track.jsp?site=101&pos=3& HTTP/1.1"}},
        {"system message",
         "http://help.example/page",
         "SERVICEdmt_msgtrack.jsp?id=5",
         {"http://help.example/page"},
         {"GET /sys/dmt_msgtrack.jsp?id=5& HTTP/1.1"}},
        {"page with query values",
         "http://sites.example/p?a=b c",
         "SERVICEdmt_track.jsp?site=101&pos=8",
         {"http://sites.example/p?a=b%20c&"},
         {"GET /sys/dmt_track.jsp?site=101&pos=8& HTTP/1.1"}},
        {"buddy alert only closes", "3", "", {}, {}},
        {"no page, only tracking", "", "SERVICEdmt_track.jsp?site=101&pos=3", {}, {}},
        {"page that is not a web address", "javascript:alert(1)", "SERVICEdmt_track.jsp?site=101&pos=3", {}, {}},
        {"tracking outside the service",
         "http://sites.example/x",
         "http://elsewhere.example/t",
         {"http://sites.example/x"},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PopupRig rig;
        // The system message row tracks at this second page, which the rig does not script.
        rig.service.Set("dmt_msgtrack.jsp", "ok");
        TPopUpMsg message = Message("101", "Jackpot", "J");
        message.URL = row.url;
        message.TrackURL = row.track;
        // "SERVICE" is seven characters, so e.g. "SERVICEdmt_track.jsp?site=101&pos=3" becomes the
        // base URL followed by "dmt_track.jsp?site=101&pos=3".
        if (message.TrackURL.rfind("SERVICE", 0) == 0)
            message.TrackURL = rig.service.BaseUrl() + message.TrackURL.substr(7);
        rig.Queue(message);
        rig.popup.ShowNextPopup();
        ASSERT_EQ(rig.view.shown.size(), 1u);

        // Whatever the link does, following it closes the popup: tag 0 and hidden.
        rig.popup.HTMLPopupAnchorClick(TitleAnchor(rig.view.shown[0]));
        EXPECT_EQ(rig.desktop.opened, row.opened);
        EXPECT_EQ(rig.service.RequestLines(), row.requests);
        EXPECT_EQ(rig.view.tag, 0);
        EXPECT_FALSE(rig.view.visible);
    }
}

// onOpen records how many popups were shown at the moment the browser opens, proving the next
// message appeared first.
TEST(AlertPopup, HistoryShowsTheNextMessageBeforeTheHistoryWindowTakesOver)
{
    PopupRig rig;
    rig.Queue(Message("101", "Jackpot", "first"));
    rig.Queue(Message("0", "System Message", "second"));
    rig.popup.ShowNextPopup();
    size_t shownWhenHistoryOpened = 0;
    rig.browser.onOpen = [&] { shownWhenHistoryOpened = rig.view.shown.size(); };

    rig.popup.HTMLPopupAnchorClick("history");
    EXPECT_EQ(rig.browser.opened, std::vector<std::string>{rig.pages.AlertHistoryPageUrl()});
    EXPECT_EQ(shownWhenHistoryOpened, 2u);
    // The second message is a system message, so its markup uses the attention picture.
    EXPECT_NE(rig.view.shown[1].find("mess-attention.gif"), std::string::npos);
    EXPECT_TRUE(rig.desktop.opened.empty());
}

// A browser failure text is shown unchanged as the only error dialog.
TEST(AlertPopup, HistoryThatCannotOpenSaysWhy)
{
    PopupRig rig;
    rig.browser.failure = "no browser window";
    rig.popup.ShowAlertHistory();
    EXPECT_EQ(rig.dialogs.Seen(),
              (std::vector<ScriptedDialogs::Shown>{{ScriptedDialogs::Kind::Error, "no browser window"}}));
}

// duringSlideIn runs inside SlideIn, so the popup is re-entered before the first show returns.
TEST(AlertPopup, EventsDuringTheSlideInShowNothingTwice)
{
    // A timer tick while the window rises finds it showing.
    PopupRig tick;
    tick.Queue(Message("101", "Jackpot", "first"));
    tick.Queue(Message("101", "Jackpot", "second"));
    tick.view.duringSlideIn = [&] { tick.popup.ShowNextPopup(); };
    tick.popup.ShowNextPopup();
    // The tick during slide-in finds the tag already set: one shown, one still queued.
    EXPECT_EQ(tick.view.shown.size(), 1u);
    EXPECT_EQ(tick.queue.PopUpMsgs.size(), 1u);

    // A click on the rising window shows the message behind it, and the one after stays queued.
    PopupRig click;
    for (const char* text : {"first", "second", "third"})
        click.Queue(Message("101", "Jackpot", text));
    // A close during slide-in shows the second message; the third stays queued and the tag stays
    // 1.
    click.view.duringSlideIn = [&] { click.popup.HTMLPopupAnchorClick("close"); };
    click.popup.ShowNextPopup();
    ASSERT_EQ(click.view.shown.size(), 2u);
    EXPECT_NE(click.view.shown[1].find(">second</font>"), std::string::npos);
    ASSERT_EQ(click.queue.PopUpMsgs.size(), 1u);
    EXPECT_EQ(click.queue.PopUpMsgs.front().Text, "third");
    EXPECT_EQ(click.view.tag, 1);
}

// German short date plus long time; at midnight only the date is written.
TEST(AlertPopup, TimeIsTheShortDateAndTheLongTimeWithoutZone)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const double afternoon = ToDateTime(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)));
    const double midnight = ToDateTime(QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
    EXPECT_EQ(PopupTimeText(afternoon, german), "13.12.26 14:05:09");
    EXPECT_EQ(PopupTimeText(midnight, german), "13.12.26");
    EXPECT_EQ(FromDateTime(afternoon), QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)));
    // Day counts start at 1899-12-30, so 2026-12-13 at midnight is day 46369.
    EXPECT_DOUBLE_EQ(midnight - ToDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 46369.0);
}

TEST(AlertPopup, MarkupPopupWindowRisesWithTheMessage)
{
    QWidget owner;
    TMarkupPopup popup(&owner);
    MarkupPopupView::ApplyDesignSettings(popup);
    EXPECT_TRUE(popup.AlwaysOnTop);
    EXPECT_EQ(popup.PopupWidth, 215);
    EXPECT_EQ(popup.BorderSize, 1);
    // A fixed 800 by 1000 work area and a Wait that returns at once let the slide-in finish
    // without delay.
    popup.WorkArea = [] { return QRect(0, 0, 800, 1000); };
    popup.Wait = [](int) {};

    MarkupPopupView view(popup);
    view.SetText("<b>hi</b>");
    // These values replace the design width 215 and border 1 checked above.
    view.SetGeometry(210, 225, 0);
    view.SetTag(1);
    view.SlideIn();
    ASSERT_NE(popup.Window(), nullptr);
    EXPECT_EQ(popup.Tag, 1);
    // Bottom-right with a 20 pixel margin: x = 800 - 210 - 20 = 570, y = 1000 - 225 = 775.
    EXPECT_EQ(popup.Window()->geometry(), QRect(800 - 210 - 20, 1000 - 225, 210, 225));
    EXPECT_EQ(popup.Window()->Text, "<b>hi</b>");
    view.HidePopup();
    EXPECT_FALSE(popup.Window()->isVisible());
}

// QueueBuddyAlert starts the tray with frames 4, 5, 4, 5 and builds a system-style message whose
// URL is the contact number and whose TTL is 5.
TEST(AlertPopup, BuddyAlertAnimatesTheFacesAndItsLinkOnlyCloses)
{
    PopupRig rig;
    rig.queue.QueueBuddyAlert(3, "ann", QueuedAt);
    ASSERT_EQ(rig.tray.calls.size(), 1u);
    EXPECT_EQ(rig.tray.calls[0].frames, (std::vector<int>{4, 5, 4, 5}));
    EXPECT_EQ(rig.tray.calls[0].hint, "You got an alert!");
    ASSERT_EQ(rig.queue.PopUpMsgs.size(), 1u);
    const TPopUpMsg& m = rig.queue.PopUpMsgs[0];
    EXPECT_EQ(m.SiteID, "0");
    EXPECT_EQ(m.Title, "Buddy On-line");
    EXPECT_EQ(m.Text, "Your bingo buddy is on-line: <br><br><b>ann</b>");
    EXPECT_EQ(m.URL, "3");
    EXPECT_EQ(m.TrackURL, "");
    EXPECT_EQ(m.TTL, 5);

    // Four minutes later the five-minute TTL still holds, so the buddy alert shows; its link "3|"
    // opens nothing, sends nothing, and the tray stops.
    rig.clock = QueuedAt + 4.0 / 1440.0;
    rig.popup.ShowNextPopup();
    ASSERT_EQ(rig.view.shown.size(), 1u);
    rig.popup.HTMLPopupAnchorClick(TitleAnchor(rig.view.shown[0]));
    EXPECT_TRUE(rig.desktop.opened.empty());
    EXPECT_TRUE(rig.service.RequestLines().empty());
    EXPECT_FALSE(rig.tray.calls.back().start);
}
