#pragma once
#include "accounts/AccountServices.h"

#include <string>

// The change-user dialog without its widgets: checks another user's log-in at the service and
// stores it for the next start. The running session keeps its user.
class ChangeUserDialogLogic
{
public:
    explicit ChangeUserDialogLogic(AccountServices services);

    DialogStep ChangeClick(const std::string& userName, const std::string& password);

private:
    AccountServices m_services;
};
