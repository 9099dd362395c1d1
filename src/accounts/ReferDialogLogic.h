#pragma once
#include "accounts/AccountServices.h"

#include <string>

// The refer-a-friend dialog without its widgets: the service mails the invitation.
class ReferDialogLogic
{
public:
    explicit ReferDialogLogic(AccountServices services);

    DialogStep InviteClick(const std::string& senderName, const std::string& friendName, const std::string& email);

private:
    AccountServices m_services;
};
