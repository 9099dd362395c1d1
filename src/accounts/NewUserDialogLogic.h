#pragma once
#include "accounts/AccountServices.h"

#include <functional>
#include <string>

// The new-user dialog without its widgets: create an account, or log in with an existing one.
// Either success stores the log-in and puts it into the session record, so the start-up
// sequence can log in again with it.
class NewUserDialogLogic
{
public:
    NewUserDialogLogic(AccountServices services, std::function<void(bool terminate)> closeSession);

    // Called with true before a request goes out and with false when its answer is in, so the
    // dialog can show that it is working.
    std::function<void(bool busy)> OnBusy;

    // retype: the password's second entry, which must match it.
    DialogStep AddClick(const std::string& userName, const std::string& password, const std::string& retype,
                        const std::string& email);
    DialogStep LoginClick(const std::string& userName, const std::string& password);
    // Whether the dialog may close; accepted tells whether it ended with OK. Giving up ends the
    // session.
    bool CloseQuery(bool accepted);

private:
    // Stores the log-in, shows message (when not empty) and fills the session record.
    DialogStep StoreAndAccept(const std::string& userName, const std::string& password, const std::string& message);
    void SetBusy(bool busy);

    AccountServices m_services;
    std::function<void(bool)> m_closeSession;
};
