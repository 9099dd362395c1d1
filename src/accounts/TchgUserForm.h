/*
 * Declares the Change User dialog: the constructor creates the widgets behind the pointers, and
 * m_session is only read, to refill both fields whenever the dialog is shown.
 */
#pragma once
#include "accounts/ChangeUserDialogLogic.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Change User": stores another user's log-in for the next start.
class TchgUserForm : public QDialog
{
    Q_OBJECT
public:
    explicit TchgUserForm(AccountServices services, QWidget* parent = nullptr);

    void btn_ChangeClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChangeUserDialogLogic m_logic;
    const TDaubmate& m_session;
    QLineEdit* str_UN = nullptr;
    QLineEdit* str_PW = nullptr;
    QPushButton* btn_Change = nullptr;
    QPushButton* btn_Cancel = nullptr;
};
