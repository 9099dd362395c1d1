/*
 * Runs the change-password button: local checks first, each showing an error and keeping the
 * dialog open, then one request to the service. Once the request is sent, the dialog closes
 * whatever the answer, and only an accepted change updates the session's password and the stored
 * log-in.
 */
#include "accounts/PasswordDialogLogic.h"

#include "accounts/AccountMessages.h"
#include "platform/Dialogs.h"
#include "service/BusyAnswer.h"
#include "service/ServicePages.h"
#include "service/TDaubmate.h"
#include "service/TextAnswers.h"

PasswordDialogLogic::PasswordDialogLogic(AccountServices services) : m_services(std::move(services)) {}

DialogStep PasswordDialogLogic::ChangeClick(const std::string& oldPassword, const std::string& password1,
                                            const std::string& password2)
{
    Dialogs& dialogs = m_services.dialogs;
    TDaubmate& session = m_services.session;
    // The old password is compared with the session's copy, not checked at the service; nothing is
    // sent until it matches.
    if (oldPassword != session.UserPassword) {
        dialogs.Error("Invalid old password! Try again.");
        return DialogStep::Stay;
    }
    if (password1 != password2) {
        dialogs.Error("The new password entries do not match! Try again.");
        return DialogStep::Stay;
    }
    // Length is tested before FindPasswordProblem, so "ab&" reports the short length rather than
    // the "&".
    if (password1.size() < AccountMessages::MinPasswordLength) {
        dialogs.Error("The new password must have at least " + std::to_string(AccountMessages::MinPasswordLength) +
                      " characters! Try again.");
        return DialogStep::Stay;
    }
    if (const PasswordProblem problem = FindPasswordProblem(password1); problem != PasswordProblem::None) {
        dialogs.Error(AccountMessages::PasswordProblemMessage(problem) + " Try again.");
        return DialogStep::Stay;
    }
    // An unset callback is skipped.
    if (OnWorking)
        OnWorking();
    // The stored password goes along as the proof that the account's holder asks for the change.
    const std::string answer = m_services.pages.ChangePassword(session.UserId, password1, session.UserPassword);
    // A busy service also closes the dialog; the user has to open it again to retry.
    if (const std::optional<BusyAnswer> busy = ReadBusyAnswer(answer)) {
        dialogs.Error(AccountMessages::BusyMessage("change your password", *busy));
        return DialogStep::Close;
    }
    if (!ReadChangePasswordAnswer(answer)) {
        dialogs.Error(AccountMessages::RefusalMessage(
            "There was an error trying to change your password.", AnswerReason(answer),
            "There was an error trying to change your password. Please, try again later."));
        return DialogStep::Close;
    }
    // The session takes the new password before it is stored, so it holds the new one even when
    // writing the log-in fails.
    session.UserPassword = password1;
    if (!m_services.storeLogin(session.UserName, session.UserPassword)) {
        // The service has the new password already; the next start would log in with the old one.
        dialogs.Error("Your password was changed, but Daubmate could not save it on this computer.\rPlease, log in "
                      "with your new password at the next start.");
        return DialogStep::Close;
    }
    dialogs.Information("Your password was changed successfully.");
    return DialogStep::Close;
}
