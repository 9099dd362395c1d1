/*
 * Checks the e-mail box's text, then either opens the refer dialog with that whole text,
 * untrimmed, or shows the invalid-address error.
 */
#include "accounts/EmailBox.h"

#include "accounts/AccountMessages.h"
#include "accounts/EmailCheck.h"
#include "platform/Dialogs.h"

void SubmitEmailBox(const std::string& text, Dialogs& dialogs,
                    const std::function<void(const std::string& email)>& openReferDialog)
{
    if (PassesEmailCheck(text))
        openReferDialog(text);
    else
        dialogs.Error(AccountMessages::InvalidEmail);
}
