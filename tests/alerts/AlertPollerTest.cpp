// The one-minute poll: which alerts and system messages reach the popup queue, and the tray
// animation that announces them.
#include "alerts/AlertPoller.h"

#include "AlertFixtures.h"
#include "alerts/PopupQueue.h"
#include "service/ServicePages.h"
#include "service/TDaubmate.h"
#include "sites/SiteDirectory.h"
#include "sites/SiteFixtures.h"
#include "support/MemorySettings.h"

#include <gtest/gtest.h>
#include <optional>

namespace {
// The texts of one alert record; blank kinds carry no link.
struct Record
{
    // The site id the record is for; a record naming a site not in the directory is skipped.
    std::string sponsor;
    std::string event;
    std::string tournament;
    std::string jackpot;
    std::string deposit;
    std::string hotnews;
    // Defaults to "30"; an empty ttl leaves out the <ttl> element altogether, which the failure
    // tests rely on.
    std::string ttl = "30";
};

std::string KindXml(const std::string& kind, const std::string& text)
{
    const std::string link = text.empty() ? "" : "http%3A%2F%2Fsites.example%2F" + kind;
    return "<" + kind + ">" + text + "</" + kind + "><" + kind + "url>" + link + "</" + kind + "url>";
}

std::string RecordXml(const Record& r)
{
    // The elements go in a fixed order: sponsor_id, then event, tournament, jackpot, deposit and
    // hotnews, each followed by its url element, with ttl last.
    std::string xml = "<alert><sponsor_id>" + r.sponsor + "</sponsor_id>" + KindXml("event", r.event) +
                      KindXml("tournament", r.tournament) + KindXml("jackpot", r.jackpot) +
                      KindXml("deposit", r.deposit) + KindXml("hotnews", r.hotnews);
    if (!r.ttl.empty())
        xml += "<ttl>" + r.ttl + "</ttl>";
    return xml + "</alert>";
}

std::string AlertsXml(const std::vector<Record>& records, int size = -1)
{
    std::string items;
    for (const Record& r : records)
        items += RecordXml(r);
    // The size attribute may claim more records than are written; for example, AlertsXml({good},
    // 3) writes size="3" around one record. The default of -1 uses the real count.
    const int n = size >= 0 ? size : static_cast<int>(records.size());
    return "<alerts size=\"" + std::to_string(n) + "\">" + items + "</alerts>";
}

struct Message
{
    std::string id;
    std::string msg;
    std::string ttl = "60";
};

std::string MessagesXml(const std::vector<Message>& messages)
{
    std::string xml = "<messages size=\"" + std::to_string(messages.size()) + "\">";
    for (const Message& m : messages)
        xml += "<message><id>" + m.id + "</id><msg>" + m.msg + "</msg><url>http://help.example/" + m.id +
               "</url><ttl>" + m.ttl + "</ttl></message>";
    return xml + "</messages>";
}

// A poller over sites "1", "2", "3" and a scripted service; user 7 is logged in.
struct PollRig
{
    PollRig()
    {
        directory.Sites = SitesAt({"1", "5", "12"});
        session.UserId = "7";
        // An empty message list is served from the start, so every poll's message request gets a
        // valid answer and alert-only tests queue no system messages.
        service.Set("dmt_msg.jsp", MessagesXml({}));
    }
    void Poll(const std::string& alerts)
    {
        // Only the alert body is replaced; the message body stays whatever was set last.
        service.Set("dmt_alert.jsp", alerts);
        poller.Poll();
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const TPopUpMsg& m : queue.PopUpMsgs)
            titles.push_back(m.SiteID + " " + m.Title);
        return titles;
    }

    ScriptedService service;
    ServicePages pages{service.BaseUrl(), service.Host()};
    MemorySettings settings;
    SiteDirectory directory{settings};
    TDaubmate session;
    RecordingTray tray;
    PopupQueue queue{tray};
    // A fixed time the poller reads through the lambda; each queued message's Time is checked
    // against it.
    double clock = 46000.25;
    // Declared last, because the poller is built over the members above it.
    AlertPoller poller{{directory, pages, session, queue, [this] { return clock; }}};
};
} // namespace

TEST(AlertPoller, EachNewKindIsQueuedInOrderWithItsTrackingAndTrayFrames)
{
    PollRig rig;
    // Site 1 gets every kind with a ttl of 45, and the jackpot text has blanks around it.
    rig.Poll(AlertsXml({{"1", "Event 1", "Tourney 1", " Jackpot 1 ", "Deposit 1", "News 1", "45"}}));

    struct Expected
    {
        const char* title;
        const char* text;
        const char* kind;
        const char* pos;
    };
    // Hot news is queued first, then event, tournament, jackpot and deposit, each with the pos
    // value its tracking URL carries.
    const Expected expected[] = {
        {"Hot News", "News 1", "hotnews", "8"},         {"Special Event", "Event 1", "event", "4"},
        {"Tournament", "Tourney 1", "tournament", "5"}, {"Jackpot", " Jackpot 1 ", "jackpot", "3"},
        {"Deposit", "Deposit 1", "deposit", "2"},
    };
    ASSERT_EQ(rig.queue.PopUpMsgs.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].title);
        const TPopUpMsg& m = rig.queue.PopUpMsgs[i];
        EXPECT_EQ(m.SiteID, "1");
        EXPECT_EQ(m.Title, expected[i].title);
        EXPECT_EQ(m.Text, expected[i].text) << "the untrimmed text is shown";
        EXPECT_EQ(m.URL, std::string("http://sites.example/") + expected[i].kind);
        EXPECT_EQ(m.TrackURL, rig.service.BaseUrl() + "dmt_track.jsp?site=1&pos=" + expected[i].pos);
        EXPECT_EQ(m.Time, rig.clock);
        EXPECT_EQ(m.TTL, 45);
    }
    // The queue's frame list and the single tray Start call carry the same frames.
    const std::vector<int> frames = {0, 1, 0, 1, 10, 11, 10, 11, 8, 9, 8, 9, 6, 7, 6, 7, 6, 7, 6, 7};
    EXPECT_EQ(rig.queue.IconImageList, frames);
    ASSERT_EQ(rig.tray.calls.size(), 1u);
    EXPECT_TRUE(rig.tray.calls[0].start);
    EXPECT_EQ(rig.tray.calls[0].frames, frames);
    EXPECT_EQ(rig.tray.calls[0].intervalMs, 300);
    EXPECT_EQ(rig.tray.calls[0].hint, "You got an alert!");
    // LastJackpot keeps the untrimmed text that was queued; later polls compare new texts against
    // it.
    EXPECT_EQ(rig.directory.Sites[0].LastJackpot, " Jackpot 1 ");
}

TEST(AlertPoller, SubscriptionFlagsChooseTheKindsAndHotNewsAlwaysComes)
{
    struct Row
    {
        const char* name;
        std::string position;
        bool event, tournament, jackpot, deposit;
        std::vector<std::string> titles;
    };
    // Each row clears flags on site 1. Hot news comes in every row, even with all four flags
    // cleared. Position "99" with all flags set gives all five kinds, as in the first row.
    const Row rows[] = {
        {"all boxes checked",
         "1",
         true,
         true,
         true,
         true,
         {"1 Hot News", "1 Special Event", "1 Tournament", "1 Jackpot", "1 Deposit"}},
        {"special event box cleared",
         "1",
         false,
         true,
         true,
         true,
         {"1 Hot News", "1 Tournament", "1 Jackpot", "1 Deposit"}},
        {"jackpot and deposit cleared",
         "1",
         true,
         true,
         false,
         false,
         {"1 Hot News", "1 Special Event", "1 Tournament"}},
        {"every box cleared", "1", false, false, false, false, {"1 Hot News"}},
        {"favourite with its stored flags",
         "99",
         true,
         true,
         true,
         true,
         {"1 Hot News", "1 Special Event", "1 Tournament", "1 Jackpot", "1 Deposit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PollRig rig;
        TSite& site = rig.directory.Sites[0];
        site.Position = row.position;
        site.AlertEvent = row.event;
        site.AlertTournament = row.tournament;
        site.AlertJackpot = row.jackpot;
        site.AlertDeposit = row.deposit;
        // One record for site 1 with every kind filled and the default ttl of 30.
        rig.Poll(AlertsXml({{"1", "E", "T", "J", "D", "H"}}));
        EXPECT_EQ(rig.Titles(), row.titles);
    }
}

TEST(AlertPoller, ATextPopsUpOnceUntilADifferentOneWasQueued)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> jackpotPerPoll;
        size_t queued;
    };
    // A text is queued again only after a different one was queued. A poll with the text blank in
    // between does not reset this ("A", "", "A" queues once). Blanks around the text do not make
    // it new, letter case does, and blank-only text is never queued.
    const Row rows[] = {
        {"same text twice", {"A", "A"}, 1},
        {"changed text", {"A", "B"}, 2},
        {"A, B, then A again", {"A", "B", "A"}, 3},
        {"gone and back with the same text", {"A", "", "A"}, 1},
        {"blanks around do not make it new", {"A", "  A "}, 1},
        {"letter case does", {"A", "a"}, 2},
        {"blank text never", {"  ", ""}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PollRig rig;
        for (const std::string& text : row.jackpotPerPoll)
            rig.Poll(AlertsXml({{"2", "", "", text, "", ""}}));
        EXPECT_EQ(rig.queue.PopUpMsgs.size(), row.queued);
    }
}

TEST(AlertPoller, UnknownSitesAreSkippedAndRecordsOfOneSiteCombine)
{
    PollRig rig;
    Record unknown{"999", "", "", "Elsewhere", "", ""};
    Record first{"1", "Event", "", "", "", "", "10"};
    Record other{"3", "", "", "Jackpot 3", "", "", "5"};
    Record second{"1", "", "Tourney", "", "", "", "40"};
    // Site 999 is unknown and skipped. Site 1's two records combine and are queued before site
    // 3's, although site 3's record came between them.
    rig.Poll(AlertsXml({unknown, first, other, second}));

    EXPECT_EQ(rig.Titles(), (std::vector<std::string>{"1 Special Event", "1 Tournament", "3 Jackpot"}));
    EXPECT_EQ(rig.queue.PopUpMsgs[0].TTL, 40) << "the last record of a site sets its TTL";
    EXPECT_EQ(rig.queue.PopUpMsgs[2].TTL, 5);
}

TEST(AlertPoller, AFailedAnswerKeepsWhatWasReadBeforeAndShowsNothing)
{
    struct Row
    {
        const char* name;
        std::optional<std::string> answer; // none: the page answers 404
        std::vector<std::string> titles;
    };
    Record good{"1", "", "", "Jackpot 1", "", ""};
    Record noTtl{"2", "", "", "Jackpot 2", "", "", ""};
    Record badTtl{"2", "", "", "Jackpot 2", "", "", "soon"};
    // A 404, broken XML or a size that is not a number queue nothing and leave the tray untouched.
    // A missing or bad ttl in the second record, or a size larger than the records present, keeps
    // what the first record gave.
    const Row rows[] = {
        {"error answer", std::nullopt, {}},
        {"not XML", std::string("<alerts size=\"1\"><alert>"), {}},
        {"size not a number", std::string("<alerts size=\"x\">" + RecordXml(good) + "</alerts>"), {}},
        {"missing ttl in the second record", AlertsXml({good, noTtl}), {"1 Jackpot"}},
        {"ttl not a number in the second record", AlertsXml({good, badTtl}), {"1 Jackpot"}},
        {"size larger than the records", AlertsXml({good}, 3), {"1 Jackpot"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PollRig rig;
        if (row.answer)
            rig.Poll(*row.answer);
        else
            rig.poller.Poll();
        EXPECT_EQ(rig.Titles(), row.titles);
        // The tray is started exactly once when anything was queued, and not at all otherwise.
        EXPECT_EQ(rig.tray.calls.size(), row.titles.empty() ? 0u : 1u);
    }
}

TEST(AlertPoller, EveryPollClearsTheCurrentTextsExceptHotNews)
{
    PollRig rig;
    rig.Poll(AlertsXml({{"1", "Event", "Tourney", "Jackpot", "Deposit", "News", "30"}}));
    // This second poll fails to parse, yet it still clears the kinds queued by the first.
    rig.service.Set("dmt_alert.jsp", "not xml");
    rig.poller.Poll();
    const TSite& site = rig.directory.Sites[0];
    // Event, tournament, jackpot, deposit and their URLs and TTL are emptied. Hot news is kept,
    // and so are the Last texts used to avoid repeats.
    EXPECT_EQ(site.Event + site.EventURL + site.Tournament + site.TournamentURL + site.Jackpot + site.JackpotURL +
                  site.Deposit + site.DepositURL,
              "");
    EXPECT_EQ(site.TTL, 0);
    EXPECT_EQ(site.HotNews, "News");
    EXPECT_EQ(site.LastEvent, "Event") << "what was queued stays known";
    // The failed poll queued nothing, so only the first poll's five messages remain.
    EXPECT_EQ(rig.queue.PopUpMsgs.size(), 5u);
}

TEST(AlertPoller, SystemMessagesAreTakenOnlyWhenTheFirstIdIsAboveTheLastSeen)
{
    PollRig rig;
    const std::string noAlerts = AlertsXml({});
    struct Step
    {
        const char* name;
        std::string answer;
        std::string lidSent;
        std::vector<std::string> texts; // queued by this poll
        int lastId;
    };
    // The steps share one rig, so LastMessageId carries over between them. Messages are taken only
    // when the first id is above the last one seen: {6, 9} is dropped whole after 6. A broken
    // second item keeps the first (7), and a failed answer leaves 7 unchanged.
    const Step steps[] = {
        {"first poll", MessagesXml({{"5", "Five"}, {"6", "Six", "15"}}), "lid=%2D1&uid=7", {"Five", "Six"}, 6},
        {"same messages again", MessagesXml({{"5", "Five"}, {"6", "Six"}}), "lid=6&uid=7", {}, 6},
        {"first id not above, a later one is", MessagesXml({{"6", "Six"}, {"9", "Nine"}}), "lid=6&uid=7", {}, 6},
        {"broken second item",
         "<messages size=\"2\"><message><id>7</id><msg>Seven</msg><url>u</url><ttl>5</ttl>"
         "</message><message><id>8</id></message></messages>",
         "lid=6&uid=7",
         {"Seven"},
         7},
        {"answer that is not XML", "", "lid=7&uid=7", {}, 7},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared each step, so texts holds only this poll's messages.
        rig.queue.Clear();
        if (step.answer.empty())
            rig.service.Set("dmt_msg.jsp", "<messages size=");
        else
            rig.service.Set("dmt_msg.jsp", step.answer);
        rig.Poll(noAlerts);
        const std::string lastRequest = rig.service.RequestLines().back();
        // The request must carry lid and uid and end with "&" just before the space that precedes
        // the HTTP version.
        EXPECT_NE(lastRequest.find("/sys/dmt_msg.jsp?" + step.lidSent + "& "), std::string::npos) << lastRequest;
        std::vector<std::string> texts;
        for (const TPopUpMsg& m : rig.queue.PopUpMsgs) {
            texts.push_back(m.Text);
            EXPECT_EQ(m.SiteID, "0");
            EXPECT_EQ(m.Title, "System Message");
        }
        EXPECT_EQ(texts, step.texts);
        EXPECT_EQ(rig.poller.LastMessageId, step.lastId);
    }
}

TEST(AlertPoller, SystemMessageFieldsAndFrames)
{
    PollRig rig;
    // Text escaped in the XML arrives as markup, and the tracking URL becomes
    // dmt_msgtrack.jsp?id=12.
    rig.service.Set("dmt_msg.jsp", MessagesXml({{"12", "&lt;b&gt;Hello&lt;/b&gt;", "90"}}));
    rig.Poll(AlertsXml({{"1", "", "", "", "", "News"}}));
    ASSERT_EQ(rig.queue.PopUpMsgs.size(), 2u);
    const TPopUpMsg& m = rig.queue.PopUpMsgs[1];
    EXPECT_EQ(m.Text, "<b>Hello</b>");
    EXPECT_EQ(m.URL, "http://help.example/12");
    EXPECT_EQ(m.TrackURL, rig.service.BaseUrl() + "dmt_msgtrack.jsp?id=12");
    EXPECT_EQ(m.TTL, 90);
    EXPECT_EQ(m.Time, rig.clock);
    // After the system message is queued, IconImageList holds the system message's frames, and the
    // second Start call carries that same list.
    EXPECT_EQ(rig.queue.IconImageList, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    ASSERT_EQ(rig.tray.calls.size(), 2u) << "site alerts and system messages each start the animation";
    EXPECT_EQ(rig.tray.calls[1].frames, rig.queue.IconImageList);
}

TEST(AlertPoller, TheTrayAnimatesOnlyWhileTheQueueHoldsMessages)
{
    PollRig rig;
    // An empty alert list starts nothing.
    rig.Poll(AlertsXml({}));
    EXPECT_TRUE(rig.tray.calls.empty());
    rig.Poll(AlertsXml({{"1", "", "", "J", "", ""}}));
    ASSERT_EQ(rig.tray.calls.size(), 1u);
    // Nothing new, but a message still waits: the animation runs on.
    rig.Poll(AlertsXml({{"1", "", "", "J", "", ""}}));
    EXPECT_EQ(rig.tray.calls.size(), 2u);
    EXPECT_TRUE(rig.tray.calls[1].start);
}
