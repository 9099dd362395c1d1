/*
 * Checks a different user's name and password with a log-in request and, when the service accepts
 * them, stores them for the next start. Each failure shows its own message and keeps the dialog
 * open; only success closes it.
 */
#include "accounts/ChangeUserDialogLogic.h"

#include "accounts/AccountMessages.h"
#include "platform/Dialogs.h"
#include "service/BusyAnswer.h"
#include "service/HttpTransport.h"
#include "service/ServicePages.h"

ChangeUserDialogLogic::ChangeUserDialogLogic(AccountServices services) : m_services(std::move(services)) {}

DialogStep ChangeUserDialogLogic::ChangeClick(const std::string& userName, const std::string& password)
{
    // An empty name sends nothing and shows nothing; an empty password is still sent.
    if (userName.empty())
        return DialogStep::Stay;
    Dialogs& dialogs = m_services.dialogs;
    const std::string answer =
        m_services.pages.Login(userName, password, m_services.clientVersion, m_services.macAddress());
    if (const std::optional<BusyAnswer> busy = ReadBusyAnswer(answer)) {
        dialogs.Error(AccountMessages::BusyMessage("check this user", *busy) + "\rThe user was not changed.");
        return DialogStep::Stay;
    }
    // Without an answer nothing is known about this user; storing the log-in anyway would
    // leave a next start that cannot log in.
    if (IsErrorAnswer(answer)) {
        dialogs.Error(AccountMessages::UserNotChanged);
        return DialogStep::Stay;
    }
    // An id attribute of "-1" in the answer marks a name and password the service does not accept.
    if (answer.find("id=\"-1\"") != std::string::npos) {
        dialogs.Error("Daubmate username and password does not exist.");
        return DialogStep::Stay;
    }
    // Stored only after the service has accepted the log-in.
    if (!m_services.storeLogin(userName, password)) {
        dialogs.Error(AccountMessages::LoginNotStored);
        return DialogStep::Stay;
    }
    dialogs.Information("Daubmate user changed successfully.\rPlease restart the application so the changes can take "
                        "effect.");
    return DialogStep::Close;
}
