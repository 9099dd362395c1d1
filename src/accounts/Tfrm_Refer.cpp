/*
 * Builds the Refer a Friend dialog and passes its three fields, converted, to ReferDialogLogic on
 * Send or on Enter in the address field. An Accept answer accepts the dialog, FocusName puts the
 * cursor in the sender's name, and any other answer leaves the dialog as it is.
 */
#include "accounts/Tfrm_Refer.h"

#include "accounts/AccountDialogWidgets.h"
#include "platform/Codec1252.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_Refer::Tfrm_Refer(AccountServices services, QWidget* parent) : QDialog(parent), m_logic(std::move(services))
{
    setObjectName(QStringLiteral("frm_Refer"));
    using namespace AccountDialogWidgets;
    QVBoxLayout* column =
        SetUpDialog(this, QStringLiteral("Refer a Friend"), QStringLiteral("Refer a Friend"), 321, 274);
    str_Name = AddField(column, QStringLiteral("Your name"), "str_Name");
    str_Friend = AddField(column, QStringLiteral("Your friend's name"), "str_Friend");
    str_Email = AddField(column, QStringLiteral("Your friend's email address"), "str_Email");
    btn_Invite = AddButton(this, QStringLiteral("Send Invitation"), "btn_Invite");
    column->addWidget(btn_Invite);
    column->addStretch();
    setTabOrder(str_Name, str_Friend);
    setTabOrder(str_Friend, str_Email);
    setTabOrder(str_Email, btn_Invite);

    connect(str_Email, &QLineEdit::returnPressed, this, &Tfrm_Refer::btn_InviteClick);
    connect(btn_Invite, &QPushButton::clicked, this, &Tfrm_Refer::btn_InviteClick);
}

void Tfrm_Refer::SetEmail(const std::string& email)
{
    // The main window's box has no length limit; the address is kept whole.
    str_Email->setMaxLength(std::max<int>(str_Email->maxLength(), static_cast<int>(email.size())));
    str_Email->setText(Cp1252ToQString(email));
}

void Tfrm_Refer::btn_InviteClick()
{
    switch (m_logic.InviteClick(QStringToCp1252(str_Name->text()), QStringToCp1252(str_Friend->text()),
                                QStringToCp1252(str_Email->text()))) {
    case DialogStep::Accept:
        accept();
        break;
    case DialogStep::FocusName:
        str_Name->setFocus();
        break;
    default:
        break;
    }
}
