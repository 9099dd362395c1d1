/*
 * Builds the Password Change dialog around PasswordDialogLogic, which gets the old password and
 * the new one twice. The logic's OnWorking hook disables the button under a working caption.
 * showEvent restores the caption and enables the button on each opening, so a dialog closed while
 * disabled comes back usable. The dialog closes only when the logic answers Close.
 */
#include "accounts/Tfrm_Password.h"

#include "accounts/AccountDialogWidgets.h"
#include "accounts/AccountMessages.h"
#include "platform/Codec1252.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString ChangeCaption = QStringLiteral("Change Password");
}

Tfrm_Password::Tfrm_Password(AccountServices services, QWidget* parent) : QDialog(parent), m_logic(std::move(services))
{
    setObjectName(QStringLiteral("frm_Password"));
    using namespace AccountDialogWidgets;
    QVBoxLayout* column =
        SetUpDialog(this, QStringLiteral("Password Change"), QStringLiteral("Password Change"), 322, 279);
    str_OldPassword = AddField(column, QStringLiteral("Old Password"), "str_OldPassword", true);
    str_Password1 = AddField(column, QStringLiteral("New Password"), "str_Password1", true);
    str_Password2 = AddField(column, QStringLiteral("Retype New Password"), "str_Password2", true);
    // The hint quotes the same minimum length the account messages use.
    str_Password1->setPlaceholderText(QStringLiteral("at least %1 characters").arg(AccountMessages::MinPasswordLength));
    btn_Change = AddButton(this, ChangeCaption, "btn_Change");
    column->addWidget(btn_Change);
    column->addStretch();

    // Only Enter in the last field submits, so Enter in the earlier fields does not send a
    // half-filled form.
    connect(str_Password2, &QLineEdit::returnPressed, this, &Tfrm_Password::btn_ChangeClick);
    connect(btn_Change, &QPushButton::clicked, this, &Tfrm_Password::btn_ChangeClick);
    m_logic.OnWorking = [this] {
        btn_Change->setText(QStringLiteral("Working..."));
        btn_Change->setEnabled(false);
        btn_Change->repaint();
    };
}

void Tfrm_Password::showEvent(QShowEvent* event)
{
    btn_Change->setText(ChangeCaption);
    btn_Change->setEnabled(true);
    QDialog::showEvent(event);
}

void Tfrm_Password::btn_ChangeClick()
{
    // Stops Enter in the retype field from submitting again while the button is disabled.
    if (!btn_Change->isEnabled())
        return;
    const DialogStep step =
        m_logic.ChangeClick(QStringToCp1252(str_OldPassword->text()), QStringToCp1252(str_Password1->text()),
                            QStringToCp1252(str_Password2->text()));
    if (step == DialogStep::Close)
        close();
}
