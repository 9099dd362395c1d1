#pragma once
#include <functional>
#include <string>

class Dialogs;
class ServicePages;
struct TDaubmate;

// What the account and referral dialogs work with; the main window (or a test) supplies it.
struct AccountServices
{
    const ServicePages& pages;
    Dialogs& dialogs;
    TDaubmate& session;
    // Stores the log-in for the next start; false when it could not be written.
    std::function<bool(const std::string& userName, const std::string& password)> storeLogin;
    // The v and mac values of a log-in request.
    std::string clientVersion;
    std::function<std::string()> macAddress;
};

// What a dialog does after one of its buttons has run.
enum class DialogStep
{
    Stay,          // the dialog stays open as it is
    FocusUserName, // the dialog stays; the user name field is selected and focused
    FocusPassword, // the dialog stays; the password is to be typed again
    FocusName,     // the dialog stays; the first field is focused
    Accept,        // the dialog closes with OK
    Close          // the dialog closes
};
