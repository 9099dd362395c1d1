// The pages and the storage driven directly, with a clock the test moves; every case that
// touches the storage runs against SQLite and against PostgreSQL.
#include "server/ServerPages.h"

#include "server/AnswerText.h"
#include "server/BackendTest.h"
#include "server/ChatToken.h"
#include "server/DemoSeed.h"
#include "server/InputRules.h"
#include "server/PeerAddress.h"
#include "server/ServerCommandLine.h"
#include "server/SqliteStorage.h"
#include "server/TestDatabase.h"
#include "server/XmlDocumentWriter.h"
#include "support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>
#include <thread>

namespace {
// A fixed epoch second where every test clock starts, so expiries and waits work out to known
// numbers.
constexpr int64_t Start = 1'800'000'000;

// Each case runs against the backend named by the test parameter. SetUp opens a storage from the
// fixture's database, builds the pages over it with a clock that reads m_now, and saves sites 101
// and 102.
class PagesTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // If the base set-up skipped this backend, nothing is opened and no page object exists.
        if (IsSkipped())
            return;
        m_storagePointer = m_database.Open();
        m_storage = m_storagePointer.get();
        m_pages.emplace(*m_storage, m_hasher, ServiceSettings{"", {{"chat.example", "6667"}}, "", "127.0.0.1:9"},
                        [this] { return m_now; });
        // The alert tests expect site 101 to list before 102.
        m_storage->SaveSite({"101", "First", "http://a.example/", "", "", 1, ""});
        m_storage->SaveSite({"102", "Second", "http://b.example/", "", "", 5, ""});
    }

    // Builds a request from the path, the parameters, an empty Host header and the peer address.
    // The multimap lets a case send the same parameter twice.
    PageResponse Get(const std::string& path, std::multimap<std::string, std::string> params = {},
                     const std::string& address = "127.0.0.1")
    {
        return m_pages->Handle({path, std::move(params), "", address});
    }

    // Sends ac=N with the name as p1, the password as p2 and an e-mail made from the name as p3.
    // The log-in checks rely on accounts getting ids 1, 2, … in the order they are created.
    PageResponse CreateAccount(const std::string& user, const std::string& password,
                               const std::string& address = "127.0.0.1")
    {
        return Get("/sys/dmt_client.jsp", {{"ac", "N"}, {"p1", user}, {"p2", password}, {"p3", user + "@mail.example"}},
                   address);
    }

    // The client version and "noMAC" stay fixed, so only the name, password and address vary
    // between tries.
    PageResponse LogInResponse(const std::string& user, const std::string& password, const std::string& address)
    {
        return Get("/sys/dmt_login.jsp", {{"un", user}, {"pw", password}, {"v", "1.0.0.1"}, {"mac", "noMAC"}}, address);
    }

    // The id the log-in answer gives, "429" when throttled.
    std::string LogIn(const std::string& user, const std::string& password, const std::string& address)
    {
        const PageResponse response = LogInResponse(user, password, address);
        if (response.status == 429)
            return "429";
        return Root(response).attribute("id").as_string();
    }

    // Expects status 200 and well-formed XML, and parses into the fixture's single document. A
    // returned node therefore points into m_document and is valid only until the next Root call.
    pugi::xml_node Root(const PageResponse& response)
    {
        EXPECT_EQ(response.status, 200) << response.body;
        EXPECT_TRUE(m_document.load_string(response.body.c_str())) << response.body;
        return m_document.document_element();
    }

    std::unique_ptr<Storage> m_storagePointer;
    Storage* m_storage = nullptr;
    // Minimum cost keeps hashing cheap, because many cases create accounts and log in repeatedly.
    PasswordHasher m_hasher{PasswordHasher::Cost::Minimum};
    int64_t m_now = Start;
    // Optional, so that construction can wait until SetUp has opened the storage.
    std::optional<ServerPages> m_pages;
    pugi::xml_document m_document;
};

TEST_P(PagesTest, AlertsLeaveWhenExpiredClearedReplacedOrTheirSiteIsRemoved)
{
    // Site 101 gets a 90-second jackpot and a 30-minute event. Site 102 gets two deposits, and the
    // later one replaces the first. Site 103 was never saved, so its event is never listed.
    m_storage->PublishAlert({0, "101", AlertKind::Jackpot, "J1", "http://a.example/j", Start, Start + 90});
    m_storage->PublishAlert({0, "101", AlertKind::Event, "E1", "", Start, Start + 30 * 60});
    m_storage->PublishAlert({0, "102", AlertKind::Deposit, "D1", "", Start, Start + 3600});
    m_storage->PublishAlert({0, "102", AlertKind::Deposit, "D2", "", Start, Start + 600});
    m_storage->PublishAlert({0, "103", AlertKind::Event, "no such site", "", Start, Start + 600});

    struct Expected
    {
        std::string site, jackpot, event, deposit, ttl;
    };
    // Compares the listed items in order with the expected ones. Every item must also carry the
    // six other child elements, even when they are empty.
    auto check = [&](const std::vector<Expected>& expected) {
        const pugi::xml_node root = Root(Get("/sys/dmt_alert.jsp"));
        ASSERT_EQ(root.attribute("size").as_uint(), expected.size());
        size_t i = 0;
        for (pugi::xml_node item : root.children()) {
            ASSERT_LT(i, expected.size());
            SCOPED_TRACE(expected[i].site);
            EXPECT_STREQ(item.child_value("sponsor_id"), expected[i].site.c_str());
            EXPECT_STREQ(item.child_value("jackpot"), expected[i].jackpot.c_str());
            EXPECT_STREQ(item.child_value("event"), expected[i].event.c_str());
            EXPECT_STREQ(item.child_value("deposit"), expected[i].deposit.c_str());
            EXPECT_STREQ(item.child_value("ttl"), expected[i].ttl.c_str());
            for (const char* name : {"tournament", "tournamenturl", "hotnews", "hotnewsurl", "eventurl", "depositurl"})
                EXPECT_TRUE(item.child(name)) << name;
            ++i;
        }
    };
    // The site's ttl is the longest lifetime left, in minutes rounded up; a replaced alert is gone.
    check({{"101", "J1", "E1", "", "30"}, {"102", "", "", "D2", "10"}});
    // At Start+100 the 90-second jackpot has ended. The event has 1700 s left, which is 28.3
    // minutes and rounds up to 29; D2 has 500 s left, which gives 9.
    m_now = Start + 100;
    check({{"101", "", "E1", "", "29"}, {"102", "", "", "D2", "9"}});
    // Clearing succeeds once; the second call finds nothing to clear and returns false.
    EXPECT_TRUE(m_storage->ClearAlert("101", AlertKind::Event, m_now));
    EXPECT_FALSE(m_storage->ClearAlert("101", AlertKind::Event, m_now));
    check({{"102", "", "", "D2", "9"}});
    // Removing site 102 takes its deposit with it, so the list comes back with size 0.
    EXPECT_TRUE(m_storage->RemoveSite("102"));
    check({});
}

TEST_P(PagesTest, KeptAlertAnswerFollowsChangesWithinTheSameSecond)
{
    // Lists each item's site and event text, in page order.
    auto sites = [&] {
        std::string seen;
        for (pugi::xml_node item : Root(Get("/sys/dmt_alert.jsp")).children())
            seen += std::string(item.child_value("sponsor_id")) + ":" + item.child_value("event") + " ";
        return seen;
    };
    EXPECT_EQ(sites(), "");
    // m_now never moves in this case, so every request falls in one second. The new alert must
    // appear all the same, so a kept answer may not outlive a change to the data.
    m_storage->PublishAlert({0, "101", AlertKind::Event, "mine", "", Start, Start + 600});
    EXPECT_EQ(sites(), "101:mine ");
    // The admin commands write through a connection of their own.
    const std::unique_ptr<Storage> otherPointer = m_database.Open();
    Storage& other = *otherPointer;
    // A write from the second connection must be noticed by the pages too; this holds for adding
    // and for clearing.
    other.PublishAlert({0, "102", AlertKind::Event, "theirs", "", Start, Start + 600});
    EXPECT_EQ(sites(), "101:mine 102:theirs ");
    other.ClearAlert("101", AlertKind::Event, Start);
    EXPECT_EQ(sites(), "102:theirs ");
}

TEST_P(PagesTest, MessagesAfterLastIdUntilTheyExpire)
{
    // Message one lives 60 s and message two 600 s; they get ids 1 and 2 in posting order.
    m_storage->PostMessage({0, "one", "http://x.example/1", Start, Start + 60});
    m_storage->PostMessage({0, "two & <b>more</b>", "", Start, Start + 600});
    // Returns each message's id and its ttl in minutes, for messages after the given last id; "-1"
    // asks for all of them.
    auto ids = [&](const std::string& lid) {
        std::string seen;
        for (pugi::xml_node item : Root(Get("/sys/dmt_msg.jsp", {{"lid", lid}, {"uid", "1"}})).children())
            seen += std::string(item.child_value("id")) + "/" + item.child_value("ttl") + " ";
        return seen;
    };
    EXPECT_EQ(ids("-1"), "1/1 2/10 ");
    EXPECT_EQ(ids("1"), "2/10 ");
    // At Start+60 message one has reached its end second and is gone. Message two has 540 s left,
    // which rounds up to 9.
    m_now = Start + 60;
    EXPECT_EQ(ids("-1"), "2/9 ");
    // The text comes back through the XML parser unchanged, so the page escapes & and < instead of
    // dropping them.
    EXPECT_STREQ(Root(Get("/sys/dmt_msg.jsp", {{"lid", "1"}, {"uid", "1"}})).first_child().child_value("msg"),
                 "two & <b>more</b>");
    // Message two is gone at exactly its end second as well.
    m_now = Start + 600;
    EXPECT_EQ(ids("-1"), "");
}

TEST_P(PagesTest, PasswordChangeNeedsTheCurrentPassword)
{
    ASSERT_EQ(CreateAccount("player7", "old-secret").body, "status=\"ok\"");
    ASSERT_EQ(CreateAccount("kim", "kims-secret").body, "status=\"ok\"");
    // The attacker is logged in as kim from the same address as player7.
    ASSERT_EQ(LogIn("kim", "kims-secret", "10.0.0.5"), "2");
    ASSERT_EQ(LogIn("player7", "old-secret", "10.0.0.5"), "1");
    struct Case
    {
        const char* name;
        std::multimap<std::string, std::string> params;
        const char* reason;
    };
    // Each case asks to change user p1 to password p2, with p3 as the proof. A repeated p3 counts
    // as no proof, and the length rule applies even when the proof is right.
    const Case refused[] = {
        {"no proof", {{"ac", "P"}, {"p1", "1"}, {"p2", "taken-over"}}, "the current password is needed"},
        {"another user's password",
         {{"ac", "P"}, {"p1", "1"}, {"p2", "taken-over"}, {"p3", "kims-secret"}},
         "the current password is not right"},
        {"proof twice",
         {{"ac", "P"}, {"p1", "1"}, {"p2", "taken-over"}, {"p3", "old-secret"}, {"p3", "old-secret"}},
         "the current password is needed"},
        {"new password too short",
         {{"ac", "P"}, {"p1", "1"}, {"p2", "short"}, {"p3", "old-secret"}},
         "passwords take at least 8 characters"},
        {"unknown user", {{"ac", "P"}, {"p1", "99"}, {"p2", "taken-over"}, {"p3", "old-secret"}}, "no such user"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Get("/sys/dmt_client.jsp", c.params, "10.0.0.5").body,
                  "status=\"fail\" reason=\"" + std::string(c.reason) + "\"");
    }
    // After every refusal the old password still logs player7 in, so none of the refused requests
    // changed it.
    EXPECT_EQ(LogIn("player7", "old-secret", "10.0.0.9"), "1");

    // The holder may change it from anywhere, with the proof alone.
    EXPECT_EQ(
        Get("/sys/dmt_client.jsp", {{"ac", "P"}, {"p1", "1"}, {"p2", "new-secret"}, {"p3", "old-secret"}}, "10.9.9.9")
            .body,
        "status=\"ok\"");
    // After the change the old password gives -1 and the new one logs in as user 1.
    EXPECT_EQ(LogIn("player7", "old-secret", "10.0.0.9"), "-1");
    EXPECT_EQ(LogIn("player7", "new-secret", "10.0.0.9"), "1");
}

TEST_P(PagesTest, FailedLogInsBackOffPerAddressAndPerAccount)
{
    ASSERT_EQ(CreateAccount("player7", "right-secret").body, "status=\"ok\"");
    ASSERT_EQ(CreateAccount("kim", "kims-secret").body, "status=\"ok\"");

    // An honest mistake or two goes unnoticed.
    EXPECT_EQ(LogIn("player7", "wrong", "10.0.0.1"), "-1");
    EXPECT_EQ(LogIn("player7", "wrong", "10.0.0.1"), "-1");
    // Two failures for player7 stay under both free limits, so the right password still works at
    // once.
    EXPECT_EQ(LogIn("player7", "right-secret", "10.0.0.1"), "1");

    // One address guessing at many accounts: ten free failures, then waits that double.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(LogIn("user" + std::to_string(i), "guess", "10.6.6.6"), "-1") << i;
    // The eleventh try from that address gets 429 even though kim's password is right. Retry-After
    // is one second, and a non-zero hold is asked for as well.
    PageResponse throttled = LogInResponse("kim", "kims-secret", "10.6.6.6");
    EXPECT_EQ(throttled.status, 429);
    EXPECT_EQ(throttled.retryAfterSeconds, 1);
    EXPECT_GT(throttled.holdMilliseconds, 0);
    EXPECT_EQ(LogIn("kim", "kims-secret", "10.0.0.2"), "2") << "other addresses are not slowed";
    // After one second, one more try from the address is judged. Its failure doubles the next wait
    // to 2 s.
    m_now += 1;
    EXPECT_EQ(LogIn("nobody", "guess", "10.6.6.6"), "-1") << "the wait is over: one more try";
    EXPECT_EQ(LogInResponse("nobody", "guess", "10.6.6.6").retryAfterSeconds, 2);
    // Once failureMemory seconds pass with no new failure, the address count is gone.
    m_now += AttemptLimits{}.failureMemory;
    EXPECT_EQ(LogIn("kim", "kims-secret", "10.6.6.6"), "2") << "failures are forgotten after a quiet time";

    // Many addresses guessing at one account: five free failures, then the account waits, but
    // not from an address its holder logged in from.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LogIn("player7", "guess", "10.7.0." + std::to_string(i)), "-1") << i;
    // The sixth wrong try from a fresh address puts the account into a wait, so even the right
    // password from an unknown address gets 429.
    EXPECT_EQ(LogInResponse("player7", "right-secret", "10.8.0.1").status, 429);
    EXPECT_EQ(LogIn("player7", "right-secret", "10.0.0.1"), "1");
    m_now += 1;
    // A success after the wait resets the account count, so the next wrong guess gets a plain -1
    // rather than 429.
    EXPECT_EQ(LogIn("player7", "right-secret", "10.8.0.1"), "1") << "the holder's success clears the count";
    EXPECT_EQ(LogIn("player7", "guess", "10.8.0.2"), "-1");
}

TEST_P(PagesTest, RacingGuessesGetOnlyTheFreeTries)
{
    ASSERT_EQ(CreateAccount("player7", "right-secret").body, "status=\"ok\"");
    // Many addresses at once against one account, and one address at once against many.
    std::atomic<int> checkedAccount{0};
    std::atomic<int> checkedAddress{0};
    std::vector<std::thread> guesses;
    // 24 threads each make one guess at player7 from an address of its own, and one guess at a
    // different user from the shared 10.3.0.1. However the threads interleave, only the free
    // number of tries may be judged; every other one must get 429.
    for (int i = 0; i < 24; ++i) {
        guesses.emplace_back([&, i] {
            if (LogInResponse("player7", "guess", "10.2.0." + std::to_string(i)).status != 429)
                ++checkedAccount;
            if (LogInResponse("user" + std::to_string(i), "guess", "10.3.0.1").status != 429)
                ++checkedAddress;
        });
    }
    for (std::thread& guess : guesses)
        guess.join();
    const AttemptLimits limits;
    EXPECT_EQ(checkedAccount, limits.freeFailuresPerAccount);
    EXPECT_EQ(checkedAddress, limits.freeFailuresPerAddress);
}

TEST_P(PagesTest, ANewPasswordEndsTheChatTokensHandedOutBeforeIt)
{
    // A second page object with a chat token key set; its log-in answers carry the token in the
    // IRCPassword attribute.
    ServiceSettings settings;
    settings.chatTokenKey = "0123456789abcdef-key";
    ServerPages pages(*m_storage, m_hasher, settings, [this] { return m_now; });
    const auto token = [&](const std::string& password) {
        const PageResponse answer =
            pages.Handle({"/sys/dmt_login.jsp",
                          {{"un", "player7"}, {"pw", password}, {"v", "1.0.0.1"}, {"mac", "noMAC"}},
                          "",
                          "10.0.0.1"});
        return std::string(Root(answer).attribute("IRCPassword").as_string());
    };
    ASSERT_EQ(CreateAccount("player7", "first-secret").body, "status=\"ok\"");
    const std::string before = token("first-secret");
    // With the storage passed in, the check also looks at the account itself, and that is what
    // lets the password change end the earlier token.
    EXPECT_TRUE(IsValidChatToken(settings.chatTokenKey, "1", before, m_now, m_storage));
    ASSERT_EQ(
        Get("/sys/dmt_client.jsp", {{"ac", "P"}, {"p1", "1"}, {"p2", "second-secret"}, {"p3", "first-secret"}}).body,
        "status=\"ok\"");
    EXPECT_FALSE(IsValidChatToken(settings.chatTokenKey, "1", before, m_now, m_storage));
    EXPECT_TRUE(IsValidChatToken(settings.chatTokenKey, "1", token("second-secret"), m_now, m_storage));
    // A token made with a valid signature and a future expiry, but for id 2, which no account has
    // here, still fails once the storage is consulted.
    EXPECT_FALSE(IsValidChatToken(settings.chatTokenKey, "2", MakeChatToken(settings.chatTokenKey, 2, m_now + 60),
                                  m_now, m_storage))
        << "no such account";
}

TEST_P(PagesTest, BackOffWaitsDoubleUpToTheirCap)
{
    ASSERT_EQ(CreateAccount("player7", "right-secret").body, "status=\"ok\"");
    const AttemptLimits limits;
    std::vector<int> waits;
    // Every try uses a fresh address, so only the account count grows. On a 429 the clock jumps by
    // the given wait and --i repeats the same try, so the loop ends after sixteen judged failures.
    for (int i = 0; i < 16; ++i) {
        const std::string address = "10.1." + std::to_string(i) + ".1";
        const PageResponse refused = LogInResponse("player7", "guess", address);
        if (refused.status == 429) {
            waits.push_back(refused.retryAfterSeconds);
            m_now += refused.retryAfterSeconds;
            --i;
            continue;
        }
        EXPECT_EQ(Root(refused).attribute("id").as_string(), std::string("-1"));
    }
    const int cap = static_cast<int>(limits.maxWaitPerAccount);
    // Sixteen failures minus five free ones leave eleven waits. They double from 1 s to 256 s and
    // then stay at maxWaitPerAccount.
    EXPECT_EQ(waits, (std::vector<int>{1, 2, 4, 8, 16, 32, 64, 128, 256, cap, cap})) << "after five free failures";
}

TEST_P(PagesTest, AccountsPerAddressAndPasswordLength)
{
    const AttemptLimits limits;
    // Fills this address's quota of new accounts. The next one from it gets 429, a fail status,
    // and an hour's Retry-After.
    for (int64_t i = 0; i < limits.accountsPerAddress; ++i)
        ASSERT_EQ(CreateAccount("user" + std::to_string(i), "long-enough", "10.0.0.1").body, "status=\"ok\"") << i;
    const PageResponse refused = CreateAccount("onemore", "long-enough", "10.0.0.1");
    EXPECT_EQ(refused.status, 429);
    EXPECT_NE(refused.body.find("status=\"fail\""), std::string::npos) << refused.body;
    EXPECT_EQ(refused.retryAfterSeconds, 3600);
    // A name that is already taken is reported as such, rather than as the quota.
    EXPECT_EQ(CreateAccount("user0", "long-enough", "10.0.0.1").body, "status=\"bad username\"")
        << "a taken name is said at once";
    // The quota belongs to the address, so another address still creates that name.
    EXPECT_EQ(CreateAccount("onemore", "long-enough", "10.0.0.2").body, "status=\"ok\"");
    // One hour later the first address may create accounts again.
    m_now += 3600;
    EXPECT_EQ(CreateAccount("another", "long-enough", "10.0.0.1").body, "status=\"ok\"");

    // Seven characters are refused and eight are accepted.
    EXPECT_EQ(CreateAccount("shorty", "seven77", "10.0.0.3").body,
              "status=\"fail\" reason=\"passwords take at least 8 characters\"");
    EXPECT_EQ(CreateAccount("shorty", "eight888", "10.0.0.3").body, "status=\"ok\"");
}

TEST_P(PagesTest, HealthSaysOkWhileTheDatabaseAnswers)
{
    const PageResponse health = Get("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok");
}

TEST_P(PagesTest, DirectoryLinksUseTheHostHeaderWhenItIsSane)
{
    auto imageUrl = [&](const std::string& host) {
        const PageResponse response = m_pages->Handle({"/sys/dmt_sponsor.jsp", {}, host, "127.0.0.1"});
        return std::string(Root(response).first_child().child_value("ImageURL"));
    };
    EXPECT_EQ(imageUrl("svc.example:8080"), "http://svc.example:8080/sys/logo/101_logo.gif");
    EXPECT_EQ(imageUrl(""), "http://127.0.0.1:9/sys/logo/101_logo.gif");
    EXPECT_EQ(imageUrl("evil.example/\"><x"), "http://127.0.0.1:9/sys/logo/101_logo.gif");
}

TEST_P(PagesTest, LinksToThisServiceFollowTheAddressItIsReachedAt)
{
    // Site 103 has a path-only site link, a link starting with // to another host, and a full
    // https link.
    m_storage->SaveSite({"103", "Third", "/demo/103/?a=1", "//other.example/r", "https://d.example/", 1, ""});
    m_storage->PublishAlert({0, "103", AlertKind::Jackpot, "J", "/demo/103/?offer=jackpot", Start, Start + 600});
    m_storage->PostMessage({0, "hello", "/help", Start, Start + 600});
    for (const std::string host : {"svc.example:8080", "10.0.0.7"}) {
        SCOPED_TRACE(host);
        const auto get = [&](const std::string& path, std::multimap<std::string, std::string> params = {}) {
            return m_pages->Handle({path, std::move(params), host, "127.0.0.1"});
        };
        pugi::xml_node third;
        for (pugi::xml_node item : Root(get("/sys/dmt_sponsor.jsp")).children()) {
            if (std::string(item.child_value("ID")) == "103")
                third = item;
        }
        // A path-only link is joined to the Host of the request and then URL-encoded. The
        // //other.example link names its own host and stays as given, apart from the encoding.
        EXPECT_EQ(third.child_value("SiteURL"), UrlEncodeLink("http://" + host + "/demo/103/?a=1"));
        EXPECT_EQ(third.child_value("RegisterURL"), UrlEncodeLink("//other.example/r")) << "another host";
        EXPECT_EQ(third.child_value("DescriptionURL"), UrlEncodeLink("https://d.example/"));
        EXPECT_EQ(Root(get("/sys/dmt_alert.jsp")).first_child().child_value("jackpoturl"),
                  UrlEncodeLink("http://" + host + "/demo/103/?offer=jackpot"));
        // Message links are joined the same way but come back without URL encoding.
        EXPECT_EQ(Root(get("/sys/dmt_msg.jsp", {{"lid", "-1"}, {"uid", "1"}})).first_child().child_value("url"),
                  "http://" + host + "/help");
    }
}

TEST_P(PagesTest, SeedingTwiceKeepsOneCopy)
{
    std::ostringstream log;
    // The fixture's storage already holds sites 101 and 102, so seeding declines.
    EXPECT_FALSE(SeedDemo(*m_storage, m_hasher, Start, log)) << "sites exist already";
    TempDir dir;
    // This file is SQLite whatever the test parameter, so this part always runs on SQLite.
    SqliteStorage fresh(dir.File("fresh.db"));
    EXPECT_TRUE(SeedDemo(fresh, m_hasher, Start, log));
    // A second run a minute later adds nothing; the counts stay at 12 sites, 2 users, 1 message
    // and 7 alerts.
    EXPECT_FALSE(SeedDemo(fresh, m_hasher, Start + 60, log));
    EXPECT_EQ(fresh.CountSites(), 12);
    EXPECT_EQ(fresh.CountUsers(), 2);
    EXPECT_EQ(fresh.MessagesAfter(-1, Start, 50).size(), 1u);
    EXPECT_EQ(fresh.CurrentAlerts(Start).size(), 7u);
}

TEST_P(PagesTest, SeedingAgainMovesOnlyExampleAddressesOfDemoSitesToTheirPages)
{
    std::ostringstream log;
    // A database of its own on the same backend, seeded from empty, so the fixture's two sites do
    // not block the seeding.
    const TestDatabase demoDatabase(GetParam());
    const std::unique_ptr<Storage> demoPointer = demoDatabase.Open();
    Storage& demo = *demoPointer;
    ASSERT_TRUE(SeedDemo(demo, m_hasher, Start, log));
    // As an earlier demo left them: example addresses; one site changed by the operator.
    demo.SaveSite({"105", "Thistle & Rose Bingo", "https://www.thistle-rose.example/?ref=daubmate",
                   "https://www.thistle-rose.example/register", "https://www.thistle-rose.example/about us.html", 99,
                   "N"});
    const SiteRecord own{"101", "Lucky", "https://lucky.example.com/", "", "", 1, ""};
    demo.SaveSite(own);
    // This run returns false because nothing new is seeded, yet it rewrites site 105. The name
    // takes the seed's stored form, with the ampersand already escaped. The links point at
    // /demo/105/: the site link keeps its query, the register link gains ref and offer, and the
    // description keeps its path with the space.
    EXPECT_FALSE(SeedDemo(demo, m_hasher, Start + 60, log));

    const SiteRecord moved = demo.FindSite("105").value();
    EXPECT_EQ(moved.name, "Thistle &amp; Rose Bingo");
    EXPECT_EQ(moved.siteUrl, "/demo/105/?ref=daubmate");
    EXPECT_EQ(moved.registerUrl, "/demo/105/register?ref=daubmate&offer=welcome");
    EXPECT_EQ(moved.descriptionUrl, "/demo/105/about us.html");
    EXPECT_EQ(moved.position, 99) << "position and status stay the operator's";
    EXPECT_EQ(moved.status, "N");
    // Site 101 keeps the address the operator saved, and no site is added.
    EXPECT_EQ(demo.FindSite("101")->siteUrl, own.siteUrl);
    EXPECT_EQ(demo.CountSites(), 12);
}

TEST(DataFiles, ServedFromTheirFolderOnly)
{
    TempDir data;
    std::filesystem::create_directories(data.File("update"));
    std::filesystem::create_directories(data.File("logo"));
    std::ofstream(data.File("update/Daubmate.INF")) << "[update]\nnewversion=1.0.0.2\n";
    std::ofstream(data.File("update/client-1.0.0.2.bin"), std::ios::binary) << std::string("\x00\x01\xFF", 3);
    std::ofstream(data.File("logo/101_logo.gif")) << "GIF89a";
    std::ofstream(data.File("help.html")) << "<html>help</html>";
    // A file at the top of the data folder, which no path in the checks below may reach.
    std::ofstream(data.File("secret.txt")) << "outside";
    TempDir dbDir;
    SqliteStorage storage(dbDir.File("d.db"));
    const PasswordHasher hasher(PasswordHasher::Cost::Minimum);
    ServerPages pages(storage, hasher, ServiceSettings{data.Path(), {}, "", ""}, [] { return Start; });
    auto get = [&](const std::string& path) { return pages.Handle({path, {}, "", "127.0.0.1"}); };

    // /sys/Daubmate.INF is answered from update/Daubmate.INF. The binary's length is given as 3 so
    // that its zero byte is written and compared.
    EXPECT_EQ(get("/sys/Daubmate.INF").body, "[update]\nnewversion=1.0.0.2\n");
    EXPECT_EQ(get("/sys/update/client-1.0.0.2.bin").body, std::string("\x00\x01\xFF", 3));
    // The .gif file is served with the content type image/gif.
    EXPECT_EQ(get("/sys/logo/101_logo.gif").contentType, "image/gif");
    EXPECT_EQ(get("/help").body, "<html>help</html>");
    // Each path must get 404: parent steps, a bare or trailing folder, a hidden name, a subfolder,
    // percent-encoded dots, a logo that does not exist, and the top-level file reached through
    // /sys or directly.
    for (const std::string path :
         {"/sys/update/../secret.txt", "/sys/logo/../secret.txt", "/sys/update/..", "/sys/update/", "/sys/logo/.hidden",
          "/sys/update/sub/x", "/sys/update/%2e%2e", "/sys/logo/102_logo.gif", "/sys/secret.txt", "/secret.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(get(path).status, 404);
    }
    // With no data folder set, even /help is 404.
    ServerPages withoutData(storage, hasher, ServiceSettings{}, [] { return Start; });
    EXPECT_EQ(withoutData.Handle({"/help", {}, "", "127.0.0.1"}).status, 404);
}

TEST(AnswerText, EscapesSurviveAnXmlParserAndTheClientDecoding)
{
    const std::string nasty = "Tom & Jerry's <b>\"Bingo\"</b>\x01\r\n\xA3";
    XmlDocumentWriter writer("root");
    writer.SetAttribute("a", nasty);
    writer.AddItem("item", {{"x", nasty}});
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(writer.Text().c_str()));
    // Only the \x01 control byte changes, becoming a space. CR, LF, the byte A3, the quotes and
    // the markup characters all come back as they went in.
    const std::string expected = "Tom & Jerry's <b>\"Bingo\"</b> \r\n\xA3";
    EXPECT_EQ(document.document_element().first_child().child_value("x"), expected);

    // Reserved characters are percent-encoded, a space becomes +, a raw byte becomes % and its hex
    // digits, and the literal + becomes %2B.
    EXPECT_EQ(UrlEncodeLink("https://a.example/x y?q=1&r=\xA3+"), "https%3A%2F%2Fa.example%2Fx+y%3Fq%3D1%26r%3D%A3%2B");
}

TEST(InputRules, UserNamesKeepTheChatNickValid)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    // Twenty characters are allowed and twenty-one are not. The first character may be a bracket
    // but not a digit or a dash. Underscore, space, semicolon and a non-ASCII byte are refused.
    const Case cases[] = {
        {"demo", true},
        {"Player7", true},
        {"[cool]`^{|}\\-", true},
        {"aaaaaaaaaaaaaaaaaaaa", true},
        {"", false},
        {"aaaaaaaaaaaaaaaaaaaaa", false},
        {"7up", false},
        {"-dash", false},
        {"has_under", false},
        {"two words", false},
        {"semi;colon", false},
        {"caf\xE9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidUserName(c.name), c.valid);
    }
}

TEST(PeerAddress, KeysAndTheClientBehindATrustedFront)
{
    // IPv4 stays as it is, and a v4-mapped IPv6 address becomes plain IPv4. Other IPv6 addresses
    // are keyed by their /64, so addresses in one network share counters. Text that does not parse
    // is kept unchanged.
    EXPECT_EQ(AddressKey("192.0.2.7"), "192.0.2.7");
    EXPECT_EQ(AddressKey("::ffff:192.0.2.7"), "192.0.2.7");
    EXPECT_EQ(AddressKey("2001:db8:1:2:aaaa:bbbb:cccc:dddd"), "2001:db8:1:2::/64");
    EXPECT_EQ(AddressKey("2001:db8:1:2::9"), AddressKey("2001:db8:1:2:ffff::1")) << "one subscriber's network";
    EXPECT_EQ(AddressKey("not an address"), "not an address");

    const std::set<std::string> fronts = {"127.0.0.1", "10.0.0.2"};
    struct Case
    {
        const char* name;
        const char* peer;
        const char* forwardedFor;
        const char* client;
    };
    const Case cases[] = {
        {"no front", "192.0.2.7", "", "192.0.2.7"},
        {"untrusted peer's header is ignored", "192.0.2.7", "10.0.0.1", "192.0.2.7"},
        {"front names the client", "127.0.0.1", "198.51.100.4", "198.51.100.4"},
        {"the last entry is the front's own", "127.0.0.1", "10.0.0.1, 198.51.100.4", "198.51.100.4"},
        {"a chain of fronts", "127.0.0.1", "192.0.2.50,198.51.100.4, 10.0.0.2", "198.51.100.4"},
        {"a client that claims to be a front", "127.0.0.1", "198.51.100.4, 10.0.0.2, 127.0.0.1", "198.51.100.4"},
        {"garbage keeps the peer", "127.0.0.1", "10.0.0.1, <script>", "127.0.0.1"},
        {"garbage behind the client", "127.0.0.1", "<script>, 198.51.100.4", "198.51.100.4"},
        {"an empty line", "127.0.0.1", "198.51.100.4,", "127.0.0.1"},
        {"front without header", "127.0.0.1", "", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClientAddress(c.peer, c.forwardedFor, fronts), c.client);
    }
}

TEST(ChatToken, GoodForItsAccountUntilItExpires)
{
    const std::string key = "0123456789abcdef-key";
    // A token for account 42 that expires an hour on, with 3 as the last argument. The cases show
    // its text as the expiry, a dash and that 3, followed by the signature.
    const std::string token = MakeChatToken(key, 42, Start + 3600, 3);
    const std::string expiry = std::to_string(Start + 3600);
    // The signature is taken from the last dash, dash included, so the cases below can splice it
    // onto altered parts.
    const std::string signature = token.substr(token.rfind('-'));
    struct Case
    {
        const char* name;
        std::string key;
        std::string user;
        std::string token;
        int64_t now;
        bool valid;
    };
    // Only the untouched token for "42" passes before its expiry second. Other ids, an extra tilde
    // or zero, an expiry that has been reached, another or empty key, a changed expiry or
    // generation, a missing generation, and a cut, empty or dashless token all fail.
    const Case cases[] = {
        {"its account", key, "42", token, Start, true},
        {"another account", key, "43", token, Start, false},
        {"the account with a tilde", key, "~42", token, Start, false},
        {"leading zero", key, "042", token, Start, false},
        {"expired", key, "42", token, Start + 3600, false},
        {"another key", "another key of some length", "42", token, Start, false},
        {"no key", "", "42", token, Start, false},
        {"later expiry written in", key, "42", std::to_string(Start + 99999) + "-3" + signature, Start, false},
        {"another generation written in", key, "42", expiry + "-4" + signature, Start, false},
        {"no generation", key, "42", expiry + signature, Start, false},
        {"signature cut", key, "42", token.substr(0, token.size() - 1), Start, false},
        {"empty", key, "42", "", Start, false},
        {"no dash", key, "42", "1234", Start, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidChatToken(c.key, c.user, c.token, c.now), c.valid);
    }
    // Only lowercase hex and dashes are used, so the token needs no escaping as a password.
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef-"), std::string::npos) << "safe in a PASS line";
}

TEST(ChatServers, EachAccountIsHandedEntryIdModCountOnEveryInstance)
{
    TempDir dir;
    SqliteStorage storage(dir.File("c.db"));
    const PasswordHasher hasher(PasswordHasher::Cost::Minimum);
    ServiceSettings settings;
    settings.chatServers = *ParseChatServers("chat-a.example:6667,chat-b.example:6668,[::1]:6669");
    // Two page objects share one storage, standing in for two service instances.
    ServerPages first(storage, hasher, settings, [] { return Start; });
    ServerPages second(storage, hasher, settings, [] { return Start; });
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "user" + std::to_string(i);
        ASSERT_TRUE(storage.CreateUser(name, name + "@mail.example", hasher.Hash("long-enough"), Start));
    }
    // The server is picked by user id modulo 3: ids 1 to 4 give 1, 2, 0 and 1. The bracketed IPv6
    // host comes back without its brackets.
    const std::string expected[] = {"chat-b.example:6668", "::1:6669", "chat-a.example:6667", "chat-b.example:6668"};
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        for (ServerPages* pages : {&first, &second}) {
            const PageResponse answer = pages->Handle(
                {"/sys/dmt_login.jsp",
                 {{"un", "user" + std::to_string(i)}, {"pw", "long-enough"}, {"v", "1.0.0.1"}, {"mac", "noMAC"}},
                 "",
                 "10.0.0." + std::to_string(i)});
            pugi::xml_document document;
            ASSERT_TRUE(document.load_string(answer.body.c_str())) << answer.body;
            const pugi::xml_node login = document.document_element();
            EXPECT_EQ(std::string(login.attribute("IRCServer").as_string()) + ":" +
                          login.attribute("IRCPort").as_string(),
                      expected[i - 1]);
        }
    }

    // Refused: an empty list, a missing host or port, port 0 or above 65535, an empty entry, a
    // space in the host, and an entry without a port.
    for (const char* bad : {"", "host", "host:", ":6667", "host:0", "host:70000", "a:1,,b:2", "two words:1", "a:1,b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseChatServers(bad).has_value());
    }
}

// The storage's own contract, on both backends.
class StorageTest : public BackendTest
{};

TEST_P(StorageTest, AttemptCountersCountForgetAndLetOneRacerThrough)
{
    const std::unique_ptr<Storage> opened = m_database.Open();
    Storage& storage = *opened;
    EXPECT_EQ(storage.ReadAttempts("k", "x").count, 0);
    // The fourth argument is a cut-off. A count whose last attempt is older than the cut-off
    // starts again at 1, as when Start+5 is compared with Start+1100.
    EXPECT_EQ(storage.AddAttempt("k", "x", Start, Start - 900).count, 1);
    EXPECT_EQ(storage.AddAttempt("k", "x", Start + 5, Start - 895).count, 2);
    EXPECT_EQ(storage.AddAttempt("k", "y", Start + 5, Start - 895).count, 1) << "keys count apart";
    EXPECT_EQ(storage.AddAttempt("k", "x", Start + 2000, Start + 1100).count, 1) << "an old count starts again";
    // The claim succeeds only while the last attempt is still at the time given first. It then
    // moves that time to the second and adds one to the count.
    EXPECT_TRUE(storage.ClaimAttempt("k", "x", Start + 2000, Start + 2001));
    EXPECT_FALSE(storage.ClaimAttempt("k", "x", Start + 2000, Start + 2001)) << "the second racer finds it moved";
    EXPECT_EQ(storage.ReadAttempts("k", "x").lastAt, Start + 2001);
    EXPECT_EQ(storage.ReadAttempts("k", "x").count, 2) << "the claim counts";
    // Giving a claim back lowers the count by one.
    storage.ReturnAttempt("k", "x");
    EXPECT_EQ(storage.ReadAttempts("k", "x").count, 1);
    EXPECT_EQ(storage.ReadAttempts("k", "x").lastAt, Start + 2001) << "giving back keeps the time";
    // The cut-off is Start+2001: y, last seen at Start+5, is dropped, while x, last seen exactly
    // at the cut-off, is kept.
    storage.ForgetAttempts(Start + 2001);
    EXPECT_EQ(storage.ReadAttempts("k", "y").count, 0);
    EXPECT_EQ(storage.ReadAttempts("k", "x").count, 1);
    storage.ClearAttempts("k", "x");
    EXPECT_EQ(storage.ReadAttempts("k", "x").count, 0);
    EXPECT_TRUE(storage.IntegrityProblems().empty());
}

TEST_P(StorageTest, TheOutboxIsCountedAndTheMailerTakesWhatItSent)
{
    const std::unique_ptr<Storage> opened = m_database.Open();
    Storage& storage = *opened;
    // Three identical invitations are recorded; they get ids of their own, and ListInvitations
    // returns them so that [1] is the second.
    for (int i = 0; i < 3; ++i)
        storage.RecordInvitation({0, 1, "f@mail.example", "F", "D", Start});
    EXPECT_EQ(storage.CountInvitations(), 3);
    const int64_t second = storage.ListInvitations()[1].id;
    // Removing up to the second id takes two entries, and repeating it takes none.
    EXPECT_EQ(storage.RemoveInvitations(second), 2);
    EXPECT_EQ(storage.CountInvitations(), 1);
    EXPECT_EQ(storage.RemoveInvitations(second), 0);
}

TEST_P(StorageTest, WritesAfterAnotherConnectionChangedWhatTheAlertListRead)
{
    // The service polls the data version for every alert list; the admin commands write from a
    // process of their own meanwhile. The service's next write must still go through.
    const std::unique_ptr<Storage> service = m_database.Open();
    const std::unique_ptr<Storage> admin = m_database.Open();
    service->SaveSite({"101", "First", "", "", "", 1, ""});
    const int64_t before = service->DataVersion();
    admin->PublishAlert({0, "101", AlertKind::Jackpot, "J", "", Start, Start + 60});
    // Recording a click right after the other connection's write must succeed, and it must move
    // the data version.
    EXPECT_NO_THROW(service->RecordSiteClick("101", 3, Start));
    EXPECT_NE(service->DataVersion(), before);
    EXPECT_EQ(service->AlertClicks(Start, Start + 1, 10).size(), 1u);
}

TEST_P(StorageTest, KeepsItsBytesAndOrderAndRefusesANewerSchema)
{
    // Windows-1252 bytes, the undefined ones included, come back as they went in.
    const std::string text = "Jackpot \xA3"
                             "5 \x80\x81\x8D\x9F\xFF <b>&amp;</b>";
    {
        const std::unique_ptr<Storage> storage = m_database.Open();
        for (const char* name : {"Anna", "zed", "Zara", "yan", "ann"})
            ASSERT_TRUE(storage->CreateUser(name, "a@mail.example", "hash", Start).has_value()) << name;
        // Names differing only in case count as one, so "ANNA" is refused after "Anna". A lookup
        // of "anna" returns the spelling that was stored.
        EXPECT_FALSE(storage->CreateUser("ANNA", "b@mail.example", "hash", Start).has_value());
        storage->SaveSite({"b2", "Site \xE9", "/demo/b2/", "", "", 10, ""});
        storage->SaveSite({"B1", "upper", "", "", "", 10, ""});
        storage->PublishAlert({0, "b2", AlertKind::Jackpot, text, "", Start, Start + 60});
    }
    const std::unique_ptr<Storage> storage = m_database.Open();
    ASSERT_TRUE(storage->FindUserByName("anna").has_value());
    EXPECT_EQ(storage->FindUserByName("anna")->userName, "Anna");
    std::string names;
    // Prefixes match without regard to case, and the names are ordered the same way, with the
    // shorter "ann" before "Anna".
    for (const char* prefix : {"a", "Z", "y", "ANN", "zar"}) {
        for (const UserRecord& user : storage->UsersStartingWith(prefix, 10))
            names += user.userName + " ";
        names += "| ";
    }
    EXPECT_EQ(names, "ann Anna | Zara zed | yan | ann Anna | Zara | ");
    EXPECT_EQ(storage->UsersStartingWith("a", 1).size(), 1u);
    EXPECT_EQ(storage->FindSite("b2")->name, "Site \xE9");
    // Both sites have position 10, and the ids order as bytes, so "B1" comes before "b2".
    EXPECT_EQ(storage->ListSites().front().id, "B1") << "ids compare as bytes";
    ASSERT_EQ(storage->CurrentAlerts(Start).size(), 1u);
    EXPECT_EQ(storage->CurrentAlerts(Start)[0].text, text);

    // A stored schema version newer than the code knows makes Open throw StorageError.
    m_database.SetSchemaVersion(99);
    EXPECT_THROW(m_database.Open(), StorageError);
}

TEST_P(StorageTest, TransactionsAreAllOrNothingOnEveryThread)
{
    const std::unique_ptr<Storage> opened = m_database.Open();
    Storage& storage = *opened;
    // A transaction nested in a failing one is undone with it, so neither the site nor the inner
    // user remains.
    EXPECT_THROW(storage.InTransaction([&] {
        storage.SaveSite({"s1", "kept?", "", "", "", 1, ""});
        storage.InTransaction([&] { storage.CreateUser("inner", "i@mail.example", "hash", Start); });
        throw StorageError("changed my mind");
    }),
                 StorageError);
    EXPECT_FALSE(storage.FindSite("s1").has_value());
    EXPECT_FALSE(storage.FindUserByName("inner").has_value());

    // More threads than the pool has connections, each writing in transactions of its own.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each of the eight threads creates one user and records 20 log-ins and 20 alerts, which
        // gives 8 users and 160 alerts in all.
        threads.emplace_back([&storage, t] {
            const int64_t id = *storage.CreateUser("user" + std::to_string(t), "u@mail.example", "hash", Start);
            // Appended, not "s" + a temporary: GCC 12 at -O3 warns of an overlapping copy there.
            const std::string site = std::string("s").append(std::to_string(t));
            for (int i = 0; i < 20; ++i) {
                storage.RecordLogin(id, "10.0.0." + std::to_string(i), "1.0.0.1", "noMAC", Start + i);
                storage.PublishAlert({0, site, AlertKind::Event, "e", "", Start, Start + 60});
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(storage.CountUsers(), 8);
    EXPECT_EQ(storage.RecentAlerts(1000).size(), 160u);
    const auto user = storage.FindUserByName("user3");
    ASSERT_TRUE(user.has_value());
    EXPECT_TRUE(storage.HasLoginFrom(user->id, "10.0.0.19", Start + 19));
}

TEST_P(StorageTest, InstancesSeedingAtOnceSeedOnce)
{
    const PasswordHasher hasher(PasswordHasher::Cost::Minimum);
    std::vector<std::unique_ptr<Storage>> instances;
    for (int i = 0; i < 4; ++i)
        instances.push_back(m_database.Open());
    std::atomic<int> seeded{0};
    std::vector<std::thread> threads;
    // Four connections seed at the same moment. Exactly one may report seeding, and the data holds
    // a single copy.
    for (auto& instance : instances) {
        threads.emplace_back([&, storage = instance.get()] {
            std::ostringstream log;
            seeded += SeedDemo(*storage, hasher, Start, log) ? 1 : 0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(seeded, 1);
    EXPECT_EQ(instances[0]->CountUsers(), 2);
    EXPECT_EQ(instances[0]->MessagesAfter(-1, Start, 50).size(), 1u);
    EXPECT_EQ(instances[0]->CurrentAlerts(Start).size(), 7u);
}

// Each parameterised suite runs once on SQLite and once on PostgreSQL, named through
// BackendTestName.
const auto Backends = ::testing::Values(StorageBackend::Sqlite, StorageBackend::Postgres);
INSTANTIATE_TEST_SUITE_P(Backends, PagesTest, Backends, BackendTestName);
INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, Backends, BackendTestName);
} // namespace
