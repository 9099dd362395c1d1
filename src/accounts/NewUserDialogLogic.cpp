#include "accounts/NewUserDialogLogic.h"

#include "accounts/AccountMessages.h"
#include "accounts/AccountRules.h"
#include "accounts/EmailCheck.h"
#include "platform/Dialogs.h"
#include "service/AnswerXml.h"
#include "service/BusyAnswer.h"
#include "service/HttpTransport.h"
#include "service/ServicePages.h"
#include "service/TDaubmate.h"
#include "service/Text.h"
#include "service/TextAnswers.h"

namespace {
bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The "id" of a log-in answer; "-1" (refused) when the answer is not XML.
std::string LoginId(const std::string& answer)
{
    pugi::xml_document document;
    const pugi::xml_node root = AnswerXml::LoadRoot(document, answer);
    if (!root)
        return "-1";
    return AnswerXml::Attribute(root, "id").value_or("");
}
} // namespace

NewUserDialogLogic::NewUserDialogLogic(AccountServices services, std::function<void(bool)> closeSession)
    : m_services(std::move(services)), m_closeSession(std::move(closeSession))
{}

void NewUserDialogLogic::SetBusy(bool busy)
{
    if (OnBusy)
        OnBusy(busy);
}

DialogStep NewUserDialogLogic::AddClick(const std::string& userName, const std::string& password,
                                        const std::string& retype, const std::string& email)
{
    using namespace AccountMessages;
    Dialogs& dialogs = m_services.dialogs;
    if (Trim(userName).empty() || Trim(password).empty() || Trim(email).empty()) {
        dialogs.Error("Not enough information! Please choose your username and password.");
        return DialogStep::Stay;
    }
    if (Contains(userName, "_")) {
        dialogs.Error("You cannot use the character _ in your username!");
        return DialogStep::Stay;
    }
    if (Contains(userName, "'") && Contains(password, "'")) {
        dialogs.Error("You cannot use the character ' anywhere!");
        return DialogStep::Stay;
    }
    if (Contains(userName, "\"") && Contains(password, "\"")) {
        dialogs.Error("You cannot use the character \" anywhere!");
        return DialogStep::Stay;
    }
    if (password.size() < MinPasswordLength) {
        dialogs.Error("Your password must have at least " + std::to_string(MinPasswordLength) + " characters!");
        return DialogStep::Stay;
    }
    // What the service would refuse, or receive changed, is refused here, before anything is sent.
    if (const PasswordProblem problem = FindPasswordProblem(password); problem != PasswordProblem::None) {
        dialogs.Error(PasswordProblemMessage(problem));
        return DialogStep::FocusPassword;
    }
    // The password field hides what is typed: only a second entry catches a typo.
    if (retype != password) {
        dialogs.Error(PasswordsDiffer);
        return DialogStep::FocusPassword;
    }
    if (!PassesEmailCheck(email)) {
        dialogs.Error(InvalidEmail);
        return DialogStep::Stay;
    }
    if (!IsValidEmail(email)) {
        dialogs.Error(EmailNotAlone);
        return DialogStep::Stay;
    }
    // The service refuses any other name; saying what it takes beats a refusal that sends the
    // user to technical support.
    if (!IsValidUserName(userName)) {
        dialogs.Error(UserNameRuleMessage);
        return DialogStep::FocusUserName;
    }

    SetBusy(true);
    const std::string answer = m_services.pages.CreateAccount(userName, password, email);
    SetBusy(false);

    if (const std::optional<BusyAnswer> busy = ReadBusyAnswer(answer)) {
        dialogs.Error(BusyMessage("create your account", *busy));
        return DialogStep::Stay;
    }
    switch (ReadCreateAccountAnswer(answer)) {
    case CreateAccountResult::NetworkError:
        // An answer that never arrived says nothing about the account: as far as anyone knows
        // it was not created, and storing the log-in would only lead to a refused log-in.
        dialogs.Error(AccountNotCreated);
        return DialogStep::Stay;
    case CreateAccountResult::Refused:
        // Trying again cannot help without knowing why: the service's reason goes along.
        dialogs.Error(RefusalMessage("Error trying to create your new account.", AnswerReason(answer),
                                     "Error trying to create your new account. Please, contact technical support."));
        return DialogStep::Stay;
    case CreateAccountResult::NameTaken:
        dialogs.Error("Sorry, the username you chose is already in use. Please, type another username.");
        return DialogStep::FocusUserName;
    case CreateAccountResult::Created:
        break;
    }
    // The password is never shown back: it was typed hidden (twice), and a message box can be
    // seen or captured by others.
    return StoreAndAccept(userName, password,
                          "Account creation successful. \r\rYour username is \"" + userName + "\"." + "\r\r" +
                              "Please record your username and password and store them in a safe place.");
}

DialogStep NewUserDialogLogic::LoginClick(const std::string& userName, const std::string& password)
{
    if (Trim(userName).empty() || Trim(password).empty()) {
        m_services.dialogs.Error("Not enough information! Please type your username and password.");
        return DialogStep::Stay;
    }
    SetBusy(true);
    const std::string answer =
        m_services.pages.Login(userName, password, m_services.clientVersion, m_services.macAddress());
    SetBusy(false);

    // A log-in turned away for now (too many attempts, a busy service) or never answered says
    // nothing about the password: calling it invalid would send the user off with the right one.
    if (const std::optional<BusyAnswer> busy = ReadBusyAnswer(answer)) {
        m_services.dialogs.Error(AccountMessages::BusyMessage("check your username and password", *busy));
        return DialogStep::Stay;
    }
    if (IsErrorAnswer(answer) && !IsRefusalAnswer(answer)) {
        m_services.dialogs.Error(AccountMessages::LoginNotChecked);
        return DialogStep::Stay;
    }
    if (LoginId(answer) == "-1") {
        m_services.dialogs.Error("Sorry, the username in invalid. Please, type again.");
        return DialogStep::FocusUserName;
    }
    return StoreAndAccept(userName, password, {});
}

DialogStep NewUserDialogLogic::StoreAndAccept(const std::string& userName, const std::string& password,
                                              const std::string& message)
{
    if (!m_services.storeLogin(userName, password)) {
        m_services.dialogs.Error(AccountMessages::LoginNotStored);
        return DialogStep::Stay;
    }
    if (!message.empty())
        m_services.dialogs.Information(message);
    m_services.session.UserName = userName;
    m_services.session.UserPassword = password;
    return DialogStep::Accept;
}

bool NewUserDialogLogic::CloseQuery(bool accepted)
{
    if (accepted)
        return true;
    if (!m_services.dialogs.Confirm("You did not create a user on Daubmate network. Do really want to exit?"))
        return false;
    m_closeSession(true);
    return true;
}
