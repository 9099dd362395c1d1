/*
 * Shows the Qt account dialogs and drives them with QTest key presses and focus changes, finding
 * each control by its object name, to check that keys reach the same logic the logic tests cover.
 * Each test builds its own AccountTestService, whose scripted answer decides the outcome, then
 * reads back the messages shown, the requests sent, the session and the dialog's focus, visibility
 * and result.
 */
#include "AccountTestService.h"
#include "accounts/AccountMessages.h"
#include "accounts/TchgUserForm.h"
#include "accounts/Tfrm_NewUser.h"
#include "accounts/Tfrm_Password.h"
#include "accounts/Tfrm_Refer.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Looks a line edit up by object name; a missing name records a failure naming the field and
// returns null.
QLineEdit* Edit(QWidget& dialog, const char* name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit;
}

// Return in any of the four fields runs the add click; with every field empty each shows the
// not-enough message.
TEST(NewUserWindow, EnterInAnyFieldCreatesTheAccount)
{
    AccountTestService service(std::string(""));
    Tfrm_NewUser dialog(service.Services(), [](bool) {});
    dialog.show();
    for (const char* field : {"str_UN", "str_PW", "str_PW2", "str_Email"}) {
        SCOPED_TRACE(field);
        // Clear empties the record of shown dialogs so each field's press is checked alone.
        service.dialogs.Clear();
        QTest::keyClick(Edit(dialog, field), Qt::Key_Return);
        EXPECT_EQ(service.dialogs.Texts(),
                  std::vector<std::string>{"Not enough information! Please choose your username and password."});
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Edit(dialog, "str_PW")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit(dialog, "str_PW2")->echoMode(), QLineEdit::Password);

    // A typo in the hidden password is caught before anything is sent: the retype field is
    // emptied and the password selected for typing again.
    Edit(dialog, "str_UN")->setText(QStringLiteral("joe"));
    Edit(dialog, "str_PW")->setText(QStringLiteral("password"));
    Edit(dialog, "str_PW2")->setText(QStringLiteral("passowrd"));
    Edit(dialog, "str_Email")->setText(QStringLiteral("joe@example.com"));
    service.dialogs.Clear();
    // Key_Enter, the keypad key, works like Return.
    QTest::keyClick(Edit(dialog, "str_Email"), Qt::Key_Enter);
    EXPECT_EQ(service.dialogs.Texts(), std::vector<std::string>{AccountMessages::PasswordsDiffer});
    EXPECT_TRUE(service.Targets().empty());
    EXPECT_TRUE(Edit(dialog, "str_PW2")->text().isEmpty());
    EXPECT_EQ(dialog.focusWidget(), Edit(dialog, "str_PW"));
    EXPECT_EQ(Edit(dialog, "str_PW")->selectedText(), QStringLiteral("password"));

    Edit(dialog, "str_PW2")->setText(QStringLiteral("password"));
    QTest::keyClick(Edit(dialog, "str_Email"), Qt::Key_Enter);
    // With the retype fixed the account is created and the dialog accepted and hidden.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(service.session.UserName, "joe");
    // After the request the add button has its caption back and is enabled again.
    auto* add = dialog.findChild<QPushButton*>(QStringLiteral("btn_Add"));
    EXPECT_EQ(add->text(), QStringLiteral("Create a New Account"));
    EXPECT_TRUE(add->isEnabled());
}

TEST(NewUserWindow, ClosingAsksAndNoKeepsTheDialogAsItWas)
{
    AccountTestService service(std::string(""));
    std::vector<bool> closed;
    Tfrm_NewUser dialog(service.Services(), [&closed](bool terminate) { closed.push_back(terminate); });
    dialog.show();
    Edit(dialog, "str_UN")->setText(QStringLiteral("joe"));

    // A No answer to the close question keeps the dialog open with the typed name.
    service.dialogs.QueueAnswer(false);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Edit(dialog, "str_UN")->text(), QStringLiteral("joe"));
    EXPECT_TRUE(closed.empty());

    service.dialogs.QueueAnswer(true);
    // Escape asks the same question; Yes rejects the dialog and calls the callback once with true.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(closed, std::vector<bool>{true});
    EXPECT_EQ(service.dialogs.Seen().size(), 2u);
}

TEST(NewUserWindow, LogInLinkChangesItsTextAfterTheRequest)
{
    // This answer is a refusal, so the log-in fails.
    AccountTestService service(std::string(R"(<l id="-1" sites="0"/>)"));
    Tfrm_NewUser dialog(service.Services(), [](bool) {});
    dialog.show();
    Edit(dialog, "str_UN")->setText(QStringLiteral("joe"));
    Edit(dialog, "str_PW")->setText(QStringLiteral("pw"));
    // Calls the link's slot directly, as a click would.
    dialog.lb_LoginClick();
    EXPECT_EQ(service.dialogs.Texts(), std::vector<std::string>{"Sorry, the username in invalid. Please, type again."});
    auto* link = dialog.findChild<QLabel*>(QStringLiteral("lb_Login"));
    EXPECT_TRUE(link->text().contains(QStringLiteral("I already have an account, just log me in")));
    // A refused log-in focuses the name field with its text selected for typing again.
    EXPECT_EQ(dialog.focusWidget(), Edit(dialog, "str_UN"));
    EXPECT_EQ(Edit(dialog, "str_UN")->selectedText(), QStringLiteral("joe"));
}

// Without a mouse: Tab walks the fields in their order to the button and the log-in link, Enter
// on the focused button or link does what a click does, and each field is named by its caption.
TEST(NewUserWindow, KeyboardAloneReachesEveryControl)
{
    AccountTestService service(std::string(R"(<l id="-1" sites="0"/>)"));
    Tfrm_NewUser dialog(service.Services(), [](bool) {});
    dialog.show();
    dialog.activateWindow();
    // Key clicks and Tab only move focus once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    Edit(dialog, "str_UN")->setFocus();
    QStringList walked;
    // Six Tab presses record the six controls in turn, starting from the name field.
    for (int i = 0; i < 6; ++i) {
        walked << dialog.focusWidget()->objectName();
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, QStringList({"str_UN", "str_PW", "str_PW2", "str_Email", "btn_Add", "lb_Login"}));

    auto* add = dialog.findChild<QPushButton*>(QStringLiteral("btn_Add"));
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    EXPECT_EQ(service.dialogs.Texts(),
              std::vector<std::string>{"Not enough information! Please choose your username and password."});

    Edit(dialog, "str_UN")->setText(QStringLiteral("joe"));
    Edit(dialog, "str_PW")->setText(QStringLiteral("password"));
    service.dialogs.Clear();
    auto* link = dialog.findChild<QLabel*>(QStringLiteral("lb_Login"));
    // Focus is given as Tab gives it, the way a keyboard user reaches the link.
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_EQ(service.dialogs.Texts(), std::vector<std::string>{"Sorry, the username in invalid. Please, type again."})
        << "Enter on the link logs in";

    // Each field must have an accessible name taken from its caption.
    for (const char* field : {"str_UN", "str_PW", "str_Email"}) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Edit(dialog, field));
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << field;
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Edit(dialog, "str_Email"))->text(QAccessible::Name),
              QStringLiteral("Email address"));
}

TEST(ChangeUserWindow, ShowsTheSessionUserAndChangesOnEnterRelease)
{
    // A refusing answer, so the change shows the not-found message and the dialog stays open.
    AccountTestService service(std::string(R"(<l id="-1" sites="0"/>)"));
    service.session.UserName = "joe";
    service.session.UserPassword = "secret";
    TchgUserForm dialog(service.Services());
    dialog.show();
    // The dialog opens with the session's user and password filled in and the name field focused.
    EXPECT_EQ(Edit(dialog, "str_UN")->text(), QStringLiteral("joe"));
    EXPECT_EQ(Edit(dialog, "str_PW")->text(), QStringLiteral("secret"));
    EXPECT_EQ(dialog.focusWidget(), Edit(dialog, "str_UN"));

    // Pressing Enter does nothing; letting it go starts the change.
    QTest::keyPress(Edit(dialog, "str_PW"), Qt::Key_Return);
    EXPECT_TRUE(service.Targets().empty());
    QTest::keyRelease(Edit(dialog, "str_PW"), Qt::Key_Return);
    EXPECT_EQ(service.Targets().size(), 1u);
    EXPECT_EQ(service.dialogs.Texts(), std::vector<std::string>{"Daubmate username and password does not exist."});
    EXPECT_TRUE(dialog.isVisible());
}

TEST(PasswordWindow, EnterInTheRetypeFieldChangesAndCloses)
{
    AccountTestService service(std::string(R"(<r status="ok"/>)"));
    // The session's password matches the old entry typed below.
    service.session = {"42", "joe", "old", "", "", "", ""};
    Tfrm_Password dialog(service.Services());
    dialog.show();
    Edit(dialog, "str_OldPassword")->setText(QStringLiteral("old"));
    Edit(dialog, "str_Password1")->setText(QStringLiteral("new password"));
    // Return in the first new-password field does nothing yet: no message is shown.
    QTest::keyClick(Edit(dialog, "str_Password1"), Qt::Key_Return);
    EXPECT_TRUE(service.dialogs.Seen().empty());
    Edit(dialog, "str_Password2")->setText(QStringLiteral("new password"));
    QTest::keyClick(Edit(dialog, "str_Password2"), Qt::Key_Return);
    EXPECT_EQ(service.dialogs.Texts(), std::vector<std::string>{"Your password was changed successfully."});
    EXPECT_FALSE(dialog.isVisible());
    // Shown again, the button is ready again.
    dialog.show();
    auto* change = dialog.findChild<QPushButton*>(QStringLiteral("btn_Change"));
    EXPECT_EQ(change->text(), QStringLiteral("Change Password"));
    EXPECT_TRUE(change->isEnabled());
}

TEST(ReferWindow, PrefilledAddressAndEnterInTheAddressField)
{
    AccountTestService service(std::string("ok"));
    Tfrm_Refer dialog(service.Services());
    // The address, with its leading blanks, is put in the field before the dialog is shown.
    dialog.SetEmail("  ann@example.com");
    dialog.show();
    EXPECT_EQ(Edit(dialog, "str_Email")->text(), QStringLiteral("  ann@example.com"));
    // The name fields are empty, so Return shows the insufficient-data error and moves focus to
    // the name field.
    QTest::keyClick(Edit(dialog, "str_Email"), Qt::Key_Return);
    EXPECT_EQ(service.dialogs.Texts(), std::vector<std::string>{"Insufficient data to proceed!"});
    EXPECT_EQ(dialog.focusWidget(), Edit(dialog, "str_Name"));

    Edit(dialog, "str_Name")->setText(QStringLiteral("Joe"));
    Edit(dialog, "str_Friend")->setText(QStringLiteral("Ann"));
    // With both names filled the invitation is sent, one request goes out and the dialog is
    // accepted.
    QTest::keyClick(Edit(dialog, "str_Email"), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(service.Targets().size(), 1u);
}
} // namespace
