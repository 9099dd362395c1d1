#include "accounts/ReferDialogLogic.h"

#include "accounts/AccountMessages.h"
#include "accounts/AccountRules.h"
#include "accounts/EmailCheck.h"
#include "platform/Dialogs.h"
#include "service/BusyAnswer.h"
#include "service/HttpTransport.h"
#include "service/ServicePages.h"
#include "service/TDaubmate.h"
#include "service/Text.h"

ReferDialogLogic::ReferDialogLogic(AccountServices services) : m_services(std::move(services)) {}

DialogStep ReferDialogLogic::InviteClick(const std::string& senderName, const std::string& friendName,
                                         const std::string& email)
{
    Dialogs& dialogs = m_services.dialogs;
    if (Trim(senderName).empty() || Trim(friendName).empty() || Trim(email).empty()) {
        dialogs.Error("Insufficient data to proceed!");
        return DialogStep::FocusName;
    }
    if (!PassesEmailCheck(email)) {
        dialogs.Error(AccountMessages::InvalidEmail);
        return DialogStep::Stay;
    }
    // Blanks around the address are no part of it (a blank right after "=" would otherwise be
    // encoded and sent); the names go as typed. The service takes one address alone.
    if (!IsValidEmail(Trim(email))) {
        dialogs.Error(AccountMessages::EmailNotAlone);
        return DialogStep::Stay;
    }
    const std::string answer =
        m_services.pages.SendInvitation(Trim(email), m_services.session.UserId, friendName, senderName);
    if (const std::optional<BusyAnswer> busy = ReadBusyAnswer(answer)) {
        dialogs.Error(AccountMessages::BusyMessage("send your invitation", *busy));
        return DialogStep::Stay;
    }
    // The answer's content is the service's business, but an invitation that was refused or
    // never reached the service must not be thanked for; the dialog keeps what the user typed.
    if (IsErrorAnswer(answer)) {
        dialogs.Error(IsRefusalAnswer(answer) ? AccountMessages::InvitationRefused
                                              : AccountMessages::InvitationNotSent);
        return DialogStep::Stay;
    }
    dialogs.Information("Thanks for your invitation. Your friend will receive an email from us soon.");
    return DialogStep::Accept;
}
