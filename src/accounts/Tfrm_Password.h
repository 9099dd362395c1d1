/*
 * Declares the Password Change dialog, whose three password fields and button the constructor
 * creates and m_logic receives on Change.
 */
#pragma once
#include "accounts/PasswordDialogLogic.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Password Change": changes the session user's password at the service.
class Tfrm_Password : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Password(AccountServices services, QWidget* parent = nullptr);

    void btn_ChangeClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    PasswordDialogLogic m_logic;
    QLineEdit* str_OldPassword = nullptr;
    QLineEdit* str_Password1 = nullptr;
    QLineEdit* str_Password2 = nullptr;
    QPushButton* btn_Change = nullptr;
};
