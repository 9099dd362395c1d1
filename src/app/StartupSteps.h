#pragma once
#include "app/SettingsStore.h"
#include "service/BusyAnswer.h"
#include "update/UpdateEngine.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class Dialogs;

// Progress of the logo step: the status text, the bar's position and its maximum.
using StartupLogoProgress = std::function<void(const std::string& status, int position, int maximum)>;

// What the site directory step came to: read, not (unreadable or empty), or turned away by a busy
// service with the wait it asked for. A bool converts: true read, false not.
struct SitesLoad
{
    SitesLoad(bool isLoaded) : loaded(isLoaded) {}
    SitesLoad(BusyAnswer turnedAway) : busy(turnedAway) {}
    bool loaded = false;
    std::optional<BusyAnswer> busy;
};

// Every outside step the start-up sequence takes, supplied by the main window (or a test).
// Steps returning bool report failure with false; an exception counts as a failure too.
struct StartupSteps
{
    // The stored log-in: none usable, one, or one that cannot be read now.
    std::function<StoredLoginRead()> ReadStoredLogin;
    // One update check; progress reaches the start-up window.
    std::function<UpdateOutcome(const UpdateFileProgress& progress)> RunUpdate;
    // Fetches the site directory into the main window's sites; false when it is empty or
    // cannot be read.
    std::function<SitesLoad()> LoadSites;
    std::function<void()> LoadSitesOrder;
    std::function<void()> LoadAlertState;
    // The raw log-in answer.
    std::function<std::string(const std::string& userName, const std::string& password,
                              const std::string& clientVersion, const std::string& mac)>
        Login;
    std::function<std::string()> MacAddress;
    std::function<void(const std::string& caption)> SetCaption;
    std::function<bool()> LoadContacts;
    // Opens the chat connection; its failures leave the client without chat, nothing more.
    std::function<void()> StartChat;
    std::function<bool(const StartupLogoProgress& progress)> DownloadLogos;
    std::function<void()> FinishStartup;
    std::function<void(bool terminate)> CloseSession;
    // Shows the new-user dialog modally; true when it ended with OK (account created or
    // logged in, the log-in then stored and put into the session), false when the user gave up.
    std::function<bool()> ShowNewUserDialog;
    // Waits while the window keeps painting; tests pass one that only records.
    std::function<void(std::chrono::milliseconds)> Wait;
};

// The update step for the real update engine with its control file at controlFileUrl, its
// requests bounded by net; the highest control-file serial acted on is kept in settings.
// showHtmlDialog shows the control file's page in a modal window.
std::function<UpdateOutcome(const UpdateFileProgress&)>
MakeUpdateStep(std::string controlFileUrl, Dialogs& dialogs, SettingsStore& settings, const NetSettings& net,
               std::function<void(const std::string& url)> showHtmlDialog);
