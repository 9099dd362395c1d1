/*
 * Drives the account dialog logic classes and the password and e-mail rules through
 * AccountTestService, which gives a scripted answer body, HTTP status and headers for any request
 * a dialog sends, and records the dialogs shown, the request targets and the name and password
 * pairs stored. Most tests are tables: each row builds a fresh service and logic object, makes one
 * click call, then compares the returned DialogStep, the dialogs seen, the targets sent and what
 * was stored or set in the session. A nullopt answer stands for a service that cannot be reached.
 */
#include "AccountTestService.h"
#include "accounts/AccountMessages.h"
#include "accounts/AccountRules.h"
#include "accounts/ChangeUserDialogLogic.h"
#include "accounts/EmailBox.h"
#include "accounts/EmailCheck.h"
#include "accounts/NewUserDialogLogic.h"
#include "accounts/PasswordDialogLogic.h"
#include "accounts/ReferDialogLogic.h"
#include "service/QueryEncoding.h"

#include <gtest/gtest.h>

namespace {
using Kind = ScriptedDialogs::Kind;
using Shown = ScriptedDialogs::Shown;
// Exact texts shared by several tables; rows compare the whole message shown, so any change of
// wording in the logic must be matched here.
const std::string NotEnough = "Not enough information! Please choose your username and password.";
const std::string InvalidEmail = "You have to use a valid email address!";
const std::string LoginRefused = "Sorry, the username in invalid. Please, type again.";
using AccountMessages::UserNameRuleMessage;
// A throttled answer as the service sends it: held back, then 429 with the wait.
const std::string Throttled = "429 Too Many Requests";
// Used with the 429 status; the 30 in every busy message comes from this header, as the 503 row
// below shows: its body names no number and its message says 1 second, taken from Retry-After: 1.
const std::string WaitHalfAMinute = "Retry-After: 30\r\n";

// Checks the password rule one problem per row, then the rule for a text that must be one address
// and nothing else.
TEST(AccountRules, PasswordsThatCannotTravelWholeOrBeStored)
{
    // Each row pairs a password with the one problem expected: 128 characters pass and 129 are
    // TooLong, while blanks inside, = + ? #, a byte above 127 and both kinds of quote are all
    // allowed.
    const std::pair<std::string, PasswordProblem> rows[] = {
        {"secret12&xyz", PasswordProblem::QueryBreaking},
        {"50%off-now", PasswordProblem::QueryBreaking},
        {"semi;colon", PasswordProblem::Separator},
        {" leading", PasswordProblem::BlankAtEnd},
        {"trailing ", PasswordProblem::BlankAtEnd},
        {"tab\tinside", PasswordProblem::ControlCharacter},
        {"", PasswordProblem::Empty},
        {std::string(129, 'p'), PasswordProblem::TooLong},
        {std::string(128, 'p'), PasswordProblem::None},
        {"blank inside = + ? # \xE9 'quoted\"", PasswordProblem::None},
    };
    // Streaming the password names the failing row in the test output.
    for (const auto& [password, problem] : rows)
        EXPECT_EQ(FindPasswordProblem(password), problem) << password;
    EXPECT_EQ(PasswordRuleText(), "passwords take 1 to 128 characters without & % ; and without blanks at either end");

    // IsValidEmail wants the whole text to be one address: words around it, & or %, a second @,
    // nothing before @, a domain without a dot or starting with one, or a 256-character text are
    // all refused.
    const std::pair<std::string, bool> emails[] = {
        {"joe@example.com", true},
        {"joe&ann@example.com", false},
        {"100%joe@example.com", false},
        {"joe@example", false},
        {"mail joe@example.com", false},
        {"a@b@example.com", false},
        {"@example.com", false},
        {"joe@.com", false},
        {std::string(250, 'j') + "@x.com", false},
        {"j.o-e_1@ex-ample.co.uk", true},
    };
    for (const auto& [email, valid] : emails)
        EXPECT_EQ(IsValidEmail(email), valid) << email;
}

// PassesEmailCheck, unlike IsValidEmail, accepts any text that contains an address somewhere in
// it, so words around it and leading blanks still pass.
TEST(EmailCheck, SearchesForAnAddressAnywhereInTheText)
{
    struct Row
    {
        const char* name;
        std::string text;
        bool passes;
    };
    const Row rows[] = {
        {"plain", "joe@example.com", true},
        {"words around it", "mail joe.bloggs@mail.example.co.uk today", true},
        {"dashes and underscores", "j_o-e@my-host_1.org", true},
        {"leading blanks", "   joe@example.com", true},
        {"initial box text", "Refer a friend (email)", false},
        {"nothing before @", "@example.com", false},
        {"no dotted part", "joe@example", false},
        {"dot right after @", "joe@.example.com", false},
        {"trailing dot only", "joe@example.", false},
        {"empty", "", false},
        {"second @ has the address", "@@ x@y.z", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PassesEmailCheck(row.text), row.passes);
    }
}

TEST(EmailCheck, SurvivesLongTexts)
{
    // Long enough to overflow a recursive matcher run over the whole text.
    EXPECT_FALSE(PassesEmailCheck(std::string(100000, 'a') + "@b"));
    // The same 100000 leading characters pass once a dot follows the @, so the length alone does
    // not fail the check.
    EXPECT_TRUE(PassesEmailCheck(std::string(100000, 'a') + "@b.c"));
    std::string dots = "x@";
    for (int i = 0; i < 50000; ++i)
        dots += "a.";
    EXPECT_TRUE(PassesEmailCheck(dots));
    // All @ signs: no name character stands before any of them.
    EXPECT_FALSE(PassesEmailCheck(std::string(100000, '@')));
    // 50000 a@ pairs: each @ has a name before it but no dot anywhere after it, so no start can
    // succeed.
    std::string many;
    for (int i = 0; i < 50000; ++i)
        many += "a@";
    EXPECT_FALSE(PassesEmailCheck(many));
}

// Rows fix the order of AddClick's checks: empty fields, an underscore in the name, a quote, the
// password length, then the address; only the first failing check is shown.
TEST(NewUserDialog, ChecksRunInOrderAndStopAtTheFirstFailure)
{
    struct Row
    {
        const char* name;
        std::string userName, password, email;
        std::string message;
    };
    // A password of blanks counts as empty. A quote refuses only when both name and password hold
    // it; in the name alone it passes and the invalid address is reported instead.
    const Row rows[] = {
        {"empty name beats invalid e-mail", "", "pw", "nonsense", NotEnough},
        {"blank password", "joe", "   ", "joe@example.com", NotEnough},
        {"empty e-mail", "joe", "pw", "", NotEnough},
        {"underscore beats quote", "jo_e'", "p'w", "joe@example.com",
         "You cannot use the character _ in your username!"},
        {"quote in both", "o'neil", "pa'ss", "x", "You cannot use the character ' anywhere!"},
        {"double quote in both", "say\"hi", "p\"w", "x", "You cannot use the character \" anywhere!"},
        {"quote only in the name", "o'neil", "password", "not an address", InvalidEmail},
        {"short password beats invalid e-mail", "joe", "7 chars", "joe@example",
         "Your password must have at least 8 characters!"},
        {"invalid e-mail", "joe", "password", "joe@example", InvalidEmail},
        {"an address among words", "joe", "password", "mail joe@example.com", AccountMessages::EmailNotAlone},
        {"& in the address", "joe", "password", "joe&ann@example.com", AccountMessages::EmailNotAlone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty answer is what a successful create returns, so a row that wrongly got past its
        // check would show up as a sent target.
        AccountTestService service(std::string(""));
        // The callback fails the test if called: a failed check must never close the session.
        NewUserDialogLogic logic(service.Services(), [](bool) { FAIL() << "session closed"; });
        // The password goes in as both entries so the retype comparison never decides these rows.
        EXPECT_EQ(logic.AddClick(row.userName, row.password, row.password, row.email), DialogStep::Stay);
        EXPECT_EQ(service.dialogs.Seen(), (std::vector<Shown>{{Kind::Error, row.message}}));
        EXPECT_TRUE(service.Targets().empty());
        EXPECT_TRUE(service.stored.empty());
    }
}

TEST(NewUserDialog, PasswordsTheServiceWouldNotGetAsTypedAreRefusedBeforeTheRequest)
{
    struct Row
    {
        const char* name;
        std::string password, retype;
        std::string message;
    };
    // & and % share one message, while ; and a leading or trailing blank each have their own.
    const std::string cannotTravel =
        "You cannot use the characters & and % in your password: they would not reach Daubmate as you typed them!";
    // The last row shows the password rule is applied before the retype comparison; an empty
    // retype counts as differing.
    const Row rows[] = {
        {"& cuts the value", "secret12&xyz", "secret12&xyz", cannotTravel},
        {"% sends the address unencoded", "50%off-now", "50%off-now", cannotTravel},
        {"; ends the stored password", "secret;12", "secret;12", "You cannot use the character ; in your password!"},
        {"leading blank", " secret12", " secret12", "Your password cannot begin or end with a blank!"},
        {"the retype differs", "secret12", "secret21", AccountMessages::PasswordsDiffer},
        {"no retype", "secret12", "", AccountMessages::PasswordsDiffer},
        {"the rule comes before the retype", "secret12&", "other", cannotTravel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountTestService service(std::string(""));
        NewUserDialogLogic logic(service.Services(), [](bool) {});
        // Every password failure returns FocusPassword, unlike the Stay of the earlier checks, and
        // nothing is sent.
        EXPECT_EQ(logic.AddClick("joe", row.password, row.retype, "joe@example.com"), DialogStep::FocusPassword);
        EXPECT_EQ(service.dialogs.Seen(), (std::vector<Shown>{{Kind::Error, row.message}}));
        EXPECT_TRUE(service.Targets().empty()) << "nothing is sent";
        EXPECT_TRUE(service.stored.empty());
    }
}

TEST(NewUserDialog, NamesTheServiceWouldRefuseAreExplainedBeforeTheRequest)
{
    struct Row
    {
        const char* name;
        std::string userName, email;
        std::string message; // empty: the request goes out
    };
    const std::string underscore = "You cannot use the character _ in your username!";
    // Names of 21 characters, a blank or dot, a leading digit or dash, or a byte above 127 break
    // the name rule; 20 characters and the []\`^{}|- characters pass. The underscore and address
    // checks run before it.
    const Row rows[] = {
        {"blank inside", "joe bloggs", "joe@example.com", UserNameRuleMessage},
        {"leading blank", " joe", "joe@example.com", UserNameRuleMessage},
        {"dot", "joe.b", "joe@example.com", UserNameRuleMessage},
        {"starts with a digit", "7joe", "joe@example.com", UserNameRuleMessage},
        {"starts with a dash", "-joe", "joe@example.com", UserNameRuleMessage},
        {"21 characters", std::string(21, 'j'), "joe@example.com", UserNameRuleMessage},
        {"letter outside ASCII", "Jos\xE9", "joe@example.com", UserNameRuleMessage},
        {"the earlier checks come first", "jo_e b", "joe@example.com", underscore},
        {"the e-mail check comes first", "joe b", "joe@example", InvalidEmail},
        {"20 characters", std::string(20, 'j'), "joe@example.com", ""},
        {"nick characters", "J[o]e\\`^{x}|-9", "joe@example.com", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountTestService service(std::string(""));
        NewUserDialogLogic logic(service.Services(), [](bool) {});
        const DialogStep step = logic.AddClick(row.userName, "password", "password", row.email);
        // An empty expected message marks a name that passes: one request goes out and the empty
        // answer accepts it.
        if (row.message.empty()) {
            EXPECT_EQ(step, DialogStep::Accept);
            EXPECT_EQ(service.Targets().size(), 1u);
            continue;
        }
        EXPECT_EQ(service.dialogs.Seen(), (std::vector<Shown>{{Kind::Error, row.message}}));
        EXPECT_TRUE(service.Targets().empty());
        // Only the name rule sends focus to the name field; the underscore and address checks
        // return Stay.
        EXPECT_EQ(step, row.message == UserNameRuleMessage ? DialogStep::FocusUserName : DialogStep::Stay);
    }
}

TEST(NewUserDialog, AnswersOfCreateAccount)
{
    struct Row
    {
        const char* name;
        std::optional<std::string> answer; // nullopt: the service cannot be reached
        DialogStep step;
        Kind kind;
        std::string message;
        bool stored;
        // Defaults give a plain 200 answer without headers; only the throttled and busy rows set
        // their own.
        std::string status = "200 OK";
        std::string headers = {};
    };
    const std::string support = "Error trying to create your new account. Please, contact technical support.";
    // Only an empty answer creates the account. bad username sends focus to the name field; a
    // status="fail" reason="..." answer is quoted after a carriage return with a full stop added,
    // unless a 429 or 503 status turns it into the busy text with the Retry-After wait.
    const Row rows[] = {
        {"empty answer creates", std::string(""), DialogStep::Accept, Kind::Information, "", true},
        {"fail", std::string("create fail"), DialogStep::Stay, Kind::Error, support, false},
        {"fail with the service's reason",
         std::string(R"(status="fail" reason="passwords take at least 12 characters")"), DialogStep::Stay, Kind::Error,
         "Error trying to create your new account.\rDaubmate says: passwords take at least 12 characters.", false},
        {"name taken", std::string("bad username"), DialogStep::FocusUserName, Kind::Error,
         "Sorry, the username you chose is already in use. Please, type another username.", false},
        {"unreachable is no success", std::nullopt, DialogStep::Stay, Kind::Error, AccountMessages::AccountNotCreated,
         false},
        {"too many new accounts",
         std::string(R"(status="fail" reason="too many new accounts from this address; try again in 30 seconds")"),
         DialogStep::Stay, Kind::Error,
         "Daubmate could not create your account now: the service is busy, try again in 30 seconds.", false, Throttled,
         WaitHalfAMinute},
        {"busy", std::string("fail: busy, try again in a moment"), DialogStep::Stay, Kind::Error,
         "Daubmate could not create your account now: the service is busy, try again in 1 second.", false,
         "503 Service Unavailable", "Retry-After: 1\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The service answers with the row's body, status and headers.
        AccountTestService service(row.answer, row.status, row.headers);
        NewUserDialogLogic logic(service.Services(), [](bool) {});
        std::vector<bool> busy;
        // OnBusy must report true before the request and false after it, once each, whatever the
        // answer.
        logic.OnBusy = [&busy](bool b) { busy.push_back(b); };
        // The blank inside secret pw is allowed by the rule and travels as %20.
        EXPECT_EQ(logic.AddClick("joe", "secret pw", "secret pw", "joe@example.com"), row.step);
        EXPECT_EQ(busy, (std::vector<bool>{true, false}));
        ASSERT_EQ(service.dialogs.Seen().size(), 1u);
        EXPECT_EQ(service.dialogs.Seen()[0].kind, row.kind);
        if (row.stored) {
            // The password as typed is stored and kept, never shown.
            EXPECT_EQ(service.stored, (std::vector<std::pair<std::string, std::string>>{{"joe", "secret pw"}}));
            EXPECT_EQ(service.session.UserName, "joe");
            EXPECT_EQ(service.session.UserPassword, "secret pw");
            EXPECT_EQ(service.dialogs.Seen()[0].text,
                      "Account creation successful. \r\rYour username is \"joe\".\r\rPlease record your username and "
                      "password and store them in a safe place.");
            // ac=N carries name, password and address as p1 to p3; each value is percent-encoded,
            // . as %2E and @ as %40, and the query ends in &.
            EXPECT_EQ(service.Targets(), (std::vector<std::string>{"/sys/dmt_client.jsp?ac=N&p1=joe&p2=secret%20pw&p3="
                                                                   "joe%40example%2Ecom&"}));
        } else {
            EXPECT_EQ(service.dialogs.Seen()[0].text, row.message);
            EXPECT_TRUE(service.stored.empty());
            EXPECT_TRUE(service.session.UserName.empty());
        }
    }
}

TEST(NewUserDialog, AFailedStoreIsNoSuccess)
{
    AccountTestService service(std::string(""));
    // The service now reports the store as failed even though the account was created.
    service.storeSucceeds = false;
    NewUserDialogLogic logic(service.Services(), [](bool) {});
    // A failed store keeps the dialog open and leaves the session without a user.
    EXPECT_EQ(logic.AddClick("joe", "password", "password", "joe@example.com"), DialogStep::Stay);
    EXPECT_EQ(service.dialogs.Texts(),
              (std::vector<std::string>{
                  "Daubmate could not save your username and password on this computer.\rPlease, try again."}));
    EXPECT_TRUE(service.session.UserName.empty());
}

TEST(NewUserDialog, LogInWithAnExistingAccount)
{
    struct Row
    {
        const char* name;
        std::optional<std::string> answer;
        DialogStep step;
        std::string message; // empty: none
        std::string status = "200 OK";
        std::string headers = {};
    };
    // id 12 accepts with or without sites; id -1, a non-XML body or a 400 are read as a refused
    // name. Unreachable, a 500 or a 429 return Stay with their own message, leaving the name field
    // alone.
    const Row rows[] = {
        {"accepted", std::string(R"(<login id="12" sites="4"/>)"), DialogStep::Accept, ""},
        {"accepted without sites", std::string(R"(<login id="12"/>)"), DialogStep::Accept, ""},
        {"refused", std::string(R"(<login id="-1" sites="0"/>)"), DialogStep::FocusUserName, LoginRefused},
        {"not XML", std::string("Internal error"), DialogStep::FocusUserName, LoginRefused},
        {"turned down", std::string("fail"), DialogStep::FocusUserName, LoginRefused, "400 Bad Request"},
        // The password may well be right: nothing says it is not.
        {"unreachable", std::nullopt, DialogStep::Stay, AccountMessages::LoginNotChecked},
        {"server failure", std::string("oops"), DialogStep::Stay, AccountMessages::LoginNotChecked,
         "500 Internal Server Error"},
        {"too many failed log-ins", std::string("fail: too many failed log-ins; try again in 30 seconds"),
         DialogStep::Stay,
         "Daubmate could not check your username and password now: the service is busy, try again in 30 seconds.",
         Throttled, WaitHalfAMinute},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountTestService service(row.answer, row.status, row.headers);
        NewUserDialogLogic logic(service.Services(), [](bool) {});
        EXPECT_EQ(logic.LoginClick("joe", "pw"), row.step);
        // An accepted log-in shows no dialog and stores and sets the pair as typed.
        if (row.step == DialogStep::Accept) {
            EXPECT_TRUE(service.dialogs.Seen().empty());
            EXPECT_EQ(service.stored, (std::vector<std::pair<std::string, std::string>>{{"joe", "pw"}}));
            EXPECT_EQ(service.session.UserPassword, "pw");
        } else {
            EXPECT_EQ(service.dialogs.Texts(), std::vector<std::string>{row.message});
            EXPECT_TRUE(service.stored.empty());
        }
    }
    // The e-mail field is not looked at, and nothing goes out without both fields.
    AccountTestService service(std::string(R"(<login id="12" sites="4"/>)"));
    NewUserDialogLogic logic(service.Services(), [](bool) {});
    // A name of only blanks counts as empty, so no request goes out.
    EXPECT_EQ(logic.LoginClick(" ", "pw"), DialogStep::Stay);
    EXPECT_EQ(service.dialogs.Texts(),
              std::vector<std::string>{"Not enough information! Please type your username and password."});
    EXPECT_TRUE(service.Targets().empty());
    // A blank inside the name is accepted here, unlike in AddClick's name rule, and travels as
    // %20.
    EXPECT_EQ(logic.LoginClick("joe doe", "pw"), DialogStep::Accept);
    // Besides un and pw, the log-in query carries v and mac values, with each dot and dash
    // percent-encoded.
    EXPECT_EQ(service.Targets(), std::vector<std::string>{"/sys/dmt_login.jsp?un=joe%20doe&pw=pw&v=1%2E2%2E0%2E7&mac="
                                                          "00%2D0C%2D29%2D3A%2D1B%2DFF&"});
}

TEST(NewUserDialog, LeavingWithoutAnAccountAsksAndEndsTheSession)
{
    AccountTestService service(std::string(""));
    std::vector<bool> closed;
    NewUserDialogLogic logic(service.Services(), [&closed](bool terminate) { closed.push_back(terminate); });
    // CloseQuery(true) lets the close through with no question and without calling the callback.
    EXPECT_TRUE(logic.CloseQuery(true));
    EXPECT_TRUE(service.dialogs.Seen().empty());

    // QueueAnswer sets the reply to the next confirm question; No keeps the dialog and the
    // session.
    service.dialogs.QueueAnswer(false);
    EXPECT_FALSE(logic.CloseQuery(false));
    EXPECT_TRUE(closed.empty());
    service.dialogs.QueueAnswer(true);
    // Yes closes and calls the callback once, with true.
    EXPECT_TRUE(logic.CloseQuery(false));
    EXPECT_EQ(closed, std::vector<bool>{true});
    const Shown question{Kind::Confirm, "You did not create a user on Daubmate network. Do really want to exit?"};
    EXPECT_EQ(service.dialogs.Seen(), (std::vector<Shown>{question, question}));
}

TEST(PasswordDialog, ComparesThenChanges)
{
    struct Row
    {
        const char* name;
        std::string oldPassword, password1, password2;
        std::optional<std::string> answer;
        Kind kind;
        std::string message;
        bool requested, changed;
        std::string status = "200 OK";
        std::string headers = {};
    };
    const std::string failed = "There was an error trying to change your password. Please, try again later.";
    const std::string changed = "Your password was changed successfully.";
    const std::string ok = R"(<r status="ok"/>)";
    // Checks run in this order: the old entry against the session password, case included, then
    // the two new entries, a length of at least 8, then the password rule. Only status="ok" in
    // double quotes counts as changed; a fail reason is quoted back and a 429 gives the busy text.
    const Row rows[] = {
        {"old differs in case", "Secret", "n", "n", ok, Kind::Error, "Invalid old password! Try again.", false, false},
        {"new entries differ", "secret", "new1", "new2", ok, Kind::Error,
         "The new password entries do not match! Try again.", false, false},
        {"changed", "secret", "new pw 8", "new pw 8", ok, Kind::Information, changed, true, true},
        {"new password too short", "secret", "7 chars", "7 chars", ok, Kind::Error,
         "The new password must have at least 8 characters! Try again.", false, false},
        {"both new entries empty", "secret", "", "", ok, Kind::Error,
         "The new password must have at least 8 characters! Try again.", false, false},
        {"a character that cannot travel", "secret", "50%off-now", "50%off-now", ok, Kind::Error,
         "You cannot use the characters & and % in your password: they would not reach Daubmate as you typed them! "
         "Try again.",
         false, false},
        {"single quotes are no ok", "secret", "new pw 8", "new pw 8", std::string("<r status='ok'/>"), Kind::Error,
         failed, true, false},
        {"refused with the service's reason", "secret", "new pw 8", "new pw 8",
         std::string(R"(status="fail" reason="the current password is not right")"), Kind::Error,
         "There was an error trying to change your password.\rDaubmate says: the current password is not right.", true,
         false},
        {"too many attempts", "secret", "new pw 8", "new pw 8",
         std::string(R"(status="fail" reason="too many failed attempts; try again in 30 seconds")"), Kind::Error,
         "Daubmate could not change your password now: the service is busy, try again in 30 seconds.", true, false,
         Throttled, WaitHalfAMinute},
        {"unreachable", "secret", "new pw 8", "new pw 8", std::nullopt, Kind::Error, failed, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountTestService service(row.answer, row.status, row.headers);
        // The session supplies the user id sent as p1 and the password that the old entry is
        // compared with and that is sent as p3.
        service.session.UserId = "42";
        service.session.UserName = "joe";
        service.session.UserPassword = "secret";
        PasswordDialogLogic logic(service.Services());
        int working = 0;
        // Counts calls, so each row can check OnWorking fired once or not at all.
        logic.OnWorking = [&working] { ++working; };
        const DialogStep step = logic.ChangeClick(row.oldPassword, row.password1, row.password2);
        EXPECT_EQ(service.dialogs.Seen(), (std::vector<Shown>{{row.kind, row.message}}));
        EXPECT_EQ(service.Targets().size(), row.requested ? 1u : 0u);
        if (row.requested) {
            // The stored password goes along as the proof.
            EXPECT_EQ(service.Targets()[0],
                      "/sys/dmt_client.jsp?ac=P&p1=42&p2=" + UrlEncodeValue(row.password1) + "&p3=secret&");
        }
        // A change updates both the session and the stored pair to the new password.
        if (row.changed) {
            EXPECT_EQ(service.session.UserPassword, row.password1);
            EXPECT_EQ(service.stored, (std::vector<std::pair<std::string, std::string>>{{"joe", row.password1}}));
        } else {
            EXPECT_EQ(service.session.UserPassword, "secret");
            EXPECT_TRUE(service.stored.empty());
        }
        // The dialog closes once the request has been made, whatever its answer.
        const bool sent = row.answer.has_value() ? row.requested : row.message == failed;
        EXPECT_EQ(step, sent ? DialogStep::Close : DialogStep::Stay);
        EXPECT_EQ(working, sent ? 1 : 0);
    }
}

TEST(ChangeUserDialog, LooksForTheRefusalInTheAnswerText)
{
    struct Row
    {
        const char* name;
        std::string userName;
        std::optional<std::string> answer;
        DialogStep step;
        std::vector<Shown> seen;
        bool stored;
        std::string status = "200 OK";
        std::string headers = {};
    };
    const Shown changed{Kind::Information,
                        "Daubmate user changed successfully.\rPlease restart the application so the changes can take "
                        "effect."};
    const Shown missing{Kind::Error, "Daubmate username and password does not exist."};
    // Only id="-1" in double quotes is read as a refusal, so the single-quoted one counts as a
    // change; an empty name sends nothing and shows nothing.
    const Row rows[] = {
        {"empty name does nothing", "", std::string(R"(<l id="-1" sites="0"/>)"), DialogStep::Stay, {}, false},
        {"refused", "ann", std::string(R"(<l id="-1" sites="0"/>)"), DialogStep::Stay, {missing}, false},
        {"accepted", "ann", std::string(R"(<l id="9" sites="3"/>)"), DialogStep::Close, {changed}, true},
        {"single-quoted refusal is not seen",
         "ann",
         std::string("<l id='-1' sites='0'/>"),
         DialogStep::Close,
         {changed},
         true},
        {"unreachable is no success",
         "ann",
         std::nullopt,
         DialogStep::Stay,
         {{Kind::Error, AccountMessages::UserNotChanged}},
         false},
        {"too many failed log-ins",
         "ann",
         std::string("fail: too many failed log-ins; try again in 30 seconds"),
         DialogStep::Stay,
         {{Kind::Error, "Daubmate could not check this user now: the service is busy, try again in 30 seconds.\rThe "
                        "user was not changed."}},
         false,
         Throttled,
         WaitHalfAMinute},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountTestService service(row.answer, row.status, row.headers);
        service.session.UserName = "joe";
        ChangeUserDialogLogic logic(service.Services());
        // The name ann replaces joe only in the stored pair, never in the running session.
        EXPECT_EQ(logic.ChangeClick(row.userName, "pw"), row.step);
        EXPECT_EQ(service.dialogs.Seen(), row.seen);
        EXPECT_EQ(service.stored.size(), row.stored ? 1u : 0u);
        // The running session keeps its user.
        EXPECT_EQ(service.session.UserName, "joe");
    }
}

TEST(ReferDialog, ChecksThenSendsTheInvitation)
{
    struct Row
    {
        const char* name;
        std::string sender, friendName, email;
        std::optional<std::string> answer;
        DialogStep step;
        Shown shown;
        // A view, not a string: GCC 12 at -O3 wrongly warns that shown may be used uninitialized
        // when a string is built after it.
        std::string_view status = "200 OK";
        std::string_view headers = {};
    };
    const Shown thanks{Kind::Information,
                       "Thanks for your invitation. Your friend will receive an email from us soon."};
    // The sender and friend names are checked before the address, a blank sender counts as empty,
    // and both send focus to the name field. Any 200 answer, even <error/>, is taken as sent; a
    // 400 is a refusal, while a 500 or a 429 is only reported as not sent or busy.
    const Row rows[] = {
        {"empty name beats invalid e-mail",
         " ",
         "Ann",
         "nonsense",
         std::string("ok"),
         DialogStep::FocusName,
         {Kind::Error, "Insufficient data to proceed!"}},
        {"empty friend",
         "Joe",
         "",
         "ann@example.com",
         std::string("ok"),
         DialogStep::FocusName,
         {Kind::Error, "Insufficient data to proceed!"}},
        {"invalid e-mail",
         "Joe",
         "Ann",
         "ann@example",
         std::string("ok"),
         DialogStep::Stay,
         {Kind::Error, InvalidEmail}},
        {"sent", "Joe", "Ann Lee", "  ann@example.com", std::string("ok"), DialogStep::Accept, thanks},
        {"refusal is not read", "Joe", "Ann Lee", "  ann@example.com", std::string("<error/>"), DialogStep::Accept,
         thanks},
        {"unreachable is no success",
         "Joe",
         "Ann",
         "ann@example.com",
         std::nullopt,
         DialogStep::Stay,
         {Kind::Error, AccountMessages::InvitationNotSent}},
        {"refused by the service",
         "Joe",
         "Ann",
         "ann@example.com",
         std::string("the e-mail address is not valid"),
         DialogStep::Stay,
         {Kind::Error, AccountMessages::InvitationRefused},
         "400 Bad Request"},
        {"service failing is no refusal",
         "Joe",
         "Ann",
         "ann@example.com",
         std::string("oops"),
         DialogStep::Stay,
         {Kind::Error, AccountMessages::InvitationNotSent},
         "500 Internal Server Error"},
        {"too many invitations is no refusal either",
         "Joe",
         "Ann",
         "ann@example.com",
         std::string("fail: too many invitations"),
         DialogStep::Stay,
         {Kind::Error, "Daubmate could not send your invitation now: the service is busy, try again in 30 seconds."},
         "429 Too Many Requests",
         "Retry-After: 30\r\n"},
        {"an address among words",
         "Joe",
         "Ann",
         "write to ann@example.com",
         std::string("ok"),
         DialogStep::Stay,
         {Kind::Error, AccountMessages::EmailNotAlone}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The views are copied into strings for the service's constructor.
        AccountTestService service(row.answer, std::string(row.status), std::string(row.headers));
        service.session.UserId = "42";
        ReferDialogLogic logic(service.Services());
        EXPECT_EQ(logic.InviteClick(row.sender, row.friendName, row.email), row.step);
        EXPECT_EQ(service.dialogs.Seen(), std::vector<Shown>{row.shown});
        // The leading blanks of the address are dropped before sending, and the friend's name
        // keeps its blank as %20.
        if (row.shown == thanks) {
            EXPECT_EQ(service.Targets(),
                      std::vector<std::string>{
                          "/sys/dmt_invite.jsp?email=ann%40example%2Ecom&uid=42&to=Ann%20Lee&from=Joe&"});
        } else if (row.answer) {
            // Only a request that went out can be refused.
            EXPECT_EQ(service.Targets().size(), row.status == "200 OK" ? 0u : 1u);
        }
    }
}

// SubmitEmailBox passes a text containing an address to the open callback unchanged, blanks and
// words included; the box's own prompt text gets the invalid-address error instead.
TEST(EmailBox, OpensTheReferDialogOnlyWithAnAddress)
{
    ScriptedDialogs dialogs;
    std::vector<std::string> opened;
    const auto open = [&opened](const std::string& email) { opened.push_back(email); };
    SubmitEmailBox("Refer a friend (email)", dialogs, open);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(dialogs.Seen(), (std::vector<Shown>{{Kind::Error, InvalidEmail}}));
    SubmitEmailBox("  write to ann@example.com please", dialogs, open);
    EXPECT_EQ(opened, std::vector<std::string>{"  write to ann@example.com please"});
    // The accepted text adds no dialog to the one shown before.
    EXPECT_EQ(dialogs.Seen().size(), 1u);
}
} // namespace
