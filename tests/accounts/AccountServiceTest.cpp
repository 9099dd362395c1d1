#include "accounts/AccountMessages.h"
#include "accounts/ChangeUserDialogLogic.h"
#include "accounts/NewUserDialogLogic.h"
#include "accounts/PasswordDialogLogic.h"
#include "accounts/ReferDialogLogic.h"
#include "platform/ScriptedDialogs.h"
#include "service/LoginAnswer.h"
#include "service/ServicePages.h"
#include "service/TDaubmate.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

namespace {
using Kind = ScriptedDialogs::Kind;
using Logins = std::vector<std::pair<std::string, std::string>>;

// The account dialogs' logic against the real service.
class AccountsAgainstService : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.Started()) << server.Error(); }

    AccountServices Services()
    {
        return AccountServices{pages,
                               dialogs,
                               session,
                               [this](const std::string& user, const std::string& password) {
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
        ASSERT_TRUE(answer && !answer->Refused());
        session.UserId = answer->Id;
        session.UserName = user;
        session.UserPassword = password;
    }

    ServerProcess server{DaubmateServerProgram()};
    ServicePages pages{server.BaseUrl(), server.Host()};
    ScriptedDialogs dialogs;
    TDaubmate session;
    Logins stored;
};

TEST_F(AccountsAgainstService, NewAccountThenPasswordChange)
{
    NewUserDialogLogic newUser(Services(), [](bool) {});
    EXPECT_EQ(newUser.AddClick("demo", "password", "demo2@example.com"), DialogStep::FocusUserName);
    EXPECT_EQ(dialogs.Texts().back(),
              "Sorry, the username you chose is already in use. Please, type another username.");
    EXPECT_EQ(newUser.AddClick("fresh", "first pw", "fresh@example.com"), DialogStep::Accept);
    EXPECT_EQ(dialogs.Seen().back().kind, Kind::Information);
    EXPECT_EQ(newUser.LoginClick("fresh", "wrong"), DialogStep::FocusUserName);
    EXPECT_EQ(newUser.LoginClick("fresh", "first pw"), DialogStep::Accept);

    LogIn("fresh", "first pw");
    PasswordDialogLogic password(Services());
    EXPECT_EQ(password.ChangeClick("first pw", "second pw", "second pw"), DialogStep::Close);
    EXPECT_EQ(dialogs.Texts().back(), "Your password was changed successfully.");
    EXPECT_EQ(stored.back(), std::make_pair(std::string("fresh"), std::string("second pw")));
    EXPECT_FALSE(ReadLoginAnswer(pages.Login("fresh", "second pw", "1.0.0.1", "noMAC"))->Refused());
    EXPECT_TRUE(ReadLoginAnswer(pages.Login("fresh", "first pw", "1.0.0.1", "noMAC"))->Refused());
}

TEST_F(AccountsAgainstService, ChangeUserChecksTheLogIn)
{
    ChangeUserDialogLogic changeUser(Services());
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
    // The service refuses an address with words around it, which the dialog's check lets through:
    // the user hears that it was refused (not that the service was away), and keeps what was typed.
    EXPECT_EQ(refer.InviteClick("Joe Bloggs", "Ann Lee", "write to ann@example.com"), DialogStep::Stay);
    EXPECT_EQ(dialogs.Texts().back(), AccountMessages::InvitationRefused);
    EXPECT_EQ(refer.InviteClick("Joe Bloggs", "Ann Lee", "  ann@example.com"), DialogStep::Accept);
    const std::string outbox = server.Admin({"outbox"});
    EXPECT_NE(outbox.find(session.UserId + "\tann@example.com\tAnn Lee\tJoe Bloggs\t"), std::string::npos) << outbox;
}
} // namespace
