/*
 * Builds the New User dialog around NewUserDialogLogic, which either creates an account from all
 * four fields or logs in with the first two. Add, Enter in any field, or the log-in link (clicked,
 * or Enter or Space once tabbed to) pass the converted texts to the logic. Apply turns the
 * DialogStep it returns into accepting the dialog or moving focus. While the logic works it calls
 * OnBusy, and SetBusy disables both actions and shows the busy caption on the one the user chose,
 * which m_loggingIn records.
 */
#include "accounts/Tfrm_NewUser.h"

#include "accounts/AccountDialogWidgets.h"
#include "platform/Codec1252.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// SetBusy puts this caption back on the button once the logic is no longer busy.
const QString AddCaption = QStringLiteral("Create a New Account");
const QString VerifyingCaption = QStringLiteral("Verifying...");
} // namespace

Tfrm_NewUser::Tfrm_NewUser(AccountServices services, std::function<void(bool)> closeSession, QWidget* parent)
    : QDialog(parent), m_logic(std::move(services), std::move(closeSession))
{
    setObjectName(QStringLiteral("frm_NewUser"));
    using namespace AccountDialogWidgets;
    // Taller than the dialog's first design by the retype field.
    QVBoxLayout* column =
        SetUpDialog(this, QStringLiteral("New User"), QStringLiteral("Create a Daubmate Account"), 321, 350);
    str_UN = AddField(column, QStringLiteral("Username"), "str_UN");
    str_PW = AddField(column, QStringLiteral("Password"), "str_PW", true);
    str_PW2 = AddField(column, QStringLiteral("Retype Password"), "str_PW2", true);
    str_Email = AddField(column, QStringLiteral("Email address"), "str_Email");
    btn_Add = AddButton(this, AddCaption, "btn_Add");
    column->addWidget(btn_Add);
    lb_Login = new QLabel(this);
    lb_Login->setObjectName(QStringLiteral("lb_Login"));
    // The href value is not read: linkActivated calls lb_LoginClick whatever the link holds.
    lb_Login->setText(QStringLiteral("<a href=\"login\">I already have a Daubmate account, just log me in</a>"));
    lb_Login->setCursor(Qt::PointingHandCursor);
    lb_Login->setWordWrap(true);
    // Tab reaches the link, and Enter or Space follows it.
    lb_Login->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The filter handles Tab focus and Enter or Space on the link.
    lb_Login->installEventFilter(this);
    column->addWidget(lb_Login);
    column->addStretch();
    setTabOrder(str_UN, str_PW);
    setTabOrder(str_PW, str_PW2);
    setTabOrder(str_PW2, str_Email);
    setTabOrder(str_Email, btn_Add);
    setTabOrder(btn_Add, lb_Login);

    // Enter in any field, the password fields included, creates an account rather than logging in.
    for (QLineEdit* edit : {str_UN, str_PW, str_PW2, str_Email})
        connect(edit, &QLineEdit::returnPressed, this, &Tfrm_NewUser::btn_AddClick);
    connect(btn_Add, &QPushButton::clicked, this, &Tfrm_NewUser::btn_AddClick);
    connect(lb_Login, &QLabel::linkActivated, this, &Tfrm_NewUser::lb_LoginClick);
    m_logic.OnBusy = [this](bool busy) { SetBusy(busy); };
}

void Tfrm_NewUser::SetBusy(bool busy)
{
    lb_Login->setEnabled(!busy);
    btn_Add->setEnabled(!busy);
    // Only the action the user chose changes its caption; the other is just disabled.
    if (m_loggingIn) {
        lb_Login->setText(busy ? VerifyingCaption
                               : QStringLiteral("<a href=\"login\">I already have an account, just log me in</a>"));
        // repaint draws the caption at once rather than on a later pass of the event loop.
        lb_Login->repaint();
    } else {
        btn_Add->setText(busy ? VerifyingCaption : AddCaption);
        btn_Add->repaint();
    }
}

void Tfrm_NewUser::btn_AddClick()
{
    // The check matters because Enter in a field still emits returnPressed while the button is
    // disabled, which would otherwise start a second request.
    if (!btn_Add->isEnabled())
        return;
    // Set before the logic runs, because the logic's OnBusy calls read it to pick the caption.
    m_loggingIn = false;
    Apply(m_logic.AddClick(QStringToCp1252(str_UN->text()), QStringToCp1252(str_PW->text()),
                           QStringToCp1252(str_PW2->text()), QStringToCp1252(str_Email->text())));
}

void Tfrm_NewUser::lb_LoginClick()
{
    if (!lb_Login->isEnabled())
        return;
    m_loggingIn = true;
    Apply(m_logic.LoginClick(QStringToCp1252(str_UN->text()), QStringToCp1252(str_PW->text())));
}

void Tfrm_NewUser::Apply(DialogStep step)
{
    switch (step) {
    case DialogStep::Accept:
        accept();
        break;
    case DialogStep::FocusUserName:
        str_UN->selectAll();
        str_UN->setFocus();
        break;
    case DialogStep::FocusPassword:
        // The retype field is emptied so that both passwords are typed again.
        str_PW2->clear();
        str_PW->selectAll();
        str_PW->setFocus();
        break;
    default:
        break;
    }
}

bool Tfrm_NewUser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lb_Login)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Reached with Tab, the label shows its link as the one Enter follows.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The posted Tab or Backtab press reaches the label after its focus-in and lets the
        // label's own key handling mark its link.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QCoreApplication::postEvent(
                lb_Login, new QKeyEvent(QEvent::KeyPress, reason == Qt::TabFocusReason ? Qt::Key_Tab : Qt::Key_Backtab,
                                        Qt::NoModifier));
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            // lb_LoginClick ignores the key while the link is disabled.
            lb_LoginClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_NewUser::reject()
{
    // Escape and the window's close button come here too; the dialog stays open unless the close
    // query agrees.
    if (m_logic.CloseQuery(false))
        QDialog::reject();
}
