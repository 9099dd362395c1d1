#pragma once
#include "contacts/ContactSearch.h"

#include <QDialog>
#include <string>

class Dialogs;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ServicePages;

// "Contacts": picks a new contact from the service's user list, letter by letter, or by name.
class Tfrm_AddContact : public QDialog
{
public:
    Tfrm_AddContact(ContactSearch::FetchUsers fetchUsers, Dialogs& dialogs, QWidget* parent = nullptr);

    // The chosen contact key after the modal run; empty when none was chosen.
    const std::string& Result() const { return m_logic.Result(); }
    ContactSearch& Logic() { return m_logic; }

    void FormActivate();
    void Label2MouseUp(int x);
    void lb_ContactClick(int row);
    void lb_ContactDblClick(int row);
    void btn_AddClick();
    void btn_CancelClick();

    QLabel* Label2 = nullptr;
    QListWidget* lb_Contact = nullptr;
    QLineEdit* edt_Username = nullptr;
    QPushButton* btn_Add = nullptr;
    QPushButton* btn_Cancel = nullptr;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int r) override;

private:
    void ShowLines();

    ContactSearch m_logic;
    // The dialog lost the focus to another program (activations from there do not search).
    bool m_leftApplication = false;
};

// Runs the search dialog modally; the chosen contact key, or empty.
std::string PickContactKey(const ServicePages& pages, Dialogs& dialogs, QWidget* parent);
