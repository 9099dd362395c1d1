#pragma once
#include "accounts/ReferDialogLogic.h"

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

// "Refer a Friend": the service mails an invitation to the friend's address.
class Tfrm_Refer : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Refer(AccountServices services, QWidget* parent = nullptr);

    // Pre-fills the friend's address (from the main window's e-mail box), or empties it.
    void SetEmail(const std::string& email);
    void btn_InviteClick();

private:
    ReferDialogLogic m_logic;
    QLineEdit* str_Name = nullptr;
    QLineEdit* str_Friend = nullptr;
    QLineEdit* str_Email = nullptr;
    QPushButton* btn_Invite = nullptr;
};
