#pragma once
#include "accounts/AccountServices.h"

#include <functional>
#include <string>

// The password dialog without its widgets: checks the old password against the session's and
// the two new entries against each other, then asks the service to change it.
class PasswordDialogLogic
{
public:
    explicit PasswordDialogLogic(AccountServices services);

    // Called before the request goes out.
    std::function<void()> OnWorking;

    DialogStep ChangeClick(const std::string& oldPassword, const std::string& password1, const std::string& password2);

private:
    AccountServices m_services;
};
