// The real daubmate-server on a fresh database, driven through the client's own transport,
// request builders and answer readers: the wire contract as the client meets it.
#include "service/HttpTransport.h"
#include "service/ServiceAnswers.h"
#include "service/ServicePages.h"
#include "support/FileBytes.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <set>
#include <sstream>

namespace {
// Folder the server serves its data from, set at build time; the logo and attention-picture checks
// compare downloaded bytes against the files in its logo subfolder.
const std::string ServerDataDir = DAUBMATE_SERVER_DATA_DIR;
// Written to the chat password file before the server starts. The login test expects it back
// verbatim as IRCPassword, and the output test expects it never to appear in what the server
// prints.
const std::string ChatSecret = "chat-secret-7Qx9";

// The rows of an admin listing, without its header line, split at tabs.
std::vector<std::vector<std::string>> Rows(const std::string& listing)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(listing);
    std::string line;
    // Dropping the first line means a listing with only its header gives an empty vector, which
    // the tests compare against row counts.
    std::getline(lines, line); // header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream parts(line);
        // getline with a tab delimiter drops an empty trailing field, so "a\tb\t" gives two
        // fields, while "a\t\tb" gives three with an empty middle one.
        while (std::getline(parts, field, '\t'))
            fields.push_back(field);
        // A blank line still adds a row, as an empty vector.
        rows.push_back(fields);
    }
    return rows;
}

// Written before the server starts, which reads it once.
std::string WriteChatPassword(const TempDir& dir)
{
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned and handed to the server.
    std::ofstream(dir.File("chat-password")) << ChatSecret << "\n";
    return dir.File("chat-password");
}

// Each test gets its own temporary folder, chat password file and server process. Members are
// built in declaration order, so m_dir exists before the file is written, and the file exists
// before m_server starts with its path.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test, printing the server's error text, if the process did not come up;
        // m_pages is pointed at the real host only after this check.
        ASSERT_TRUE(m_server.Started()) << m_server.Error();
        m_pages = ServicePages::ForHost(m_server.Host());
    }

    // Absolute http URL on the running server, used both to compare with URLs the server writes
    // into its answers and to make raw requests.
    std::string Url(const std::string& target) const { return "http://" + m_server.Host() + target; }

    ServerProcess::AdminResult Admin(const std::vector<std::string>& args) { return m_server.RunAdmin(args); }

    // Runs one admin command with no options and returns its rows without the header; a non-zero
    // exit code is reported as a failure, but the rows are still returned.
    std::vector<std::vector<std::string>> AdminRows(const std::string& command)
    {
        const auto result = Admin({command});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return Rows(result.out);
    }

    // A page requested with the raw target, for requests the client's builders cannot make.
    std::string GetRaw(const std::string& target) { return HttpGetText(Url(target)); }

    // Logs in with a fixed version and adapter address and returns the id the server gave. An
    // unparseable answer yields "unreadable", which never equals a real id or "-1".
    std::string LogInId(const std::string& user, const std::string& password)
    {
        const auto login = ReadLoginAnswer(m_pages.Login(user, password, "1.0.0.1", "00-1A-2B-3C-4D-5E"));
        return login ? login->Id : "unreadable";
    }

    TempDir m_dir;
    // Initialised from m_dir, so it must stay declared after m_dir and before m_server, which
    // reads the path.
    std::string m_chatPasswordFile = WriteChatPassword(m_dir);
    // The server gets the chat host and port, the chat password file and the access log. The login
    // test checks the first three in its answer, and the output test relies on the access log.
    ServerProcess m_server{DaubmateServerProgram(),
                           {"--chat-host", "127.0.0.1", "--chat-port", "16667", "--chat-password-file",
                            m_chatPasswordFile, "--access-log"}};
    // Placeholder address, replaced in SetUp once the server's host is known.
    ServicePages m_pages = ServicePages::ForHost("127.0.0.1:1");
};

TEST_F(ServerTest, LogInRefusedOrAccepted)
{
    struct Case
    {
        const char* name;
        std::string user;
        std::string password;
        bool accepted;
    };
    // User names match in any letter case, but passwords must match exactly. Quotes, empty input
    // and 5000-character input must each be refused with a readable login answer rather than an
    // error page.
    const Case cases[] = {
        {"demo user", "demo", "demo123", true},
        {"second demo user", "bingofan", "daub2026", true},
        {"name in other letter case", "DeMo", "demo123", true},
        {"wrong password", "demo", "demo124", false},
        {"password in other letter case", "demo", "DEMO123", false},
        {"unknown user", "nobody", "demo123", false},
        {"empty password", "demo", "", false},
        {"quote in name", "demo' OR '1'='1", "x", false},
        {"quote in password", "demo", "' OR '1'='1' --", false},
        {"over-long name", std::string(5000, 'd'), "demo123", false},
        {"over-long password", "demo", std::string(5000, 'p'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = m_pages.Login(c.user, c.password, "1.0.0.1", "00-1A-2B-3C-4D-5E");
        const auto login = ReadLoginAnswer(answer);
        // Even a refused login must give a parseable answer; ASSERT ends the test at the first
        // unreadable one.
        ASSERT_TRUE(login.has_value()) << answer;
        if (c.accepted) {
            // An accepted login carries the fresh database's site count of 12, the chat host and
            // port from the command line, and the password from the file.
            EXPECT_NE(login->Id, "-1");
            EXPECT_EQ(login->Sites, 12);
            EXPECT_EQ(login->IRCServer, "127.0.0.1");
            EXPECT_EQ(login->IRCPort, "16667");
            EXPECT_EQ(login->IRCPassword, ChatSecret);
            EXPECT_NE(login->Email.find("@daubmate.example"), std::string::npos);
        } else {
            EXPECT_TRUE(login->Refused());
            // The change-user dialog looks for exactly this text.
            EXPECT_NE(answer.find("id=\"-1\""), std::string::npos);
            // A refused login must not carry the chat password.
            EXPECT_EQ(login->IRCPassword, "");
        }
    }
    // Without version and adapter address the request is incomplete.
    for (const std::string target : {"/sys/dmt_login.jsp", "/sys/dmt_login.jsp?un=demo&pw=demo123"}) {
        SCOPED_TRACE(target);
        // Raw targets skip the builders, which always add version and adapter address; both still
        // give a readable refusal.
        const auto login = ReadLoginAnswer(GetRaw(target));
        ASSERT_TRUE(login.has_value());
        EXPECT_TRUE(login->Refused());
    }
}

TEST_F(ServerTest, AccountCreatedThenTakenThenPasswordChanged)
{
    // Name comparison ignores case: once "Newbie" exists, "newbie" is taken, and so is the preset
    // user "demo".
    EXPECT_EQ(ReadCreateAccountAnswer(m_pages.CreateAccount("Newbie", "first pass", "newbie@mail.example")),
              CreateAccountResult::Created);
    EXPECT_EQ(ReadCreateAccountAnswer(m_pages.CreateAccount("newbie", "other pass", "other@mail.example")),
              CreateAccountResult::NameTaken);
    EXPECT_EQ(ReadCreateAccountAnswer(m_pages.CreateAccount("demo", "x password", "x@mail.example")),
              CreateAccountResult::NameTaken);

    const std::string id = LogInId("Newbie", "first pass");
    ASSERT_NE(id, "-1");
    // The old password is the proof for the change. Afterwards only the new password logs in, and
    // it gives the same id. The braces in the new password must survive the round trip.
    EXPECT_TRUE(ReadChangePasswordAnswer(m_pages.ChangePassword(id, "second{pass}", "first pass")));
    EXPECT_EQ(LogInId("Newbie", "first pass"), "-1");
    EXPECT_EQ(LogInId("Newbie", "second{pass}"), id);

    // Searching by "n" finds only Newbie, so neither preset user's name begins with n.
    const UserList found = ReadUserList(m_pages.SearchContacts("n"));
    ASSERT_TRUE(found.Complete);
    ASSERT_EQ(found.Users.size(), 1u);
    EXPECT_EQ(found.Users[0].UserName, "Newbie");
    EXPECT_EQ(found.Users[0].Id, id);
}

TEST_F(ServerTest, AccountRequestsWithBadInputChangeNothing)
{
    const std::string base = "/sys/dmt_client.jsp";
    struct Case
    {
        const char* name;
        std::string url;
    };
    // Each case name states the input rule it probes. Every request must read as Refused, whether
    // the fault is in the name, the password or the e-mail address, or in a missing, unknown or
    // repeated action.
    const Case creates[] = {
        {"underscore in name", m_pages.CreateAccountUrl("new_user", "password1", "a@mail.example")},
        {"name starts with a digit", m_pages.CreateAccountUrl("9lives", "password1", "a@mail.example")},
        {"name starts with a dash", m_pages.CreateAccountUrl("-dash", "password1", "a@mail.example")},
        {"name of 21 characters", m_pages.CreateAccountUrl(std::string(21, 'a'), "password1", "a@mail.example")},
        {"blank in name", m_pages.CreateAccountUrl("two words", "password1", "a@mail.example")},
        {"sql in name", m_pages.CreateAccountUrl("x');DROP TABLE users;--", "password1", "a@mail.example")},
        {"byte above 127 in name", m_pages.CreateAccountUrl("caf\xE9", "password1", "a@mail.example")},
        {"empty password", m_pages.CreateAccountUrl("okname", "", "a@mail.example")},
        {"semicolon in password", m_pages.CreateAccountUrl("okname", "a;b", "a@mail.example")},
        {"over-long password", m_pages.CreateAccountUrl("okname", std::string(1000, 'p'), "a@mail.example")},
        {"no e-mail address", m_pages.CreateAccountUrl("okname", "password1", "no-at-sign")},
        {"sql in e-mail", m_pages.CreateAccountUrl("okname", "password1", "a@b.example' OR 1=1")},
        {"e-mail missing", Url(base + "?ac=N&p1=okname&p2=pw")},
        {"unknown action", Url(base + "?ac=X&p1=okname&p2=password1&p3=a%40mail.example")},
        {"no action", Url(base)},
        {"action twice", Url(base + "?ac=N&ac=P&p1=okname&p2=password1&p3=a%40mail.example")},
    };
    for (const Case& c : creates) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadCreateAccountAnswer(HttpGetText(c.url)), CreateAccountResult::Refused);
    }
    // Still only the two preset users, so none of the sixteen requests created an account.
    EXPECT_EQ(AdminRows("users").size(), 2u);

    // The attack a shared address allowed: logged in as demo, change bingofan's password.
    ASSERT_NE(LogInId("demo", "demo123"), "-1");
    ASSERT_NE(LogInId("bingofan", "daub2026"), "-1");
    // Each change targets an account without its own current password as proof, or carries an
    // unusable id or new password; none may succeed.
    const Case changes[] = {
        {"no proof", Url(base + "?ac=P&p1=2&p2=hacked12")},
        {"empty proof", m_pages.ChangePasswordUrl("2", "hacked12", "")},
        {"the caller's own password", m_pages.ChangePasswordUrl("2", "hacked12", "demo123")},
        {"id not a number", m_pages.ChangePasswordUrl("1 OR 1=1", "hacked12", "demo123")},
        {"unknown id", m_pages.ChangePasswordUrl("999", "hacked12", "demo123")},
        {"empty password", m_pages.ChangePasswordUrl("1", "", "demo123")},
        {"short password", m_pages.ChangePasswordUrl("1", "hacked", "demo123")},
        {"semicolon in password", m_pages.ChangePasswordUrl("1", "hac;ked12", "demo123")},
        {"id missing", Url(base + "?ac=P&p2=hacked12&p3=demo123")},
    };
    for (const Case& c : changes) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadChangePasswordAnswer(HttpGetText(c.url)));
    }
    // Both preset users still log in with their original passwords and get ids 1 and 2, so no
    // change went through.
    EXPECT_EQ(LogInId("demo", "demo123"), "1");
    EXPECT_EQ(LogInId("bingofan", "daub2026"), "2");
}

TEST_F(ServerTest, DirectoryListsEverySiteWithAllElements)
{
    const std::string answer = m_pages.FetchSites();
    pugi::xml_document document;
    // parse_ws_pcdata keeps whitespace-only text as nodes, so stray whitespace between items shows
    // up as a non-element child in the loop below.
    ASSERT_TRUE(document.load_string(answer.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
    const pugi::xml_node root = document.document_element();
    // The size attribute and the number of element children must both be 12.
    EXPECT_EQ(root.attribute("size").as_int(), 12);
    int items = 0;
    for (pugi::xml_node item : root.children()) {
        EXPECT_EQ(item.type(), pugi::node_element) << "only items may be children of the root";
        ++items;
    }
    EXPECT_EQ(items, 12);

    const auto sites = ReadSiteDirectory(answer);
    ASSERT_TRUE(sites.has_value());
    ASSERT_EQ(sites->size(), 12u);
    std::vector<std::string> positions;
    for (const SiteEntry& site : *sites)
        positions.push_back(site.Position);
    // Positions come in ascending order and may repeat, as the three sites at 5 and the two at 99
    // show.
    EXPECT_EQ(positions, (std::vector<std::string>{"1", "2", "3", "5", "5", "5", "10", "11", "12", "13", "99", "99"}));

    const SiteEntry& first = sites->front();
    EXPECT_EQ(first.ID, "101");
    EXPECT_EQ(first.Name, "Lucky Lantern Bingo");
    // Site URLs are absolute on the server's own host. DescriptionURL keeps a raw blank, which
    // DemoSitesHavePagesAndRealSitesNone encodes before requesting it.
    EXPECT_EQ(first.SiteURL, Url("/demo/101/?ref=daubmate"));
    EXPECT_EQ(first.RegisterURL, Url("/demo/101/register?ref=daubmate&offer=welcome"));
    EXPECT_EQ(first.DescriptionURL, Url("/demo/101/about us.html"));
    EXPECT_EQ(first.Status, "N");
    EXPECT_EQ((*sites)[4].Name, "Thistle &amp; Rose Bingo") << "names are markup, where & marks a mnemonic";

    // The client downloads each ImageURL unchanged and the attention picture from the base.
    for (const SiteEntry& site : *sites) {
        SCOPED_TRACE(site.ID);
        // Each logo URL has the form /sys/logo/<id>_logo.gif, and its download must match the file
        // in the data folder byte for byte.
        EXPECT_EQ(site.ImageURL, Url("/sys/logo/" + site.ID + "_logo.gif"));
        const std::string file = m_dir.File(site.ID + "_logo.gif");
        ASSERT_TRUE(HttpDownloadFile(site.ImageURL, file));
        EXPECT_EQ(ReadFile(file), ReadFile(ServerDataDir + "/logo/" + site.ID + "_logo.gif"));
    }
    // The attention picture comes from the pages' own URL, not from any site entry.
    ASSERT_TRUE(HttpDownloadFile(m_pages.AttentionPictureUrl(), m_dir.File("mess-attention.gif")));
    EXPECT_EQ(ReadFile(m_dir.File("mess-attention.gif")), ReadFile(ServerDataDir + "/logo/mess-attention.gif"));
}

TEST_F(ServerTest, ContactSearchByFirstLetterInEitherCase)
{
    struct Case
    {
        const char* name;
        std::string prefix;
        std::vector<std::string> users;
    };
    // The search takes one letter and matches names in either case. "q" matches nobody and still
    // gives a complete, empty list.
    const Case cases[] = {
        {"lower case", "d", {"demo"}},
        {"upper case", "D", {"demo"}},
        {"other user", "b", {"bingofan"}},
        {"nobody", "q", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UserList list = ReadUserList(m_pages.SearchContacts(c.prefix));
        ASSERT_TRUE(list.Complete);
        std::vector<std::string> names;
        for (const UserEntry& user : list.Users)
            names.push_back(user.UserName);
        EXPECT_EQ(names, c.users);
    }
    // Anything but a single letter gets an error answer rather than an empty list: a digit, two
    // letters, quotes, an empty prefix or a percent sign.
    for (const std::string prefix : {"1", "de", "' OR 1=1", "", "%"}) {
        SCOPED_TRACE(prefix);
        EXPECT_TRUE(IsErrorAnswer(m_pages.SearchContacts(prefix)));
    }
    // Without a prefix parameter the page is an error too.
    EXPECT_TRUE(IsErrorAnswer(GetRaw("/sys/dmt_contact.jsp")));
}

TEST_F(ServerTest, AlertsFollowTheAdminCommands)
{
    // Accepts only ids the fresh directory holds: three characters between "101" and "112" by
    // string comparison, so "1010" and "99" fail.
    const auto known = [](const std::string& id) { return id.size() == 3 && id >= "101" && id <= "112"; };
    AlertList alerts = ReadAlertList(m_pages.FetchAlerts(), known);
    ASSERT_TRUE(alerts.Complete);
    std::vector<std::string> ids;
    for (const AlertEntry& alert : alerts.Alerts)
        ids.push_back(alert.SponsorId);
    // The fresh database holds alerts for six sites; 106 is the fourth, hence the index 3 below.
    EXPECT_EQ(ids, (std::vector<std::string>{"101", "102", "104", "106", "108", "109"}));
    const AlertEntry& deposit = alerts.Alerts[3];
    EXPECT_EQ(deposit.Deposit, "Deposit \xA3"
                               "10, play with \xA3"
                               "30");
    EXPECT_EQ(deposit.DepositURL, Url("/demo/106/?offer=deposit&amount=10"));
    EXPECT_EQ(deposit.Event, "");
    // 7 * 24 * 60 = 10080, a week counted in minutes.
    EXPECT_EQ(deposit.TTL, 7 * 24 * 60);
    EXPECT_EQ(alerts.Alerts[5].Jackpot, "Rainbow jackpot \xA3"
                                        "1,000 must go by midnight");
    EXPECT_EQ(alerts.Alerts[5].Event, "Happy hour: cards half price 8-9pm");

    // Publishing for 103 adds that site. The text and the link, with &, angle brackets and a
    // blank, must come back unchanged through the feed.
    auto result = Admin({"alert-publish", "--site", "103", "--kind", "hotnews", "--text", "Bingo & more <tonight>",
                         "--link", "https://daub-street.example/a b?x=1&y=2", "--ttl", "5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Clearing 102's event removes 102 from the list entirely, so that was the only kind it held.
    result = Admin({"alert-clear", "--site", "102", "--kind", "event"});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    alerts = ReadAlertList(m_pages.FetchAlerts(), known);
    ASSERT_TRUE(alerts.Complete);
    ids.clear();
    for (const AlertEntry& alert : alerts.Alerts)
        ids.push_back(alert.SponsorId);
    // 102 is gone and 103 is in, and the list stays ordered by site id.
    EXPECT_EQ(ids, (std::vector<std::string>{"101", "103", "104", "106", "108", "109"}));
    EXPECT_EQ(alerts.Alerts[1].HotNews, "Bingo & more <tonight>");
    EXPECT_EQ(alerts.Alerts[1].HotNewsURL, "https://daub-street.example/a b?x=1&y=2");
    EXPECT_EQ(alerts.Alerts[1].TTL, 5);

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
    };
    // Each command must exit with code 2; clearing a kind the site does not hold also counts as a
    // refusal.
    const Case refused[] = {
        {"unknown site", {"alert-publish", "--site", "999", "--kind", "event", "--text", "t", "--ttl", "5"}},
        {"unknown kind", {"alert-publish", "--site", "101", "--kind", "bogus", "--text", "t", "--ttl", "5"}},
        {"ttl not a number", {"alert-publish", "--site", "101", "--kind", "event", "--text", "t", "--ttl", "5m"}},
        {"no text", {"alert-publish", "--site", "101", "--kind", "event", "--ttl", "5"}},
        {"nothing to clear", {"alert-clear", "--site", "110", "--kind", "event"}},
        {"unknown option", {"alerts", "--everything"}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Admin(c.args).exitCode, 2);
    }
    // The refused commands changed nothing: the listing still has one row per site and kind after
    // the publish and clear above.
    EXPECT_EQ(AdminRows("alerts").size(), 6u + 1u); // 109 holds two kinds
}

TEST_F(ServerTest, SitesAddedChangedAndRemovedByTheOperator)
{
    // Reads the directory as "id:position:name" strings. An unreadable answer gives an empty
    // vector, so the size checks fail instead of indexing past the end.
    const auto directory = [&] {
        std::vector<std::string> entries;
        for (const SiteEntry& site : ReadSiteDirectory(m_pages.FetchSites()).value_or(std::vector<SiteEntry>{}))
            entries.push_back(site.ID + ":" + site.Position + ":" + site.Name);
        return entries;
    };
    // The new site "7a" at position 12 lands at index 9, after 109, which also holds position 12.
    ASSERT_EQ(Admin({"site-set", "--id", "7a", "--name", "Night Owl Bingo", "--position", "12", "--site-url",
                     "https://owl.example/?a=1&b=2", "--status", "N"})
                  .exitCode,
              0);
    auto entries = directory();
    ASSERT_EQ(entries.size(), 13u);
    EXPECT_EQ(entries[8], "109:12:Rainbow Ball Bingo");
    EXPECT_EQ(entries[9], "7a:12:Night Owl Bingo");

    // Only the name and position are given, so the URL and status stay from the earlier set, and
    // position 99 moves the site to the end.
    ASSERT_EQ(Admin({"site-set", "--id", "7a", "--name", "Night Owl", "--position", "99"}).exitCode, 0);
    entries = directory();
    EXPECT_EQ(entries.back(), "7a:99:Night Owl");
    const auto sites = ReadSiteDirectory(m_pages.FetchSites());
    ASSERT_TRUE(sites.has_value());
    EXPECT_EQ(sites->back().SiteURL, "https://owl.example/?a=1&b=2") << "fields not given stay";
    EXPECT_EQ(sites->back().Status, "N");

    // Removing 101 also removes its alerts. This is checked with a filter that accepts every id,
    // so no alert for 101 is hidden by the filter.
    ASSERT_EQ(Admin({"site-remove", "--id", "101"}).exitCode, 0);
    entries = directory();
    EXPECT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries.front(), "102:2:Meadow Bingo");
    const AlertList alerts = ReadAlertList(m_pages.FetchAlerts(), [](const std::string&) { return true; });
    EXPECT_TRUE(std::none_of(alerts.Alerts.begin(), alerts.Alerts.end(),
                             [](const AlertEntry& alert) { return alert.SponsorId == "101"; }));

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
    };
    // Each command must exit with code 2 and leave the directory at its 12 entries.
    const Case refused[] = {
        {"capital letters in the ID", {"site-set", "--id", "Big", "--name", "B", "--position", "1"}},
        {"slash in the ID", {"site-set", "--id", "../x", "--name", "B", "--position", "1"}},
        {"new site without name", {"site-set", "--id", "200", "--position", "1"}},
        {"position above 99", {"site-set", "--id", "200", "--name", "B", "--position", "100"}},
        {"position not a number", {"site-set", "--id", "200", "--name", "B", "--position", "1; DROP TABLE sites"}},
        {"unknown status", {"site-set", "--id", "102", "--status", "X"}},
        {"remove unknown site", {"site-remove", "--id", "200"}},
        {"no command", {}},
        {"unknown command", {"drop-everything"}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Admin(c.args).exitCode, 2);
    }
    EXPECT_EQ(directory().size(), 12u);

    // An admin command against a database file that does not exist must exit with code 2 and must
    // not create the file, so a mistyped path leaves no new empty database.
    QProcess typo;
    typo.start(QString::fromStdString(DaubmateServerProgram()),
               {"admin", "--db", QString::fromStdString(m_dir.File("typo.db")), "sites"});
    // The wait is capped at 30 seconds, so a hung admin process fails the test instead of blocking
    // it.
    ASSERT_TRUE(typo.waitForFinished(30000));
    EXPECT_EQ(typo.exitCode(), 2);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("typo.db")));
}

TEST_F(ServerTest, SystemMessagesAfterTheLastIdSeen)
{
    // lid -1 asks for every message; the fresh database holds only the welcome message, with id 1.
    MessageList list = ReadMessageList(m_pages.FetchSystemMessage(-1, "1"));
    ASSERT_TRUE(list.Complete);
    ASSERT_EQ(list.Messages.size(), 1u);
    EXPECT_EQ(list.Messages[0].IdValue, 1);
    EXPECT_EQ(list.Messages[0].URL, Url("/help"));
    EXPECT_NE(list.Messages[0].Msg.find("<b>Welcome to Daubmate!</b>"), std::string::npos);

    // A posted message takes the next id, 2.
    ASSERT_EQ(
        Admin({"message-post", "--text", "Server maintenance at 3am", "--url", "http://x.example/", "--ttl", "60"})
            .exitCode,
        0);
    list = ReadMessageList(m_pages.FetchSystemMessage(-1, "1"));
    ASSERT_EQ(list.Messages.size(), 2u);
    EXPECT_EQ(list.Messages[1].IdValue, 2);
    // lid is the last id already seen: 1 returns only message 2, and 2 returns a complete, empty
    // list.
    list = ReadMessageList(m_pages.FetchSystemMessage(1, "1"));
    ASSERT_EQ(list.Messages.size(), 1u);
    EXPECT_EQ(list.Messages[0].Msg, "Server maintenance at 3am");
    EXPECT_EQ(list.Messages[0].TTL, 60);
    list = ReadMessageList(m_pages.FetchSystemMessage(2, "1"));
    EXPECT_TRUE(list.Complete);
    EXPECT_TRUE(list.Messages.empty());

    // A non-numeric lid, SQL after the number, -2 (although -1 is accepted), extra text in uid, a
    // missing uid and no parameters at all each give an error answer.
    for (const std::string target :
         {"/sys/dmt_msg.jsp?lid=abc&uid=1", "/sys/dmt_msg.jsp?lid=1%3BDROP&uid=1", "/sys/dmt_msg.jsp?lid=-2&uid=1",
          "/sys/dmt_msg.jsp?lid=1&uid=1%20OR%201%3D1", "/sys/dmt_msg.jsp?lid=1", "/sys/dmt_msg.jsp"}) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(IsErrorAnswer(GetRaw(target)));
    }
}

TEST_F(ServerTest, ClicksAreRecorded)
{
    // The two goto clicks on 101 are counted together, as one row with count 2 in the listing
    // below.
    EXPECT_EQ(m_pages.TrackClick("101", TrackGotoLink), "ok");
    EXPECT_EQ(m_pages.TrackClick("101", TrackGotoLink), "ok");
    EXPECT_EQ(m_pages.TrackClick("101", TrackJackpotPopup), "ok");
    EXPECT_EQ(m_pages.TrackClick("110", TrackRegisterLink), "ok");
    EXPECT_EQ(m_pages.TrackMessage("1"), "ok");

    struct Case
    {
        const char* name;
        std::string answer;
    };
    // The answers are fetched while the array is built, so all these requests run before the
    // clicks listing is read.
    const Case refused[] = {
        {"unknown site", m_pages.TrackClick("999", TrackGotoLink)},
        {"position out of range", m_pages.TrackClick("101", 9)},
        {"position zero", m_pages.TrackClick("101", 0)},
        {"sql in site", m_pages.TrackClick("1' OR '1'='1", TrackGotoLink)},
        {"unknown message", m_pages.TrackMessage("99")},
        {"message id not a number", m_pages.TrackMessage("1 OR 1=1")},
        {"site missing", GetRaw("/sys/dmt_track.jsp?pos=1")},
        {"sql in position", GetRaw("/sys/dmt_track.jsp?site=101&pos=1%20OR%201%3D1")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsErrorAnswer(c.answer)) << c.answer;
    }
    // The columns are site, position and count. The rows tie TrackGotoLink to position 1,
    // TrackJackpotPopup to 3 and TrackRegisterLink to 6, and the message click is listed as
    // "message 1" at position 0. None of the refused requests left a row.
    EXPECT_EQ(AdminRows("clicks"),
              (std::vector<std::vector<std::string>>{
                  {"101", "1", "2"}, {"101", "3", "1"}, {"110", "6", "1"}, {"message 1", "0", "1"}}));
}

TEST_F(ServerTest, InvitationsGoToTheOutboxOnly)
{
    // Outbox columns as read below: 1 holds the user id, 2 the address, 3 the invited name and 4
    // the sender's name.
    EXPECT_EQ(m_pages.SendInvitation("mary.ann@mail.example", "1", "Mary Ann", "John"), "ok");
    const std::string bobby = "Robert'); DROP TABLE invitations;--";
    EXPECT_EQ(m_pages.SendInvitation("bobby@mail.example", "2", bobby, "Mum \"quoted\""), "ok");
    // Refused cases: a non-numeric or unknown user id, an address without @, and an empty or
    // 500-character invited name.
    for (const std::string& answer :
         {m_pages.SendInvitation("mary.ann@mail.example", "abc", "Mary Ann", "John"),
          m_pages.SendInvitation("mary.ann@mail.example", "999", "Mary Ann", "John"),
          m_pages.SendInvitation("not an address", "1", "Mary Ann", "John"),
          m_pages.SendInvitation("mary.ann@mail.example", "1", "", "John"),
          m_pages.SendInvitation("mary.ann@mail.example", "1", std::string(500, 'M'), "John")}) {
        EXPECT_TRUE(IsErrorAnswer(answer)) << answer;
    }
    // Only the two accepted invitations are stored, in the order they were sent.
    const auto outbox = AdminRows("outbox");
    ASSERT_EQ(outbox.size(), 2u);
    EXPECT_EQ(outbox[0][1], "1");
    EXPECT_EQ(outbox[0][2], "mary.ann@mail.example");
    EXPECT_EQ(outbox[0][3], "Mary Ann");
    EXPECT_EQ(outbox[1][3], bobby) << "kept as text, never run as SQL";
    EXPECT_EQ(outbox[1][4], "Mum \"quoted\"");
}

TEST_F(ServerTest, BrowserPagesAndFilesStayInsideTheDataFolder)
{
    // The alert history page renders alert texts as markup and links Hot News to the site's own
    // URL.
    const std::string history = HttpGetText(m_pages.AlertHistoryPageUrl());
    EXPECT_NE(history.find("Latest Alerts"), std::string::npos);
    EXPECT_NE(history.find("Rainbow Ball Bingo"), std::string::npos);
    EXPECT_NE(history.find("<td><b>New:</b> a 90-ball room opens tonight</td>"), std::string::npos)
        << "alert texts render as the popup's markup";
    EXPECT_NE(history.find("<a href=\"" + Url("/demo/108/?offer=news") + "\">Hot News</a>"), std::string::npos)
        << history;
    EXPECT_NE(HttpGetText(m_pages.HelpPageUrl()).find("Daubmate Help"), std::string::npos);

    // Each target names a file outside the served folders, reaches one through .. (plain or with
    // %2F), names a hidden file or a bare folder, or asks for a page that does not exist. Every
    // one must give an error answer.
    for (const std::string target : {"/sys/Daubmate.INF", "/sys/logo/../help.html", "/sys/logo/..%2Fhelp.html",
                                     "/sys/logo/..%2F..%2FCMakeLists.txt", "/sys/logo/.hidden", "/sys/logo/",
                                     "/sys/update/..%2Fhelp.html", "/sys/nothing.jsp", "/etc/passwd"}) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(IsErrorAnswer(GetRaw(target)));
    }
}

TEST_F(ServerTest, DemoSitesHavePagesAndRealSitesNone)
{
    const auto sites = ReadSiteDirectory(m_pages.FetchSites());
    ASSERT_TRUE(sites.has_value());
    // Every URL of a demo site leads to a page headed with the site's name.
    for (const SiteEntry& site : *sites) {
        SCOPED_TRACE(site.ID);
        for (std::string address : {site.SiteURL, site.RegisterURL, site.DescriptionURL}) {
            // As a browser sends it.
            for (size_t blank = address.find(' '); blank != std::string::npos; blank = address.find(' '))
                address.replace(blank, 1, "%20");
            const std::string page = HttpGetText(address);
            EXPECT_NE(page.find("<h1>" + site.Name + "</h1>"), std::string::npos) << address << "\n" << page;
        }
    }
    EXPECT_NE(GetRaw("/demo/109/").find("<td>Happy hour: cards half price 8-9pm</td>"), std::string::npos);

    // Once 101's site URL points elsewhere and 120 is created with an outside URL, neither has
    // demo pages. Unknown sites, extra path parts, a missing trailing slash and a .. step are
    // errors too.
    ASSERT_EQ(Admin({"site-set", "--id", "101", "--site-url", "https://lucky.example.com/"}).exitCode, 0);
    ASSERT_EQ(Admin({"site-set", "--id", "120", "--name", "Real Bingo", "--position", "7", "--site-url",
                     "https://real.example.com/"})
                  .exitCode,
              0);
    for (const std::string target : {"/demo/101/", "/demo/120/", "/demo/120/register", "/demo/999/", "/demo/102/x",
                                     "/demo/102", "/demo/102/register/x", "/demo/../sys/dmt_alert.jsp"}) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(IsErrorAnswer(GetRaw(target)));
    }
    // 102 keeps its register page, so changing 101 affected only that site.
    EXPECT_FALSE(IsErrorAnswer(GetRaw("/demo/102/register")));
}

TEST_F(ServerTest, AbsurdRequestsAreRefusedAndTheServerGoesOn)
{
    // Numeric ids of 100000 and 5000 digits and a 3000-letter search prefix each get an error
    // answer. The last request shows the same server process still answers normally.
    EXPECT_TRUE(IsErrorAnswer(GetRaw("/sys/dmt_msg.jsp?lid=" + std::string(100000, '1') + "&uid=1")));
    EXPECT_TRUE(IsErrorAnswer(GetRaw("/sys/dmt_msg.jsp?lid=" + std::string(5000, '1') + "&uid=1")));
    EXPECT_TRUE(IsErrorAnswer(m_pages.SearchContacts(std::string(3000, 'x'))));
    EXPECT_TRUE(ReadMessageList(m_pages.FetchSystemMessage(-1, "1")).Complete);
}

TEST_F(ServerTest, NoPasswordOrHashInTheServerOutput)
{
    // One good login, one wrong login, an account created and its password changed: each password
    // passes through the server at least once.
    LogInId("demo", "demo123");
    LogInId("demo", "WrongSecret55");
    ASSERT_EQ(ReadCreateAccountAnswer(m_pages.CreateAccount("keeper", "Sup3rSecret", "k@mail.example")),
              CreateAccountResult::Created);
    const std::string id = LogInId("keeper", "Sup3rSecret");
    ASSERT_TRUE(ReadChangePasswordAnswer(m_pages.ChangePassword(id, "N3wSecret!", "Sup3rSecret")));
    const std::string users = Admin({"users"}).out;
    // The users listing must not show stored password hashes, which start with $argon2.
    EXPECT_EQ(users.find("$argon2"), std::string::npos);

    // Stops the server and collects everything it printed; exit code 0 means it stopped cleanly.
    // The access log line shows logging was on, so the absence of every password, the hash prefix
    // and the chat secret is meaningful.
    const std::string output = m_server.StopAndCollectOutput();
    EXPECT_EQ(m_server.ExitCode(), 0);
    EXPECT_NE(output.find("GET /sys/dmt_login.jsp 200"), std::string::npos) << "the access log is on";
    for (const std::string secret :
         {"demo123", "daub2026", "WrongSecret55", "Sup3rSecret", "N3wSecret!", "$argon2", ChatSecret.c_str()}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(output.find(secret), std::string::npos);
    }
}
} // namespace
