/*
 * Builds the Change User dialog and passes its two fields to ChangeUserDialogLogic. Each time the
 * dialog is shown, the fields are refilled from the session's stored user name and password
 * through Cp1252ToQString. Change, or Enter released in the password field, sends them back
 * through QStringToCp1252, and the dialog closes only when the logic answers Close.
 */
#include "accounts/TchgUserForm.h"

#include "accounts/AccountDialogWidgets.h"
#include "platform/Codec1252.h"
#include "service/TDaubmate.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TchgUserForm::TchgUserForm(AccountServices services, QWidget* parent)
    : QDialog(parent), m_logic(services), m_session(services.session)
{
    setObjectName(QStringLiteral("chgUserForm"));
    using namespace AccountDialogWidgets;
    QVBoxLayout* column =
        SetUpDialog(this, QStringLiteral("Change User"), QStringLiteral("Change Daubmate User"), 321, 219);
    str_UN = AddField(column, QStringLiteral("Username"), "str_UN");
    str_PW = AddField(column, QStringLiteral("Password"), "str_PW", true);
    auto* buttons = new QHBoxLayout;
    btn_Change = AddButton(this, QStringLiteral("Change"), "btn_Change");
    btn_Cancel = AddButton(this, QStringLiteral("Cancel"), "btn_Cancel");
    buttons->addWidget(btn_Change);
    buttons->addWidget(btn_Cancel);
    column->addLayout(buttons);
    auto* lb_msg = new QLabel(QStringLiteral("Choose your Username/Password and click \"Change\"."), this);
    lb_msg->setObjectName(QStringLiteral("lb_msg"));
    lb_msg->setWordWrap(true);
    column->addWidget(lb_msg);

    // The filter lets eventFilter see the password field's key releases before the field itself
    // handles them.
    str_PW->installEventFilter(this);
    connect(btn_Change, &QPushButton::clicked, this, &TchgUserForm::btn_ChangeClick);
    // Cancel rejects without asking the logic, so nothing typed is stored.
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TchgUserForm::showEvent(QShowEvent* event)
{
    // Refilled on every show, so edits left behind by Cancel are gone the next time the dialog
    // opens.
    str_UN->setText(Cp1252ToQString(m_session.UserName));
    str_PW->setText(Cp1252ToQString(m_session.UserPassword));
    QDialog::showEvent(event);
    str_UN->setFocus();
}

bool TchgUserForm::eventFilter(QObject* watched, QEvent* event)
{
    // The change starts when Enter is let go in the password field, not when it goes down.
    if (watched == str_PW && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            str_UN->setFocus();
            btn_ChangeClick();
            // Returning true keeps the release from reaching the password field.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TchgUserForm::btn_ChangeClick()
{
    // Any other step leaves the dialog open with the entries as typed.
    if (m_logic.ChangeClick(QStringToCp1252(str_UN->text()), QStringToCp1252(str_PW->text())) == DialogStep::Close)
        close();
}
