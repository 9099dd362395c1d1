#include "app/StartupSequence.h"

#include "app/StartupView.h"
#include "platform/Dialogs.h"
#include "service/LoginAnswer.h"
#include "service/TDaubmate.h"

namespace {
using namespace std::chrono_literals;

// A step that fails by returning false or by throwing.
template <typename Step, typename... Args> bool Succeeds(const Step& step, Args&&... args)
{
    try {
        return step && step(std::forward<Args>(args)...);
    } catch (...) {
        return false;
    }
}

// "major.minor" of a four-part version: the text before its second ".".
std::string MajorMinor(const std::string& version)
{
    const size_t first = version.find('.');
    const size_t second = first == std::string::npos ? first : version.find('.', first + 1);
    return version.substr(0, second);
}
} // namespace

StartupSequence::StartupSequence(StartupSteps steps, StartupView& view, Dialogs& dialogs, TDaubmate& session,
                                 std::string clientVersion)
    : m_steps(std::move(steps)), m_view(view), m_dialogs(dialogs), m_session(session),
      m_clientVersion(std::move(clientVersion))
{}

StartupOutcome StartupSequence::FormActivate()
{
    // After a successful new-user dialog the sequence starts over with the new log-in; the
    // last steps then run once, for the run that got through.
    StartupOutcome outcome = StartupOutcome::Running;
    RunEnd end = RunOnce(outcome, true);
    while (end == RunEnd::RunAgain)
        end = RunOnce(outcome, false);
    if (end == RunEnd::Stop)
        return outcome;
    m_steps.FinishStartup();
    m_view.SetStatusText("Starting application...");
    m_view.Repaint();
    m_view.SetCloseTimerEnabled(true);
    return outcome;
}

StartupSequence::RunEnd StartupSequence::RunOnce(StartupOutcome& outcome, bool readStoredLogin)
{
    m_view.SetCloseTimerEnabled(false);
    m_updateDownloaded = false;
    // After the new-user dialog the session holds the log-in exactly as typed. The stored copy
    // loses blanks at its ends and everything from a ";" on, and logging in with it would only
    // refuse the user and open the dialog again, for ever.
    if (readStoredLogin && !ReadStoredLogin()) {
        m_steps.CloseSession(true);
        outcome = StartupOutcome::LoginLocked;
        return RunEnd::Stop;
    }
    m_view.SetVersionText("Version " + MajorMinor(m_clientVersion));
    m_view.SetStatusText("Searching for new version...");
    m_view.Repaint();
    if (m_steps.Wait)
        m_steps.Wait(500ms);

    UpdateOutcome update = UpdateOutcome::NoChange;
    if (m_steps.RunUpdate) {
        update = m_steps.RunUpdate([this](const std::string& fileName, int64_t position, int64_t size) {
            UpdateEngineFileProgress(fileName, position, size);
        });
    }
    m_view.SetProgress(100, 100);
    // Only a restart under way ends the start-up here. Files that were fetched without one
    // (or a long control file whose progress looked like a download) leave the client
    // starting as usual rather than stuck in this window.
    if (update == UpdateOutcome::Restarting) {
        outcome = StartupOutcome::Updating;
        return RunEnd::Stop;
    }

    SitesLoad sites = LoadSites();
    bool retried = false;
    while (sites.busy && WaitToRetry(*sites.busy, retried))
        sites = LoadSites();
    if (sites.busy) {
        m_dialogs.Error(BusyDirectoryMessage(*sites.busy));
        m_steps.CloseSession(true);
        outcome = StartupOutcome::Busy;
        return RunEnd::Stop;
    }
    if (!sites.loaded) {
        m_dialogs.Error(OfflineMessage);
        m_steps.CloseSession(true);
        outcome = StartupOutcome::SystemOffline;
        return RunEnd::Stop;
    }
    m_steps.LoadSitesOrder();
    m_steps.LoadAlertState();

    const auto logIn = [this] {
        return m_steps.Login(m_session.UserName, m_session.UserPassword, m_clientVersion, m_steps.MacAddress());
    };
    std::string answer = logIn();
    std::optional<BusyAnswer> busy = ReadBusyAnswer(answer);
    retried = false;
    while (busy && WaitToRetry(*busy, retried)) {
        answer = logIn();
        busy = ReadBusyAnswer(answer);
    }
    // A throttled or busy log-in is no unreadable answer, and no refusal either: the stored
    // log-in may well be right.
    if (busy) {
        m_dialogs.Error(BusyLoginMessage(*busy));
        m_steps.CloseSession(true);
        outcome = StartupOutcome::Busy;
        return RunEnd::Finish;
    }
    const std::optional<LoginAnswer> login = ReadLoginAnswer(answer);
    if (login) {
        m_session.UserId = login->Id;
        m_session.UserEmail = login->Email;
        m_session.IRCServer = login->IRCServer;
        m_session.IRCPort = login->IRCPort;
        m_session.IRCPassword = login->IRCPassword;
        m_session.IRCTLS = login->IRCTLS;
        if (login->Refused()) {
            if (m_steps.ShowNewUserDialog())
                return RunEnd::RunAgain;
            // The dialog has already closed the session.
            outcome = StartupOutcome::GaveUp;
            return RunEnd::Finish;
        }
        if (LoggedIn()) {
            outcome = StartupOutcome::Running;
            return RunEnd::Finish;
        }
    }
    m_dialogs.Error(UnreadableLoginMessage);
    m_steps.CloseSession(true);
    outcome = StartupOutcome::LoginFailed;
    return RunEnd::Finish;
}

std::string StartupSequence::BusyDirectoryMessage(const BusyAnswer& busy)
{
    return "Daubmate cannot start now: its system pages are " + BusyText(busy) + ".";
}

std::string StartupSequence::BusyLoginMessage(const BusyAnswer& busy)
{
    return "Daubmate could not log you in now: the service is " + BusyText(busy) + ".";
}

SitesLoad StartupSequence::LoadSites()
{
    try {
        return m_steps.LoadSites ? m_steps.LoadSites() : SitesLoad(false);
    } catch (...) {
        return false;
    }
}

bool StartupSequence::WaitToRetry(const BusyAnswer& busy, bool& retried)
{
    // Start-up asks again once, and only when the wait is short: a longer one is the user's to
    // sit out, not a start-up window's.
    if (retried || !busy.retryAfterSeconds || *busy.retryAfterSeconds > LongestRetryWait.count())
        return false;
    retried = true;
    const int64_t seconds = *busy.retryAfterSeconds;
    m_view.SetStatusText("The service is busy, trying again in " + std::to_string(seconds) +
                         (seconds == 1 ? " second..." : " seconds..."));
    m_view.Repaint();
    if (m_steps.Wait)
        m_steps.Wait(std::chrono::seconds(seconds));
    return true;
}

bool StartupSequence::ReadStoredLogin()
{
    if (!m_steps.ReadStoredLogin)
        return true;
    // A log-in that is stored but locked away is no first run: the new-user dialog would only
    // invite a second account.
    StoredLoginRead stored = m_steps.ReadStoredLogin();
    while (stored.unreadable) {
        if (!m_dialogs.Confirm(LockedLoginMessage))
            return false;
        stored = m_steps.ReadStoredLogin();
    }
    // Without a usable stored log-in (a value without both a name and a password counts as
    // none) the log-in goes out with what the session holds, and its refusal opens the
    // new-user dialog.
    if (stored.login) {
        m_session.UserName = stored.login->UserName;
        m_session.UserPassword = stored.login->Password;
    }
    return true;
}

bool StartupSequence::LoggedIn()
{
    m_steps.SetCaption("Daubmate - " + m_session.UserName);
    if (!Succeeds(m_steps.LoadContacts))
        return false;
    try {
        if (m_steps.StartChat)
            m_steps.StartChat();
    } catch (...) {
        // Without chat the client still runs; File > Reconnect tries again.
    }
    const StartupLogoProgress progress = [this](const std::string& status, int position, int maximum) {
        m_view.SetStatusText(status);
        m_view.SetProgress(maximum, position);
        m_view.Repaint();
    };
    return Succeeds(m_steps.DownloadLogos, progress);
}

void StartupSequence::UpdateEngineFileProgress(const std::string&, int64_t position, int64_t size)
{
    if (position == size) {
        m_view.SetStatusText("Updating version...");
        m_view.SetProgress(100, 0);
        m_view.Repaint();
        return;
    }
    m_updateDownloaded = true;
    m_view.SetStatusText("Downloading " + std::to_string(position) + " of " + std::to_string(size) + " bytes.");
    m_view.SetProgress(size, position);
    m_view.Repaint();
}
