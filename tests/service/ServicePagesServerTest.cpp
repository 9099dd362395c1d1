// Every service page driven through the client's request functions and answer readers against
// the real reference service.
#include "service/HttpTransport.h"
#include "service/ServiceAnswers.h"
#include "service/ServicePages.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Each test builds its own fixture, so it starts its own reference server process through the
// member initialiser. SetUp stops the test if the server did not start, then points ServicePages
// at its host.
class ServicePagesServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Started()) << m_server.Error();
        m_pages = ServicePages::ForHost(m_server.Host());
    }

    // Constructed before SetUp runs, so Started can be checked there.
    ServerProcess m_server{DaubmateServerProgram()};
    ServicePages m_pages;
};

TEST_F(ServicePagesServer, AccountLifeCycle)
{
    // The first run logs in with nothing stored and is refused.
    const auto refused = ReadLoginAnswer(m_pages.Login("", "", "1.2.0.7", "noMAC"));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->Refused());
    // A refused login carries the id "-1", which a successful login never does.
    EXPECT_EQ(refused->Id, "-1");

    // The same name with other details is reported as NameTaken. A malformed email address gives
    // the separate Refused result.
    EXPECT_EQ(ReadCreateAccountAnswer(m_pages.CreateAccount("newbie", "first pw", "newbie@mail.example")),
              CreateAccountResult::Created);
    EXPECT_EQ(ReadCreateAccountAnswer(m_pages.CreateAccount("newbie", "other pass", "x@mail.example")),
              CreateAccountResult::NameTaken);
    EXPECT_EQ(ReadCreateAccountAnswer(m_pages.CreateAccount("newbie2", "password", "not an address")),
              CreateAccountResult::Refused);

    // The MAC-like string is passed as it is. The accepted answer carries the stored email and a
    // non-empty chat server and port.
    const auto accepted = ReadLoginAnswer(m_pages.Login("newbie", "first pw", "1.2.0.7", "00-0C-29-3A-1B-FF"));
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(accepted->Refused());
    EXPECT_NE(accepted->Id, "-1");
    EXPECT_EQ(accepted->Email, "newbie@mail.example");
    EXPECT_FALSE(accepted->IRCServer.empty());
    EXPECT_FALSE(accepted->IRCPort.empty());

    // ChangePassword takes the id, then the new password, then the old one. Afterwards only the
    // new password logs in, and an unknown id fails.
    EXPECT_TRUE(ReadChangePasswordAnswer(m_pages.ChangePassword(accepted->Id, "second pw", "first pw")));
    EXPECT_TRUE(ReadLoginAnswer(m_pages.Login("newbie", "first pw", "1.2.0.7", "noMAC"))->Refused());
    EXPECT_FALSE(ReadLoginAnswer(m_pages.Login("newbie", "second pw", "1.2.0.7", "noMAC"))->Refused());
    EXPECT_FALSE(ReadChangePasswordAnswer(m_pages.ChangePassword("999999", "third pw", "second pw")));
}

TEST_F(ServicePagesServer, DirectoryContactsAlertsAndMessages)
{
    const auto sites = ReadSiteDirectory(m_pages.FetchSites());
    ASSERT_TRUE(sites);
    ASSERT_FALSE(sites->empty());
    std::set<std::string> ids;
    for (const SiteEntry& site : *sites) {
        SCOPED_TRACE(site.ID);
        ids.insert(site.ID);
        EXPECT_FALSE(site.Name.empty());
        // The directory reader must have decoded the site URL, so no '%' remains and it starts
        // with http.
        EXPECT_EQ(site.SiteURL.rfind("http", 0), 0u) << "decoded: " << site.SiteURL;
        EXPECT_EQ(site.SiteURL.find('%'), std::string::npos);
        EXPECT_EQ(site.ImageURL.rfind("http", 0), 0u);
    }
    // A set as large as the list means no two sites share an ID.
    EXPECT_EQ(ids.size(), sites->size());

    ASSERT_EQ(ReadCreateAccountAnswer(m_pages.CreateAccount("alice", "alice-pw", "alice@mail.example")),
              CreateAccountResult::Created);
    const auto login = ReadLoginAnswer(m_pages.Login("alice", "alice-pw", "1.0.0.1", "noMAC"));
    ASSERT_TRUE(login);
    const UserList users = ReadUserList(m_pages.SearchContacts("a"));
    EXPECT_TRUE(users.Complete);
    bool found = false;
    for (const UserEntry& user : users.Users)
        found = found || (user.UserName == "alice" && user.Id == login->Id);
    EXPECT_TRUE(found);
    const UserList none = ReadUserList(m_pages.SearchContacts("q"));
    EXPECT_TRUE(none.Complete);
    EXPECT_TRUE(none.Users.empty());

    // The predicate tells ReadAlertList which site ids are known; here they are the directory's
    // ids.
    const AlertList alerts =
        ReadAlertList(m_pages.FetchAlerts(), [&](const std::string& id) { return ids.count(id) != 0; });
    EXPECT_TRUE(alerts.Complete);
    ASSERT_FALSE(alerts.Alerts.empty());
    for (const AlertEntry& alert : alerts.Alerts)
        EXPECT_GT(alert.TTL, 0);
    // With no known site every record is skipped, and the answer still reads to its end.
    const AlertList skipped = ReadAlertList(m_pages.FetchAlerts(), [](const std::string&) { return false; });
    EXPECT_TRUE(skipped.Complete);
    EXPECT_TRUE(skipped.Alerts.empty());

    // -1 asks for messages from the start. Passing the last IdValue asks only for later ones, so
    // any message returned has a greater IdValue.
    const MessageList first = ReadMessageList(m_pages.FetchSystemMessage(-1, login->Id));
    EXPECT_TRUE(first.Complete);
    ASSERT_FALSE(first.Messages.empty());
    EXPECT_FALSE(first.Messages[0].Msg.empty());
    const MessageList later = ReadMessageList(m_pages.FetchSystemMessage(first.Messages.back().IdValue, login->Id));
    EXPECT_TRUE(later.Complete);
    EXPECT_TRUE(later.Messages.empty() || later.Messages[0].IdValue > first.Messages.back().IdValue);
}

TEST_F(ServicePagesServer, TrackingAndInvitationsAreRecorded)
{
    const auto sites = ReadSiteDirectory(m_pages.FetchSites());
    ASSERT_TRUE(sites && !sites->empty());
    const std::string siteId = sites->front().ID;
    m_pages.TrackClick(siteId, TrackRegisterLink);
    m_pages.TrackClick(siteId, TrackRegisterLink);
    // The user id "1" is passed as is, not taken from a login.
    const MessageList messages = ReadMessageList(m_pages.FetchSystemMessage(-1, "1"));
    ASSERT_FALSE(messages.Messages.empty());
    m_pages.TrackMessage(messages.Messages[0].ID);
    // The admin listing must show the two TrackClick calls and the one TrackMessage call as the
    // lines searched for below.
    const std::string clicks = m_server.Admin({"clicks"});
    EXPECT_NE(clicks.find(siteId + "\t6\t2"), std::string::npos) << clicks;
    EXPECT_NE(clicks.find("message " + messages.Messages[0].ID + "\t0\t1"), std::string::npos) << clicks;

    ASSERT_EQ(ReadCreateAccountAnswer(m_pages.CreateAccount("bob", "bob-pass", "bob@mail.example")),
              CreateAccountResult::Created);
    const auto login = ReadLoginAnswer(m_pages.Login("bob", "bob-pass", "1.0.0.1", "noMAC"));
    ASSERT_TRUE(login);
    // The invitation must show in the server's outbox with the friend's address and name.
    m_pages.SendInvitation("friend@mail.example", login->Id, "Mary Ann", "Bob");
    const std::string outbox = m_server.Admin({"outbox"});
    EXPECT_NE(outbox.find("friend@mail.example"), std::string::npos) << outbox;
    EXPECT_NE(outbox.find("Mary Ann"), std::string::npos) << outbox;
}

// The help and alert history pages, fetched as text, must not come back as error answers. The
// picture downloads with default limits.
TEST_F(ServicePagesServer, AddressesThatAreNotRequestedAsText)
{
    EXPECT_FALSE(IsErrorAnswer(HttpGetText(m_pages.HelpPageUrl())));
    EXPECT_FALSE(IsErrorAnswer(HttpGetText(m_pages.AlertHistoryPageUrl())));
    TempDir dir;
    EXPECT_TRUE(HttpDownloadFile(m_pages.AttentionPictureUrl(), dir.File("mess-attention.gif")));
}

} // namespace
