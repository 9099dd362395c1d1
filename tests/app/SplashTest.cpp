/*
 * Tests the splash window, which takes a StartupHarness's steps, dialogs and session, runs the
 * start-up sequence itself once exec() shows it, and ends with Accepted when the outcome is
 * Running and Rejected when the sequence stops. RunningSteps swaps the update, sites, log-in and
 * logo steps for ones that succeed at once, and LabelText reads a named label of the window. One
 * test plays the user of the new-user dialog from a timer, so that the dialog's own log-in and the
 * second run of the sequence both happen inside the one exec().
 */
#include "StartupTestHarness.h"
#include "accounts/Tfrm_NewUser.h"
#include "app/Tfrm_Splash.h"
#include "support/BuiltProgram.h"
#include "support/RawTcpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Steps that succeed at once without a service.
void RunningSteps(StartupHarness& harness)
{
    // No change from the update step lets the sequence go straight on to the sites step.
    harness.steps.RunUpdate = [](const UpdateFileProgress&) { return UpdateOutcome::NoChange; };
    harness.steps.LoadSites = [] { return true; };
    // An answer with a user id and a non-zero sites count counts as a log-in the sequence accepts;
    // the sequence tests show sites="0" being turned away.
    harness.steps.Login = [](const std::string&, const std::string&, const std::string&, const std::string&) {
        return std::string(R"(<l id="5" sites="3"/>)");
    };
    // Reports one step of three of three before succeeding, so the bar and the status both get a
    // value.
    harness.steps.DownloadLogos = [](const StartupLogoProgress& progress) {
        progress("Accessing resources...", 3, 3);
        return true;
    };
}

// Looks the label up by its object name, so each name the tests pass must match a QLabel the
// window creates.
QString LabelText(QWidget& window, const char* name)
{
    return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

TEST(SplashWindow, RunsTheSequenceWhenShownAndClosesItselfAfterTheTimer)
{
    // The addresses are loopback port 1; none of the steps RunningSteps replaces makes use of
    // them.
    StartupHarness harness("http://127.0.0.1:1/sys/", "127.0.0.1:1");
    RunningSteps(harness);
    Tfrm_Splash splash(harness.steps, harness.dialogs, harness.session, "2.4.1.9", BuiltProgram("app_startup_test"));
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Daubmate"));
    // The window keeps a fixed size of 377 by 154.
    EXPECT_EQ(splash.size(), QSize(377, 154));

    // exec() both runs the sequence and returns; with every step succeeding the outcome is Running
    // and the dialog is accepted.
    EXPECT_EQ(splash.exec(), QDialog::Accepted);
    EXPECT_EQ(splash.Outcome(), StartupOutcome::Running);
    EXPECT_EQ(LabelText(splash, "lbl_Version"), QStringLiteral("Version 2.4"));
    EXPECT_EQ(LabelText(splash, "lbl_Update"), QStringLiteral("Starting application..."));
    // Only these three show up because the steps RunningSteps replaces record nothing, while the
    // harness's own contacts, chat and finish steps do.
    EXPECT_EQ(harness.calls, (std::vector<std::string>{"contacts", "chat", "finish"}));
}

TEST(SplashWindow, EndsAtOnceWhenTheSequenceStops)
{
    StartupHarness harness("http://127.0.0.1:1/sys/", "127.0.0.1:1");
    RunningSteps(harness);
    // A failing sites step ends the sequence as SystemOffline, which the window turns into
    // Rejected.
    harness.steps.LoadSites = [] { return false; };
    Tfrm_Splash splash(harness.steps, harness.dialogs, harness.session, "2.4.1.9", "");
    EXPECT_EQ(splash.exec(), QDialog::Rejected);
    EXPECT_EQ(splash.Outcome(), StartupOutcome::SystemOffline);
    // Only the close is recorded: a sequence stopped at the directory never reaches finish.
    EXPECT_EQ(harness.calls, std::vector<std::string>{"close(true)"});
    // A stopped sequence leaves the bar full at 100.
    EXPECT_EQ(splash.findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->value(), 100);
}

TEST(SplashWindow, WaitsWithItsOwnEventLoopWhenGivenNoWait)
{
    StartupHarness harness("http://127.0.0.1:1/sys/", "127.0.0.1:1");
    RunningSteps(harness);
    // With no Wait step the window has to do the sequence's wait itself, by running its own event
    // loop.
    harness.steps.Wait = nullptr;
    harness.steps.LoadSites = [] { return false; };
    Tfrm_Splash splash(harness.steps, harness.dialogs, harness.session, "2.4.1.9", "");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(splash.exec(), QDialog::Rejected);
    // At least 500 ms have passed, the same wait the sequence tests record, so the wait still took
    // place.
    EXPECT_GE(clock.elapsed(), 500);
}

TEST(SplashWindow, NewUserDialogOwnedByTheWindowLogsInAndTheSequenceRunsAgain)
{
    StartupHarness harness("http://127.0.0.1:1/sys/", "127.0.0.1:1");
    RunningSteps(harness);
    // This answer is accepted; any other user is refused with id -1, which makes the first log-in
    // (with nothing stored, the user name is empty) bring up the new-user dialog.
    const std::string accepted = R"(<l id="5" sites="3"/>)";
    int logins = 0;
    harness.steps.Login = [&](const std::string& user, const std::string&, const std::string&, const std::string&) {
        ++logins;
        return user == "joe" ? accepted : std::string(R"(<l id="-1" sites="0"/>)");
    };
    // The dialog logs in through ServicePages rather than the harness's steps, so a raw server
    // answers every request with the accepted answer.
    RawTcpServer service(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(accepted.size()) +
                                              "\r\n\r\n" + accepted));
    const ServicePages pages(service.Url("/sys/"), "127.0.0.1");
    Tfrm_Splash splash(harness.steps, harness.dialogs, harness.session, "2.4.1.9", "");
    AccountServices accounts = harness.Accounts();
    // Everything comes from the harness's account services except the pages, which point at the
    // raw server; the callback ignores its flag.
    splash.UseNewUserDialog(AccountServices{pages, accounts.dialogs, accounts.session, accounts.storeLogin,
                                            accounts.clientVersion, accounts.macAddress},
                            [](bool) {});

    // Acts as the user once the dialog is up: types a log-in and follows the link. Should the
    // dialog stay, the user gives up, so a failure cannot hang the test.
    QTimer user;
    // False on the first tick that finds the dialog; true on a later tick means the dialog is
    // still open after the log-in.
    bool acted = false;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Ticks that come before the dialog runs modal find no Tfrm_NewUser and do nothing.
        auto* dialog = qobject_cast<Tfrm_NewUser*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The queued yes answers a question that closing the dialog may ask, and reject() ends the
        // dialog so that exec() can return.
        if (acted) {
            ADD_FAILURE() << "the new-user dialog stayed open";
            user.stop();
            harness.dialogs.QueueAnswer(true);
            dialog->reject();
            return;
        }
        acted = true;
        // The dialog has to be owned by the splash window, not stand on its own.
        EXPECT_EQ(dialog->parentWidget(), &splash);
        dialog->findChild<QLineEdit*>(QStringLiteral("str_UN"))->setText(QStringLiteral("joe"));
        dialog->findChild<QLineEdit*>(QStringLiteral("str_PW"))->setText(QStringLiteral("pw"));
        // Calls the link's handler directly rather than clicking it.
        dialog->lb_LoginClick();
    });
    // Checks for the dialog every 10 ms.
    user.start(10);

    EXPECT_EQ(splash.exec(), QDialog::Accepted);
    EXPECT_EQ(splash.Outcome(), StartupOutcome::Running);
    // Two log-ins: the refused one from the sequence's first pass and the accepted one from its
    // second, after the dialog.
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(ReadStoredLogin(harness.settings)->UserName, "joe");
    // The dialog stored "joe", and the caption carries the user name after a dash.
    EXPECT_EQ(harness.caption, "Daubmate - joe");
}

TEST(SplashWindow, ShowsDownloadProgress)
{
    StartupHarness harness("http://127.0.0.1:1/sys/", "127.0.0.1:1");
    Tfrm_Splash splash(harness.steps, harness.dialogs, harness.session, "2.4.1.9", "");
    // Progress on "daubmate.exe_" switches the status to a byte count and sets the bar's maximum
    // to the file's size.
    splash.Sequence().UpdateEngineFileProgress("daubmate.exe_", 4096, 10000);
    EXPECT_EQ(LabelText(splash, "lbl_Update"), QStringLiteral("Downloading 4096 of 10000 bytes."));
    const auto* bar = splash.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    EXPECT_EQ(bar->maximum(), 10000);
    EXPECT_EQ(bar->value(), 4096);
}
} // namespace
