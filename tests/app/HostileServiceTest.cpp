// The client against a service that misbehaves on purpose: it stalls, streams without end, nests
// its answer deeper than any stack, lies about sizes or puts line breaks into addresses. Every
// step of the client that talks to it must come back, within its deadlines, and leave what the
// client had as it was.
#include "MainWindowFixture.h"
#include "alerts/AlertFixtures.h"
#include "alerts/AlertPoller.h"
#include "alerts/PopupQueue.h"
#include "app/SessionEndWatcher.h"
#include "contacts/ContactSearch.h"
#include "platform/BlockingWait.h"
#include "platform/ScriptedDialogs.h"
#include "service/LoginAnswer.h"
#include "service/ServicePages.h"
#include "sites/DownloadLogos.h"
#include "sites/SiteDirectory.h"
#include "support/EndRequest.h"
#include "support/FileBytes.h"
#include "support/MemorySettings.h"
#include "support/TempDir.h"
#include "update/UpdateEngine.h"

#include <QCoreApplication>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

std::string Directory(const std::string& imageUrl)
{
    return "<sponsors size=\"1\"><sponsor><ID>1</ID><Name>Bingo One</Name><SiteURL/><RegisterURL/>"
           "<DescriptionURL/><Position>5</Position><ImageURL>" +
           imageUrl + "</ImageURL><Status/></sponsor></sponsors>";
}

std::string Nested(int depth)
{
    std::string text = "<sponsors size=\"1\">";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</sponsors>";
}

const std::string Ok = "HTTP/1.1 200 OK\r\n";

struct Behaviour
{
    const char* name;
    std::function<RawTcpServer::Handler()> make;
};

const std::vector<Behaviour>& Behaviours()
{
    static const std::vector<Behaviour> behaviours = {
        {"stalls after the request", [] { return RawTcpServer::Stall(); }},
        {"streams without end", [] { return RawTcpServer::StreamWithoutEnd(Ok + "\r\n", std::string(65536, '<')); }},
        {"nests deeper than a stack",
         [] {
             const std::string body = Nested(300000);
             return RawTcpServer::Answer(Ok + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
         }},
        {"sends less than it announced",
         [] { return RawTcpServer::AnswerThenStall(Ok + "Content-Length: 5000\r\n\r\n<sponsors size=\"1\">"); }},
        {"announces a huge body", [] { return RawTcpServer::Answer(Ok + "Content-Length: 1099511627776\r\n\r\n<s"); }},
    };
    return behaviours;
}

// One place of the client that talks to the service: the pages it asks for, and what it does.
struct Step
{
    const char* name;
    std::vector<std::string> pages;
    std::function<void(struct HostileService&)> run;
};

// Deadlines short enough for a test; the defaults are 15 s and 30 s.
NetSettings ShortDeadlines()
{
    NetSettings net;
    net.connectTimeout = 300ms;
    net.idleTimeout = 300ms;
    return net;
}

struct HostileService : ::testing::Test
{
    ScriptedService service;
    NetSettings net = ShortDeadlines();
    ServicePages pages{service.BaseUrl(), service.Host(), net};
    ScriptedDialogs dialogs;
    TempDir folder;
};

const std::vector<Step>& Steps()
{
    static const std::vector<Step> steps = {
        {"start-up: site directory",
         {"dmt_sponsor.jsp"},
         [](HostileService& t) {
             MemorySettings settings;
             SiteDirectory directory(settings);
             EXPECT_FALSE(directory.ReadDirectory(t.pages.FetchSites()));
             EXPECT_TRUE(directory.Sites.empty());
         }},
        {"start-up: log-in",
         {"dmt_login.jsp"},
         [](HostileService& t) { EXPECT_FALSE(ReadLoginAnswer(t.pages.Login("demo", "pw", "1.0.0.1", "noMAC"))); }},
        {"poll: alerts and system messages",
         {"dmt_alert.jsp", "dmt_msg.jsp"},
         [](HostileService& t) {
             MemorySettings settings;
             SiteDirectory directory(settings);
             ASSERT_TRUE(directory.ReadDirectory(Directory("")));
             directory.Sites[0].LastJackpot = "seen before";
             RecordingTray tray;
             PopupQueue queue(tray);
             TDaubmate session;
             AlertPoller poller({directory, t.pages, session, queue, [] { return 46000.0; }});
             poller.LastMessageId = 7;
             poller.Poll();
             EXPECT_TRUE(queue.PopUpMsgs.empty());
             EXPECT_TRUE(tray.calls.empty());
             EXPECT_EQ(poller.LastMessageId, 7);
             EXPECT_TRUE(poller.Messages.empty());
             ASSERT_EQ(directory.Sites.size(), 1u);
             EXPECT_EQ(directory.Sites[0].LastJackpot, "seen before");
         }},
        {"contact search",
         {"dmt_contact.jsp"},
         [](HostileService& t) {
             ContactSearch search([&t](const std::string& prefix) { return t.pages.SearchContacts(prefix); },
                                  t.dialogs);
             search.Search("a");
             EXPECT_EQ(search.Lines(),
                       (std::vector<std::string>{"Unable to connect to the server.", "Please, try again later."}));
             EXPECT_TRUE(search.Keys().empty());
         }},
        {"start-up: logos",
         {"logo/1_logo.gif", "logo/mess-attention.gif"},
         [](HostileService& t) {
             WriteFile(t.folder.File("1_logo.gif"), "old logo");
             WriteFile(t.folder.File("mess-attention.gif"), "old attention");
             MemorySettings settings;
             SiteDirectory directory(settings);
             ASSERT_TRUE(directory.ReadDirectory(Directory(t.service.BaseUrl() + "logo/1_logo.gif")));
             DownloadLogos(directory.Sites, t.pages.AttentionPictureUrl(), t.folder.Path(), {},
                           t.pages.Limits(ServicePages::PictureBytes));
             EXPECT_EQ(ReadFile(t.folder.File("1_logo.gif")), "old logo");
             EXPECT_EQ(ReadFile(t.folder.File("mess-attention.gif")), "old attention");
             EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.folder.Path()), {}), 2)
                 << "no partial file left";
         }},
        {"start-up: update check",
         {"Daubmate.INF"},
         [](HostileService& t) {
             UpdateSettings settings;
             settings.net = t.net;
             settings.folders.app = t.folder.Path();
             settings.folders.temp = t.folder.Path();
             UpdateEngine engine(t.pages.UpdateControlFileUrl(), t.dialogs, settings, [] { return true; });
             EXPECT_EQ(engine.RunUpdate(), UpdateOutcome::NoChange);
         }},
    };
    return steps;
}

TEST_F(HostileService, EveryStepComesBackAndKeepsWhatItHad)
{
    for (const Step& step : Steps()) {
        for (const Behaviour& behaviour : Behaviours()) {
            SCOPED_TRACE(std::string(step.name) + " / " + behaviour.name);
            for (const std::string& page : step.pages)
                service.Misbehave(page, behaviour.make());
            step.run(*this);
            EXPECT_TRUE(dialogs.Seen().empty()) << dialogs.Seen()[0].text;
        }
    }
}

// A directory whose logo address carries a line break and a request of its own: nothing of it
// reaches the wire, and the site gets the attention picture as for any logo that cannot be had.
TEST_F(HostileService, AnAddressWithALineBreakWritesNoRequest)
{
    service.Set("logo/mess-attention.gif", "ATTENTION");
    const std::string injected = service.BaseUrl() + "logo/1_logo.gif HTTP/1.1\r\nHost: elsewhere\r\n\r\nGET /sys/x";
    MemorySettings settings;
    SiteDirectory directory(settings);
    ASSERT_TRUE(directory.ReadDirectory(Directory(injected)));
    DownloadLogos(directory.Sites, pages.AttentionPictureUrl(), folder.Path(), {},
                  pages.Limits(ServicePages::PictureBytes));
    EXPECT_EQ(ReadFile(folder.File("1_logo.gif")), "ATTENTION");
    for (const std::string& line : service.RequestLines())
        EXPECT_EQ(line, "GET /sys/logo/mess-attention.gif HTTP/1.1");
}

// A request to end (SIGTERM, the end of the Windows session) while the start-up waits on a service
// that never answers: the call gives up at once
// and the client closes its session, whatever the deadlines (an hour here: a client that waited
// for them would hold the test up until ctest gave up on it).
TEST_F(MainWindowFixture, SigtermEndsTheClientWhileAServiceCallWaits)
{
    std::atomic<bool> raised{false};
    service.Misbehave("dmt_sponsor.jsp", [&](const std::string& received, const RawTcpServer::Connection&) {
        if (received.find("\r\n\r\n") != std::string::npos && !raised.exchange(true))
            AskThisProcessToEnd();
        return false;
    });
    NetSettings patient;
    patient.connectTimeout = 1h;
    patient.idleTimeout = 1h;
    pages = ServicePages(service.BaseUrl(), service.Host(), patient);
    ASSERT_TRUE(WriteStoredLogin(settings, "demo", "demo123"));
    startup = [](Tfrm_Main& w) { w.RunStartupWindow(); };
    SessionEndWatcher sessionEnd;
    int sessionEnds = 0;
    QObject::connect(&sessionEnd, &SessionEndWatcher::SessionEnding, [&] {
        ++sessionEnds;
        window.WMQueryEndSession();
    });
    BlockingWait::SetPump(BlockingWait::PaintWindows);

    window.FormCreate();
    EXPECT_TRUE(raised);
    for (int i = 0; i < 500 && sessionEnds == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(sessionEnds, 1);
    EXPECT_EQ(window.Tag(), ShutdownMarker);
    EXPECT_GE(terminations, 1);
    EXPECT_TRUE(window.Directory().Sites.empty());

    BlockingWait::SetPump({});
    BlockingWait::ClearEndRequest();
}
} // namespace
