#pragma once
#include "app/StartupSteps.h"

#include <chrono>
#include <cstdint>
#include <string>

class Dialogs;
class StartupView;
struct TDaubmate;

// How the start-up sequence ended.
enum class StartupOutcome
{
    Running,       // logged in; the main window has its tree and its poll timer
    LoginFailed,   // the log-in answer could not be read; the session is closing
    GaveUp,        // the new user left without an account; the session is closing
    LoginLocked,   // the stored log-in stayed unreadable and the user stopped; the session is closing
    SystemOffline, // no site directory; the session is closing
    Busy,          // the service stayed busy or throttled the log-in; the session is closing
    Updating       // the update engine is restarting the client
};

// The start-up sequence: update check, site directory, log-in (with the new-user dialog when
// it is refused), contacts, chat, logos, and the main window's last preparations. It runs on
// the GUI thread inside the start-up window and blocks it.
class StartupSequence
{
public:
    StartupSequence(StartupSteps steps, StartupView& view, Dialogs& dialogs, TDaubmate& session,
                    std::string clientVersion);

    // Runs the whole sequence, again from the start after each successful new-user dialog (then
    // with the log-in the dialog put into the session).
    // The close timer is enabled when the start-up window should close on its own; when it
    // is not, the window's modal run should end at once.
    StartupOutcome FormActivate();

    // The update engine's file progress.
    void UpdateEngineFileProgress(const std::string& fileName, int64_t position, int64_t size);
    bool UpdateDownloaded() const { return m_updateDownloaded; }
    // The steps, for wiring that needs the window the sequence runs in.
    StartupSteps& Steps() { return m_steps; }

    static constexpr const char* OfflineMessage =
        "FATAL ERROR: Daubmate system pages are off line.\rPlease, try again later.";
    static constexpr const char* LockedLoginMessage =
        "Daubmate could not read your stored username and password: the desktop keyring that keeps them stayed "
        "locked.\rDo you want to try again? (No closes Daubmate.)";
    // A busy service (or too many log-ins) is told apart from one that is off line or answers
    // nonsense: the same start works after the wait.
    static std::string BusyDirectoryMessage(const BusyAnswer& busy);
    static std::string BusyLoginMessage(const BusyAnswer& busy);
    // The longest wait a busy service gets one more try after, during start-up.
    static constexpr std::chrono::seconds LongestRetryWait{5};
    static constexpr const char* UnreadableLoginMessage =
        "FATAL ERROR: Daubmate cannot read your user and system information.\rPlease, try again later. We "
        "apologize for this inconvenience.";

private:
    enum class RunEnd
    {
        Finish,   // go on with the last steps
        RunAgain, // the new-user dialog ended with OK
        Stop      // nothing more runs
    };
    RunEnd RunOnce(StartupOutcome& outcome, bool readStoredLogin);
    // False when the stored log-in stayed unreadable and the user gave up asking.
    bool ReadStoredLogin();
    // Log-in answer to running state; false when something failed on the way.
    bool LoggedIn();
    // Waits before the one retry a busy service gets when it asked for a short wait; false (and
    // no wait) when it asked for a long one or had its retry already.
    bool WaitToRetry(const BusyAnswer& busy, bool& retried);
    SitesLoad LoadSites();

    StartupSteps m_steps;
    StartupView& m_view;
    Dialogs& m_dialogs;
    TDaubmate& m_session;
    std::string m_clientVersion;
    bool m_updateDownloaded = false;
};
