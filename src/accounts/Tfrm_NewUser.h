#pragma once
#include "accounts/NewUserDialogLogic.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "New User": create a Daubmate account or log in with an existing one. Ends with OK after
// either success; giving up (confirmed) ends the session and the dialog with Cancel.
class Tfrm_NewUser : public QDialog
{
    Q_OBJECT
public:
    Tfrm_NewUser(AccountServices services, std::function<void(bool terminate)> closeSession, QWidget* parent = nullptr);

    void btn_AddClick();
    void lb_LoginClick();

public slots:
    // Every way out but a success passes the close query.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply(DialogStep step);
    void SetBusy(bool busy);

    NewUserDialogLogic m_logic;
    bool m_loggingIn = false;
    QLineEdit* str_UN = nullptr;
    QLineEdit* str_PW = nullptr;
    QLineEdit* str_PW2 = nullptr;
    QLineEdit* str_Email = nullptr;
    QPushButton* btn_Add = nullptr;
    QLabel* lb_Login = nullptr;
};
