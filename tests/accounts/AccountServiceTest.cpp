/*
 * Runs the account dialogs' logic (new user, change user, password, refer) against a real service
 * process, with scripted dialogs recording what would be shown. The fixture puts its pages,
 * dialogs, session and a recording store callback into one AccountServices, so every dialog built
 * from Services() shares that state. LogIn fills the session the way a successful start-up does,
 * and the password and refer dialogs need it first. Each test checks the returned DialogStep, the
 * dialog texts, the stored pairs and what the service then accepts. The last two tests start their
 * own server with stricter options instead of using the fixture.
 */
#include "accounts/AccountMessages.h"
#include "accounts/AccountRules.h"
#include "accounts/ChangeUserDialogLogic.h"
#include "accounts/NewUserDialogLogic.h"
#include "accounts/PasswordDialogLogic.h"
#include "accounts/ReferDialogLogic.h"
#include "platform/ScriptedDialogs.h"
#include "service/BusyAnswer.h"
#include "service/LoginAnswer.h"
#include "service/ServicePages.h"
#include "service/TDaubmate.h"
#include "service/TextAnswers.h"
#include "support/ServerProcess.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {
using Kind = ScriptedDialogs::Kind;
using Logins = std::vector<std::pair<std::string, std::string>>;

// The account dialogs' logic against the real service.
class AccountsAgainstService : public ::testing::Test
{
protected:
    // A server that did not start stops the test here, before any page is requested, and its error
    // is printed.
    void SetUp() override { ASSERT_TRUE(server.Started()) << server.Error(); }

    AccountServices Services()
    {
        // Every call builds a fresh AccountServices over the same members, so messages and stored
        // pairs from several dialogs pile up in one place.
        return AccountServices{pages,
                               dialogs,
                               session,
                               [this](const std::string& user, const std::string& password) {
                                   // Every pair the dialogs hand over is recorded and success is
                                   // reported, so tests can check both what would be saved and
                                   // that nothing was.
                                   stored.emplace_back(user, password);
                                   return true;
                               },
                               "1.0.0.1",
                               [] { return std::string("00-0C-29-3A-1B-FF"); }};
    }

    // Logs in as the start-up does and keeps the id, as the session would.
    void LogIn(const std::string& user, const std::string& password)
    {
        const auto answer = ReadLoginAnswer(pages.Login(user, password, "1.0.0.1", "00-0C-29-3A-1B-FF"));
        // This fails both when no answer could be read and when the service refused the log-in.
        ASSERT_TRUE(answer && !answer->Refused());
        // The dialogs read the id, name and password from the session, so all three must be set
        // before PasswordDialogLogic or ReferDialogLogic is used.
        session.UserId = answer->Id;
        session.UserName = user;
        session.UserPassword = password;
    }

    // Declared before pages, because pages is built from the server's base URL and host.
    ServerProcess server{DaubmateServerProgram()};
    ServicePages pages{server.BaseUrl(), server.Host()};
    ScriptedDialogs dialogs;
    TDaubmate session;
    Logins stored;
};

TEST_F(AccountsAgainstService, NewAccountThenPasswordChange)
{
    NewUserDialogLogic newUser(Services(), [](bool) {});
    // The service already knows "demo", so the first AddClick gets the name-in-use text and sends
    // focus back to the user name.
    EXPECT_EQ(newUser.AddClick("demo", "password", "password", "demo2@example.com"), DialogStep::FocusUserName);
    EXPECT_EQ(dialogs.Texts().back(),
              "Sorry, the username you chose is already in use. Please, type another username.");
    EXPECT_EQ(newUser.AddClick("fresh", "first pw", "first pw", "fresh@example.com"), DialogStep::Accept);
    EXPECT_EQ(dialogs.Seen().back().kind, Kind::Information);
    // A wrong password sends focus back to the user name; the right one accepts the dialog.
    EXPECT_EQ(newUser.LoginClick("fresh", "wrong"), DialogStep::FocusUserName);
    EXPECT_EQ(newUser.LoginClick("fresh", "first pw"), DialogStep::Accept);

    LogIn("fresh", "first pw");
    PasswordDialogLogic password(Services());
    // A change that succeeds closes the dialog, stores the new pair and leaves only the new
    // password accepted by the service.
    EXPECT_EQ(password.ChangeClick("first pw", "second pw", "second pw"), DialogStep::Close);
    EXPECT_EQ(dialogs.Texts().back(), "Your password was changed successfully.");
    EXPECT_EQ(stored.back(), std::make_pair(std::string("fresh"), std::string("second pw")));
    EXPECT_FALSE(ReadLoginAnswer(pages.Login("fresh", "second pw", "1.0.0.1", "noMAC"))->Refused());
    EXPECT_TRUE(ReadLoginAnswer(pages.Login("fresh", "first pw", "1.0.0.1", "noMAC"))->Refused());
}

TEST_F(AccountsAgainstService, ChangeUserChecksTheLogIn)
{
    ChangeUserDialogLogic changeUser(Services());
    // A failed check keeps the dialog open, shows exactly one message and stores nothing; only a
    // check that passes stores the pair.
    EXPECT_EQ(changeUser.ChangeClick("demo", "wrong"), DialogStep::Stay);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Daubmate username and password does not exist."});
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(changeUser.ChangeClick("bingofan", "daub2026"), DialogStep::Close);
    EXPECT_EQ(stored, (Logins{{"bingofan", "daub2026"}}));
}

TEST_F(AccountsAgainstService, InvitationReachesTheOutbox)
{
    LogIn("demo", "demo123");
    ReferDialogLogic refer(Services());
    // An address with words around it passes the dialog's first check, but the service takes one
    // address alone: the dialog says so before anything is sent.
    EXPECT_EQ(refer.InviteClick("Joe Bloggs", "Ann Lee", "write to ann@example.com"), DialogStep::Stay);
    EXPECT_EQ(dialogs.Texts().back(), AccountMessages::EmailNotAlone);
    // What the service still refuses is told as a refusal (not as a service away), and the
    // dialog keeps what was typed.
    EXPECT_EQ(refer.InviteClick("Joe Bloggs", std::string(150, 'A'), "ann@example.com"), DialogStep::Stay);
    EXPECT_EQ(dialogs.Texts().back(), AccountMessages::InvitationRefused);
    // Leading blanks are accepted, and the outbox line holds the address without them.
    EXPECT_EQ(refer.InviteClick("Joe Bloggs", "Ann Lee", "  ann@example.com"), DialogStep::Accept);
    const std::string outbox = server.Admin({"outbox"});
    // The outbox line is tab-separated: the sender's id, the address, the friend's name, then the
    // sender's name.
    EXPECT_NE(outbox.find(session.UserId + "\tann@example.com\tAnn Lee\tJoe Bloggs\t"), std::string::npos) << outbox;
}

// "secret12&xyz" went out as "secret12" and "50%off-now" unencoded: such passwords are refused
// by the dialogs before anything is sent, and by the service from any client that can send them.
TEST_F(AccountsAgainstService, PasswordsThatWouldArriveChangedNeverMakeAnAccount)
{
    NewUserDialogLogic newUser(Services(), [](bool) {});
    for (const std::string password : {"secret12&xyz", "50%off-now"}) {
        SCOPED_TRACE(password);
        // Cleared each round, so Seen() holds only this password's messages.
        dialogs.Clear();
        // Each password holds & or %, which the dialog refuses on its own, with one Error naming
        // both characters, and focus goes to the password field.
        EXPECT_EQ(newUser.AddClick("cutshort", password, password, "cut@example.com"), DialogStep::FocusPassword);
        ASSERT_EQ(dialogs.Seen().size(), 1u);
        EXPECT_EQ(dialogs.Seen()[0].kind, Kind::Error);
        EXPECT_NE(dialogs.Seen()[0].text.find("& and %"), std::string::npos) << dialogs.Seen()[0].text;
    }
    EXPECT_TRUE(stored.empty());
    // A log-in with the part before & is refused, which shows no "cutshort" account exists with a
    // shortened password.
    EXPECT_TRUE(ReadLoginAnswer(pages.Login("cutshort", "secret12", "1.0.0.1", "noMAC"))->Refused());

    // The same values percent-encoded, as another client could send them.
    for (const char* encoded : {"secret12%26xyz", "50%25off-now", "semi%3Bcolon"}) {
        SCOPED_TRACE(encoded);
        // A raw GET skips the dialog: p1 is the user name, p2 the encoded password and p3 the
        // encoded address. "semi%3Bcolon" is refused with the same rule text the dialogs use.
        const std::string answer =
            HttpGetText(server.BaseUrl() + "dmt_client.jsp?ac=N&p1=cutshort&p2=" + encoded + "&p3=cut%40example%2Ecom");
        EXPECT_EQ(ReadCreateAccountAnswer(answer), CreateAccountResult::Refused) << answer;
        EXPECT_EQ(AnswerReason(answer), PasswordRuleText());
    }
}

TEST(AccountsAgainstAStricterService, TheServicesReasonIsShown)
{
    // With a minimum of 12, "ten chars!" (10 characters) passes the dialog's own checks, but the
    // service refuses it.
    ServerProcess server(DaubmateServerProgram(), {"--min-password-length", "12"});
    ASSERT_TRUE(server.Started()) << server.Error();
    const ServicePages pages(server.BaseUrl(), server.Host());
    ScriptedDialogs dialogs;
    TDaubmate session;
    NewUserDialogLogic newUser({pages, dialogs, session, [](const std::string&, const std::string&) { return true; },
                                "1.0.0.1", [] { return std::string("noMAC"); }},
                               [](bool) {});
    // A refusal from the service keeps the dialog open, and the single Error puts the service's
    // reason after "Daubmate says:".
    EXPECT_EQ(newUser.AddClick("strict", "ten chars!", "ten chars!", "strict@example.com"), DialogStep::Stay);
    EXPECT_EQ(
        dialogs.Seen(),
        (std::vector<ScriptedDialogs::Shown>{
            {Kind::Error,
             "Error trying to create your new account.\rDaubmate says: passwords take at least 12 characters."}}));
}

// The service's own limits turn requests away for a while: the dialogs say "busy" with the wait,
// never that the password is wrong or the service away.
TEST(AccountsAgainstAThrottlingService, TurnedAwayIsNeitherARefusalNorNoAnswer)
{
    // One free failed log-in and one account per address, so the limits are reached within a few
    // requests.
    ServerProcess server(DaubmateServerProgram(),
                         {"--login-free-failures-per-address", "1", "--accounts-per-address", "1"});
    ASSERT_TRUE(server.Started()) << server.Error();
    const ServicePages pages(server.BaseUrl(), server.Host());
    ScriptedDialogs dialogs;
    TDaubmate session;
    NewUserDialogLogic newUser({pages, dialogs, session, [](const std::string&, const std::string&) { return true; },
                                "1.0.0.1", [] { return std::string("noMAC"); }},
                               [](bool) {});

    // Two failed log-ins counted make the next wait two seconds: long enough to be met at once.
    for (int refused = 0; refused < 2;) {
        // An answer that is already busy is waited out in 300 ms steps; only answers that are not
        // busy count as refusals.
        if (ReadBusyAnswer(pages.Login("demo", "wrong", "1.0.0.1", "noMAC")))
            QThread::msleep(300);
        else
            ++refused;
    }
    // Even the right password now gets Stay, with one message that starts with the busy text
    // (rfind at 0 checks the prefix).
    EXPECT_EQ(newUser.LoginClick("demo", "demo123"), DialogStep::Stay);
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0].rfind("Daubmate could not check your username and password now: the service is busy, "
                                       "try again in ",
                                       0),
              0u)
        << dialogs.Texts()[0];

    dialogs.Clear();
    // The first account fits the per-address allowance; the second is turned away with the busy
    // text and a 60-minute wait.
    EXPECT_EQ(newUser.AddClick("firstnew", "password", "password", "first@example.com"), DialogStep::Accept);
    EXPECT_EQ(newUser.AddClick("secondnew", "password", "password", "second@example.com"), DialogStep::Stay);
    EXPECT_EQ(dialogs.Texts().back(), "Daubmate could not create your account now: the service is busy, try again in "
                                      "60 minutes.");
}
} // namespace
