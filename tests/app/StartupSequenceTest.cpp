/*
 * Tests StartupSequence::FormActivate, which runs the start-up steps in turn (update, site
 * directory, log-in, with the new-user dialog after a refusal, then contacts, chat, logos and
 * finish) and returns a StartupOutcome. StartupHarness holds the steps as replaceable functions,
 * together with scripted dialogs, session and settings; it records what happens in calls, waits
 * and a view of status lines, progress bar and close timer. Some tests run against a real server
 * process, some against a RawTcpServer that gives a fixed raw answer, and some against an address
 * where nothing listens. Several tests are tables: each row gets a fresh harness and is checked
 * against the calls and dialogs it expects.
 */
#include "StartupTestHarness.h"
#include "service/BusyAnswer.h"
#include "service/QueryEncoding.h"
#include "support/RawTcpServer.h"
#include "support/ServerProcess.h"

#include <QThread>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {
using Kind = ScriptedDialogs::Kind;
using Calls = std::vector<std::string>;

// Starts a server process for each test and stops the test in SetUp if it failed to start.
class StartupAgainstService : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.Started()) << server.Error(); }

    // The member is built before SetUp runs, so the process has already been started by the time
    // SetUp checks it.
    ServerProcess server{DaubmateServerProgram()};
};

TEST_F(StartupAgainstService, FirstRunCreatesAnAccountAndStartsAgain)
{
    StartupHarness harness(server.BaseUrl(), server.Host());
    // The callback is meant for a user who gives up; here that would fail the test.
    NewUserDialogLogic dialog(harness.Accounts(), [](bool) { FAIL() << "the new user gave up"; });
    // The new-user step fills in the dialog and reports success only when AddClick reached Accept.
    harness.newUserDialog = [&] {
        return dialog.AddClick("newbie", "pass word", "pass word", "newbie@example.com") == DialogStep::Accept;
    };
    StartupSequence sequence = harness.Sequence();

    EXPECT_EQ(sequence.FormActivate(), StartupOutcome::Running);

    // Nothing stored: the first log-in goes out empty, with the version and the adapter address.
    ASSERT_EQ(harness.loginUrls.size(), 2u);
    // Nothing is stored, so un and pw go out empty; the version and the adapter address are
    // encoded with "." as %2E and "-" as %2D.
    EXPECT_EQ(EncodeQueryString(harness.loginUrls[0]),
              server.BaseUrl() + "dmt_login.jsp?un=&pw=&v=1%2E2%2E0%2E7&mac=00%2D0C%2D29%2D3A%2D1B%2DFF&");
    // After the new user is created the whole sequence starts over from the update step, and the
    // second log-in is accepted.
    EXPECT_EQ(harness.calls, (Calls{"update", "sites", "login", "new user", "update", "sites", "login", "contacts",
                                    "chat", "logos", "finish"}));
    EXPECT_EQ(ReadStoredLogin(harness.settings)->UserName, "newbie");
    EXPECT_EQ(harness.caption, "Daubmate - newbie");
    // The user id comes from the service's answer; -1 is the id a refusal carries.
    EXPECT_NE(harness.session.UserId, "-1");
    EXPECT_FALSE(harness.session.UserId.empty());
    EXPECT_EQ(harness.session.UserEmail, "newbie@example.com");
    EXPECT_EQ(harness.session.UserPassword, "pass word");
    // The account message names the user but never the password.
    ASSERT_EQ(harness.dialogs.Seen().size(), 1u);
    EXPECT_EQ(harness.dialogs.Seen()[0].kind, Kind::Information);
    // Checks that the information dialog's text has no copy of the password.
    EXPECT_EQ(harness.dialogs.Seen()[0].text.find("pass word"), std::string::npos);

    EXPECT_EQ(harness.view.version, "Version 1.2");
    EXPECT_EQ(harness.view.statuses,
              (Calls{"Searching for new version...", "Accessing resources...", "Starting application..."}));
    // One 500 ms wait for each pass through the sequence, and there were two passes.
    EXPECT_EQ(harness.waits,
              (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500), std::chrono::milliseconds(500)}));
    EXPECT_TRUE(harness.view.closeTimer);
    EXPECT_FALSE(harness.sites.Sites.empty());
    // The logo step wrote the service's images into the harness's folder.
    EXPECT_TRUE(std::filesystem::exists(harness.folder.File("mess-attention.gif")));
}

TEST_F(StartupAgainstService, StoredLogInGoesStraightToTheRunningState)
{
    StartupHarness harness(server.BaseUrl(), server.Host());
    // A log-in stored before the run makes the first log-in succeed, so the new-user dialog never
    // appears.
    ASSERT_TRUE(WriteStoredLogin(harness.settings, "demo", "demo123"));
    StartupSequence sequence = harness.Sequence();

    EXPECT_EQ(sequence.FormActivate(), StartupOutcome::Running);
    EXPECT_EQ(harness.calls, (Calls{"update", "sites", "login", "contacts", "chat", "logos", "finish"}));
    EXPECT_EQ(harness.caption, "Daubmate - demo");
    EXPECT_EQ(harness.session.UserName, "demo");
    EXPECT_EQ(harness.session.UserEmail, "demo@daubmate.example");
    EXPECT_FALSE(harness.session.IRCServer.empty());
    EXPECT_TRUE(harness.dialogs.Seen().empty());
    EXPECT_TRUE(harness.view.closeTimer);
}

TEST(StartupSequence, ServiceDownEndsAfterTheUpdateStep)
{
    // The unused port makes every request fail to connect, as if the service were down.
    const std::string host = "127.0.0.1:" + std::to_string(UnusedLoopbackPort());
    StartupHarness harness("http://" + host + "/sys/", host);
    StartupSequence sequence = harness.Sequence();

    EXPECT_EQ(sequence.FormActivate(), StartupOutcome::SystemOffline);
    // The run stops right after the directory fails: there is no log-in and no finish.
    EXPECT_EQ(harness.calls, (Calls{"update", "sites", "close(true)"}));
    // The "\r" in the message is its line break.
    EXPECT_EQ(harness.dialogs.Seen(),
              (std::vector<ScriptedDialogs::Shown>{
                  {Kind::Error, "FATAL ERROR: Daubmate system pages are off line.\rPlease, try again later."}}));
    // The close timer is started only on runs that reach the last steps.
    EXPECT_FALSE(harness.view.closeTimer);
    EXPECT_EQ(harness.view.statuses, Calls{"Searching for new version..."});
}

TEST(StartupSequence, TheControlFileArrivingSaysUpdatingVersion)
{
    // Every page answers with the same short control file (unsigned: no update follows).
    const std::string control = "[update]\r\nnewversion=9.0.0.0\r\n";
    // The same fixed answer serves every request, the directory included, so the sites step fails
    // too and the run ends offline.
    RawTcpServer service(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(control.size()) +
                                              "\r\n\r\n" + control));
    const std::string host = "127.0.0.1:" + std::to_string(service.Port());
    StartupHarness harness("http://" + host + "/sys/", host);
    StartupSequence sequence = harness.Sequence();

    EXPECT_EQ(sequence.FormActivate(), StartupOutcome::SystemOffline);
    // The status changes to "Updating version..." as soon as the control file has arrived.
    EXPECT_EQ(harness.view.statuses, (Calls{"Searching for new version...", "Updating version..."}));
    // Only progress on the program file counts as a downloaded update, and none took place.
    EXPECT_FALSE(sequence.UpdateDownloaded());
}

// The service's directory, then a log-in answer or a step failure the service would not give.
TEST_F(StartupAgainstService, LoginAnswersAndFailingSteps)
{
    // The single message shown for every row that ends as LoginFailed.
    const std::string unreadable = "FATAL ERROR: Daubmate cannot read your user and system information.\rPlease, try "
                                   "again later. We apologize for this inconvenience.";
    // answer is the log-in reply; the three flags make contacts fail, the logo step throw or the
    // chat step throw.
    struct Row
    {
        const char* name;
        std::string answer;
        bool contactsFail = false;
        bool logosThrow = false;
        bool chatThrows = false;
        StartupOutcome outcome;
        Calls calls;
    };
    // Unreadable replies and a sites count that is missing or not a number end as LoginFailed with
    // close then finish; sites="0" leads to the new-user dialog, which the harness gives up on; a
    // thrown chat is swallowed and the logos still run; failing contacts or throwing logos end as
    // LoginFailed.
    const Row rows[] = {
        {"not XML",
         "<html>Service Unavailable",
         false,
         false,
         false,
         StartupOutcome::LoginFailed,
         {"login", "close(true)", "finish"}},
        {"error answer",
         "!ERROR! - HTTP/1.1 500 Internal Server Error",
         false,
         false,
         false,
         StartupOutcome::LoginFailed,
         {"login", "close(true)", "finish"}},
        {"sites missing",
         R"(<l id="5"/>)",
         false,
         false,
         false,
         StartupOutcome::LoginFailed,
         {"login", "close(true)", "finish"}},
        {"sites not a number",
         R"(<l id="5" sites="many"/>)",
         false,
         false,
         false,
         StartupOutcome::LoginFailed,
         {"login", "close(true)", "finish"}},
        {"refused with an id",
         R"(<l id="5" sites="0"/>)",
         false,
         false,
         false,
         StartupOutcome::GaveUp,
         {"login", "new user", "finish"}},
        {"no chat port still runs",
         R"(<l id="5" sites="3" IRCServer="irc.example"/>)",
         false,
         false,
         false,
         StartupOutcome::Running,
         {"login", "contacts", "chat", "logos", "finish"}},
        {"chat failure is swallowed",
         R"(<l id="5" sites="3"/>)",
         false,
         false,
         true,
         StartupOutcome::Running,
         {"login", "contacts", "logos", "finish"}},
        {"contacts fail",
         R"(<l id="5" sites="3"/>)",
         true,
         false,
         false,
         StartupOutcome::LoginFailed,
         {"login", "contacts", "close(true)", "finish"}},
        {"logos throw",
         R"(<l id="5" sites="3"/>)",
         false,
         true,
         false,
         StartupOutcome::LoginFailed,
         {"login", "contacts", "chat", "close(true)", "finish"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StartupHarness harness(server.BaseUrl(), server.Host());
        // The replaced update and sites steps record nothing, which is why each row's calls begin
        // at the log-in.
        harness.steps.RunUpdate = [](const UpdateFileProgress&) { return UpdateOutcome::NoChange; };
        // The directory comes from the real server, so only the log-in and the later steps differ
        // between rows.
        harness.steps.LoadSites = [&harness] { return harness.sites.ReadDirectory(harness.pages.FetchSites()); };
        harness.steps.Login = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
            harness.calls.push_back("login");
            return row.answer;
        };
        harness.steps.LoadContacts = [&] {
            harness.calls.push_back("contacts");
            return !row.contactsFail;
        };
        harness.steps.StartChat = [&] {
            // Throws before recording, so a failing chat leaves no "chat" in the calls.
            if (row.chatThrows)
                throw std::runtime_error("connection refused");
            harness.calls.push_back("chat");
        };
        harness.steps.DownloadLogos = [&](const StartupLogoProgress&) -> bool {
            if (row.logosThrow)
                throw std::runtime_error("disk full");
            harness.calls.push_back("logos");
            return true;
        };
        StartupSequence sequence = harness.Sequence();
        EXPECT_EQ(sequence.FormActivate(), row.outcome);
        EXPECT_EQ(harness.calls, row.calls);
        // Only LoginFailed rows show a dialog; the GaveUp and Running rows show none.
        EXPECT_EQ(harness.dialogs.Texts(), row.outcome == StartupOutcome::LoginFailed ? Calls{unreadable} : Calls{});
        // The last steps run in every case that got past the directory.
        EXPECT_TRUE(harness.view.closeTimer);
        EXPECT_EQ(harness.view.statuses.back(), "Starting application...");
    }
}

// The service turns the stored log-in away for now (too many failed log-ins from this address):
// one more try after the short wait it asks for, and it goes through.
TEST(StartupBusyService, AThrottledLogInIsTriedOnceMoreAfterAShortWait)
{
    // Lets a single failed log-in from an address go free, so the following ones make the server
    // throttle.
    ServerProcess server(DaubmateServerProgram(), {"--login-free-failures-per-address", "1"});
    ASSERT_TRUE(server.Started()) << server.Error();
    const ServicePages pages(server.BaseUrl(), server.Host());
    // Two failures counted make the next wait two seconds: long enough to be met at once.
    for (int refused = 0; refused < 2;) {
        // A wrong password, to get failed log-ins counted for this address.
        const std::string answer = pages.Login("demo", "wrong", "1.2.0.7", "noMAC");
        // A busy answer means the server is already throttling; the loop sleeps 300 ms and tries
        // again, counting only real refusals.
        if (ReadBusyAnswer(answer))
            QThread::msleep(300);
        else
            ++refused;
    }
    StartupHarness harness(server.BaseUrl(), server.Host());
    ASSERT_TRUE(WriteStoredLogin(harness.settings, "demo", "demo123"));
    // A Wait step that really sleeps, so the throttling period has run out by the time the retry
    // goes out.
    harness.steps.Wait = [&harness](std::chrono::milliseconds wait) {
        harness.waits.push_back(wait);
        QThread::msleep(static_cast<unsigned long>(wait.count()));
    };
    StartupSequence sequence = harness.Sequence();

    EXPECT_EQ(sequence.FormActivate(), StartupOutcome::Running);
    // The log-in shows twice: the throttled one and the retry that got through.
    EXPECT_EQ(harness.calls, (Calls{"update", "sites", "login", "login", "contacts", "chat", "logos", "finish"}));
    ASSERT_EQ(harness.waits.size(), 2u) << "the first wait, then the one retry";
    EXPECT_GE(harness.waits[1], std::chrono::seconds(1));
    // The retry waits for what the service asked, within the sequence's upper bound.
    EXPECT_LE(harness.waits[1], StartupSequence::LongestRetryWait);
    EXPECT_TRUE(harness.dialogs.Seen().empty());
    EXPECT_EQ(harness.session.UserName, "demo");
}

// Busy and throttled answers end the start-up with what they are, after at most one retry, and
// never with the fatal messages of a service that is off line or answers nonsense.
TEST(StartupBusyService, ABusyServiceIsNamedAsSuch)
{
    struct Row
    {
        const char* name;
        std::string sitesAnswer; // a raw response; empty: the real service's directory
        std::string loginAnswer; // a raw response
        StartupOutcome outcome;
        Calls calls;
        // How many retry waits come on top of the one wait that every run makes.
        size_t retryWaits;
        std::string message;
    };
    // Asks for a retry after 2 seconds, which is short enough to be retried once.
    const std::string busyLogin = "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 2\r\nContent-Length: 4\r\n\r\nfail";
    // 300 s exceeds the retry limit, so there is no retry and the message gives 5 minutes; 2 s is
    // retried once and still busy; a busy directory is fetched again after 1 s and the run ends
    // before any log-in or finish.
    const Row rows[] = {
        {"a log-in throttled for long gets no retry", "",
         "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 300\r\nContent-Length: 4\r\n\r\nfail", StartupOutcome::Busy,
         Calls{"update", "sites", "login", "close(true)", "finish"}, 0,
         "Daubmate could not log you in now: the service is busy, try again in 5 minutes."},
        {"a log-in still throttled after its one retry", "", busyLogin, StartupOutcome::Busy,
         Calls{"update", "sites", "login", "login", "close(true)", "finish"}, 1,
         "Daubmate could not log you in now: the service is busy, try again in 2 seconds."},
        {"a busy directory", "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 4\r\n\r\nbusy",
         busyLogin, StartupOutcome::Busy, Calls{"update", "sites", "sites", "close(true)"}, 1,
         "Daubmate cannot start now: its system pages are busy, try again in 1 second."},
    };
    ServerProcess server(DaubmateServerProgram());
    ASSERT_TRUE(server.Started()) << server.Error();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh raw server for each row, giving that row's raw log-in response.
        RawTcpServer login(RawTcpServer::Answer(row.loginAnswer));
        std::optional<RawTcpServer> sites;
        // A raw sites server only for rows that give one; the others use the real service's
        // directory.
        if (!row.sitesAnswer.empty())
            sites.emplace(RawTcpServer::Answer(row.sitesAnswer));
        StartupHarness harness(server.BaseUrl(), server.Host());
        const ServicePages loginPages(login.Url("/sys/"), "127.0.0.1");
        const ServicePages sitesPages(sites ? sites->Url("/sys/") : server.BaseUrl(), "127.0.0.1");
        harness.steps.RunUpdate = [&](const UpdateFileProgress&) {
            harness.calls.push_back("update");
            return UpdateOutcome::NoChange;
        };
        // A busy directory is returned as the BusyAnswer itself, so the sequence can tell it apart
        // from a directory that failed to read.
        harness.steps.LoadSites = [&]() -> SitesLoad {
            harness.calls.push_back("sites");
            const std::string answer = sitesPages.FetchSites();
            if (const std::optional<BusyAnswer> busy = ReadBusyAnswer(answer))
                return *busy;
            return harness.sites.ReadDirectory(answer);
        };
        harness.steps.Login = [&](const std::string& user, const std::string& password, const std::string& version,
                                  const std::string& mac) {
            harness.calls.push_back("login");
            return loginPages.Login(user, password, version, mac);
        };
        StartupSequence sequence = harness.Sequence();
        EXPECT_EQ(sequence.FormActivate(), row.outcome);
        EXPECT_EQ(harness.calls, row.calls);
        // Every run has one wait, and each row adds its retry waits.
        EXPECT_EQ(harness.waits.size(), 1 + row.retryWaits);
        EXPECT_EQ(harness.dialogs.Seen(), (std::vector<ScriptedDialogs::Shown>{{Kind::Error, row.message}}));
    }
}

TEST(StartupSequence, StoredLogInWithoutPasswordCountsAsNone)
{
    StartupHarness harness("http://127.0.0.1:1/sys/", "127.0.0.1:1");
    // A password that is just a blank: once the ends are trimmed it is empty, so the whole stored
    // log-in counts as none.
    ASSERT_TRUE(WriteStoredLogin(harness.settings, "joe", " "));
    harness.steps.RunUpdate = [](const UpdateFileProgress&) { return UpdateOutcome::NoChange; };
    harness.steps.LoadSites = [] { return true; };
    std::vector<std::pair<std::string, std::string>> logins;
    harness.steps.Login = [&](const std::string& user, const std::string& password, const std::string&,
                              const std::string&) {
        logins.emplace_back(user, password);
        return std::string(R"(<l id="-1" sites="0"/>)");
    };
    StartupSequence sequence = harness.Sequence();
    // The empty log-in is refused; the new-user dialog follows, and the harness gives up in it.
    EXPECT_EQ(sequence.FormActivate(), StartupOutcome::GaveUp);
    // Both the user name and the password go out empty, not just the password.
    EXPECT_EQ(logins, (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
}

// A locked keyring is asked about again rather than treated as a first run.
TEST(StartupSequence, ALockedKeyringIsNoFirstRun)
{
    struct Row
    {
        const char* name;
        bool tryAgain;
        StartupOutcome outcome;
        Calls calls;
    };
    const Row rows[] = {
        {"unlocked when asked again", true, StartupOutcome::Running,
         Calls{"read", "read", "sites", "login joe", "contacts", "chat", "logos", "finish"}},
        {"the user stops", false, StartupOutcome::LoginLocked, Calls{"read", "close(true)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StartupHarness harness("http://127.0.0.1:1/sys/", "127.0.0.1:1");
        int reads = 0;
        harness.steps.ReadStoredLogin = [&] {
            harness.calls.push_back("read");
            // The first read reports the store as locked with no log-in; the second read gives the
            // stored "joe".
            return ++reads == 1 ? StoredLoginRead{std::nullopt, true}
                                : StoredLoginRead{StoredLogin{"joe", "pw"}, false};
        };
        harness.steps.RunUpdate = [](const UpdateFileProgress&) { return UpdateOutcome::NoChange; };
        harness.steps.LoadSites = [&] {
            harness.calls.push_back("sites");
            return true;
        };
        harness.steps.Login = [&](const std::string& user, const std::string&, const std::string&, const std::string&) {
            harness.calls.push_back("login " + user);
            return std::string(R"(<l id="7" sites="3"/>)");
        };
        harness.steps.DownloadLogos = [&](const StartupLogoProgress&) {
            harness.calls.push_back("logos");
            return true;
        };
        // The queued answer decides whether the locked store is read again or the start-up stops.
        harness.dialogs.QueueAnswer(row.tryAgain);
        StartupSequence sequence = harness.Sequence();
        EXPECT_EQ(sequence.FormActivate(), row.outcome);
        // The row that stops ends at once with LoginLocked: no sites, no log-in and no finish.
        EXPECT_EQ(harness.calls, row.calls) << "never the new-user dialog";
        EXPECT_EQ(harness.dialogs.Texts(), Calls{StartupSequence::LockedLoginMessage});
    }
}

// The stored copy of a log-in keeps neither blanks at its ends nor anything after a ";"; the run
// after the new-user dialog logs in with what the user typed.
TEST(StartupSequence, RunAfterTheNewUserDialogLogsInAsTyped)
{
    StartupHarness harness("http://127.0.0.1:1/sys/", "127.0.0.1:1");
    harness.steps.RunUpdate = [](const UpdateFileProgress&) { return UpdateOutcome::NoChange; };
    harness.steps.LoadSites = [] { return true; };
    harness.steps.DownloadLogos = [](const StartupLogoProgress&) { return true; };
    // Blanks at both ends and a ";" inside: the stored copy would lose them, so the second log-in
    // only works when it uses what was typed.
    const std::string password = " pa;ss ";
    std::vector<std::string> passwords;
    harness.steps.Login = [&](const std::string&, const std::string& typed, const std::string&, const std::string&) {
        passwords.push_back(typed);
        return std::string(typed == password ? R"(<l id="7" sites="3"/>)" : R"(<l id="-1" sites="0"/>)");
    };
    int shown = 0;
    // What the dialog does after a log-in the service accepted. A second dialog would mean the
    // typed log-in was refused: the user gives up then.
    harness.newUserDialog = [&] {
        // A second showing means the typed log-in was refused.
        if (++shown > 1)
            return false;
        EXPECT_TRUE(WriteStoredLogin(harness.settings, "joe", password));
        harness.session.UserName = "joe";
        harness.session.UserPassword = password;
        return true;
    };
    StartupSequence sequence = harness.Sequence();

    EXPECT_EQ(sequence.FormActivate(), StartupOutcome::Running);
    // The first log-in goes out empty, with nothing stored; the second uses the typed password
    // unchanged.
    EXPECT_EQ(passwords, (std::vector<std::string>{"", password}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(harness.session.UserPassword, password);
}

TEST(StartupSequence, UpdateProgressAndRestart)
{
    StartupHarness harness("http://127.0.0.1:1/sys/", "127.0.0.1:1");
    StartupSequence sequence = harness.Sequence();

    // A control file completing moves the bar to 0 of 100 and does not count as an update
    // download.
    sequence.UpdateEngineFileProgress("Daubmate.INF", 300, 300);
    EXPECT_FALSE(sequence.UpdateDownloaded());
    EXPECT_EQ(harness.view.statuses.back(), "Updating version...");
    EXPECT_EQ(std::make_pair(harness.view.maximum, harness.view.position), std::make_pair(int64_t{100}, int64_t{0}));

    // Progress on the program file counts as a download and sets the bar to its byte count, here
    // 4096 of 10000.
    sequence.UpdateEngineFileProgress("daubmate.exe_", 4096, 10000);
    EXPECT_TRUE(sequence.UpdateDownloaded());
    EXPECT_EQ(harness.view.statuses.back(), "Downloading 4096 of 10000 bytes.");
    EXPECT_EQ(std::make_pair(harness.view.maximum, harness.view.position),
              std::make_pair(int64_t{10000}, int64_t{4096}));

    // A restart under way ends the start-up after the update step; the bar is left full.
    harness.steps.RunUpdate = [](const UpdateFileProgress& progress) {
        progress("daubmate.exe_", 4096, 10000);
        return UpdateOutcome::Restarting;
    };
    // Made after RunUpdate is replaced, so this sequence uses the restarting step.
    StartupSequence restarting = harness.Sequence();
    EXPECT_EQ(restarting.FormActivate(), StartupOutcome::Updating);
    EXPECT_TRUE(restarting.UpdateDownloaded());
    // No call is recorded because the update step records nothing and the run ends right after it.
    EXPECT_TRUE(harness.calls.empty());
    EXPECT_FALSE(harness.view.closeTimer);
    // The bar is back on a scale of 100 and filled, though the last progress was 4096 of 10000.
    EXPECT_EQ(std::make_pair(harness.view.maximum, harness.view.position), std::make_pair(int64_t{100}, int64_t{100}));

    // Files fetched without a restart leave the client starting as usual.
    harness.steps.RunUpdate = [](const UpdateFileProgress& progress) {
        progress("readme.txt", 10, 20);
        return UpdateOutcome::FilesDownloaded;
    };
    // A failing sites step ends this run quickly, and the recorded call shows that the run went on
    // past the update.
    harness.steps.LoadSites = [&harness] {
        harness.calls.push_back("sites");
        return false;
    };
    StartupSequence downloaded = harness.Sequence();
    EXPECT_EQ(downloaded.FormActivate(), StartupOutcome::SystemOffline);
    // Only the sites step and the close: after downloaded files the sequence goes on to the
    // directory.
    EXPECT_EQ(harness.calls, (Calls{"sites", "close(true)"}));
}
} // namespace
