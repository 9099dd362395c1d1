#pragma once
#include "alerts/AlertCenter.h"
#include "app/FormSkin.h"
#include "app/MainWindowControls.h"
#include "app/MarkupTreeTarget.h"
#include "app/SettingsStoreValues.h"
#include "app/StartupSteps.h"
#include "app/TmShortcut.h"
#include "app/TrayIconAnimation.h"
#include "app/TrayMenu.h"
#include "app/TreeViewMenu.h"
#include "chat/ChatSession.h"
#include "contacts/BuddyList.h"
#include "markup/QtImageList.h"
#include "platform/VersionInfo.h"
#include "service/TDaubmate.h"
#include "sites/SiteActions.h"
#include "sites/SiteDirectory.h"
#include "sites/SiteTree.h"

#include <QDateTime>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct AccountServices;
class BrowserWindowOpener;
class Dialogs;
class DesktopOpener;
class QAction;
class ServicePages;
class SettingsStore;
class SingleInstance;
class TMarkupPopup;
class TMarkupTreeView;
class TrayIcon;

// The value of the shutdown marker once CloseSession has begun.
inline constexpr int ShutdownMarker = 999;

// Said once a run, on the log, when the desktop has no notification area.
inline constexpr const char* NoTrayNote =
    "Daubmate: this desktop has no notification area, so the main window stays on the taskbar: closing it "
    "minimises it there, and waiting alerts make its taskbar entry flash.";

class Tfrm_Main;

// What the main window needs from outside; tests pass their own.
struct MainWindowDeps
{
    Dialogs& dialogs;
    SingleInstance& instance;
    // The executable whose version note gives ClientVersion.
    std::string executablePath;
    // Ends the application: at once when its event loop runs, else as soon as it would start.
    std::function<void()> terminate;
    DesktopOpener& opener;
    BrowserWindowOpener& browser;
    SettingsStore& settings;
    const ServicePages& pages;
    // Where "Start with Windows" keeps its autostart entry.
    ShortcutFolders shortcutFolders;
    // The per-user folder of downloaded logos, the only folder markup pictures come from.
    std::string appFolder;
    // Runs the start-up window; empty for the real one (tests run their own steps).
    std::function<void(Tfrm_Main&)> runStartup;
    // Whether the desktop has a notification area now; empty for Qt's answer.
    std::function<bool()> trayAvailable = {};
};

// The main window: owns what lives for the whole run and wires the subsystems together.
// Closing it only hides or minimises it; CloseSession is the one way a run ends.
class Tfrm_Main : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tfrm_Main(MainWindowDeps deps, QWidget* parent = nullptr);
    ~Tfrm_Main() override;

    // The creation handler: runs once, after construction, before the event loop.
    void FormCreate();
    void CloseSession(bool terminate);
    void ConfirmExit();
    void FinishStartup();
    // The desktop session is ending: close down without asking.
    void WMQueryEndSession();

    int Tag() const { return m_tag; }
    const std::string& ClientVersion() const { return m_clientVersion; }
    const QDateTime& StartupTime() const { return m_startupTime; }
    QTimer& GeneralTimer() { return m_alerts.Timer(); }
    ::TrayIcon& TrayIcon() const { return *m_trayIcon; }
    QAction* Stealthoffice1() const { return m_stealth; }
    QAction* StartwithWindows() const { return m_startWithWindows; }
    TMarkupTreeView& Tree() const { return *TreeView; }
    TDaubmate& Session() { return m_session; }
    SiteDirectory& Directory() { return m_directory; }
    SiteTree& MainTree() { return m_tree; }
    ChatSession& Chat() { return m_chat; }
    PopupQueue& Popups() { return m_alerts.Queue(); }
    // The popup component the queued messages slide in with.
    TMarkupPopup& HTMLPopupComponent() const { return m_alerts.Popup(); }
    AlertPoller& Poller() { return m_alerts.Poller(); }
    // Polls since start, as the About box shows them.
    int UpdateCounter() const { return m_alerts.UpdateCounter(); }
    std::vector<TContacts>& ContactList() { return m_buddies.Contacts(); }
    // Whether minimising sends the window to the tray instead of the taskbar.
    bool MinimizeToTray() const;

    // Restores the window, shows it and brings it forward.
    void ShowMainForm();
    // Hides the window and its taskbar button.
    void HideMainForm();
    void TrayIconDblClick();
    void StartwithWindowsClick();
    void About1Click();
    void DaubmateHelpClick();
    void AlertHistoryClick() { m_alerts.ShowAlertHistory(); }
    // The one-minute poll: alerts, system messages, the chat keep-alive, then the next popup.
    void GeneralTimerTimer() { m_alerts.Tick(); }
    // A contact came on-line: a popup, when the contact alert is on and the contact had none
    // in the last minute.
    void ShowBuddyAlert(int contactIndex) { m_buddies.ShowBuddyAlert(contactIndex); }
    BuddyAlertPace& BuddyPace() { return m_buddies.Pace(); }
    void PasswordChangeClick();
    void ReferaFriendClick();
    void UserChangeClick();
    void ReconnectClick() { m_chat.ReconnectClick(); }
    void sb_OptionClick();
    void tb_SitesClick();
    void tb_ContactClick();
    // The context menu's items for the selected node, as the menu shows them when it opens.
    void UpdateTreeMenu() { m_treeMenu.Update(); }
    // The tray menu leads with the showing popup's links, so the keyboard reaches them too.
    void UpdateTrayMenu();

    // The start-up sequence's outside steps, as this window carries them out.
    StartupSteps StartupStepsForRun();
    // The real start-up window with those steps; what FormCreate runs unless told otherwise.
    void RunStartupWindow();
    AccountServices Accounts();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The window's icon, menus and controls: built once, after the start-up window has painted.
    void BuildWindow();
    void BuildMenus();
    void BuildControls();
    void BuildTrayIcon();
    void WireTree();
    void ExitAppClick() { ConfirmExit(); }
    void Exit2Click() { ConfirmExit(); }
    void UpdateClick() { m_alerts.PollNow(); }
    // A later instance asked this one to come forward.
    void ActivationRequested();
    // A notification area appeared or went away.
    void TrayAvailabilityChanged(bool available);
    // Says, once a run, why the window stays on the taskbar.
    void NoteNoTray();
    void MinimizeToTaskbar();
    void SyncToolbar();
    void RenderIconBank();
    // A fresh log-in for the chat, when the chat server refused the token this run holds.
    std::optional<ChatSession::ChatLogin> RenewChatLogin();
    TmShortcut StartupShortcut() const;

    MainWindowDeps m_deps;
    int m_tag = 0;
    // From creation until FormCreate has run start-up through; a request to come forward made
    // meanwhile waits for the end.
    bool m_starting = true;
    bool m_activationPending = false;
    bool m_noTrayNoted = false;
    bool m_built = false;
    std::string m_clientVersion;
    QDateTime m_startupTime;
    bool m_screenWatched = false;
    FormSkin SkinObj;

    TDaubmate m_session;
    SettingsStoreValues m_settingsValues;
    SiteDirectory m_directory;
    QtImageList IconBank;

    ::TrayIcon* m_trayIcon = nullptr;
    QAction* m_stealth = nullptr;
    QAction* m_startWithWindows = nullptr;
    QAction* BuddyAlert = nullptr;

    TMarkupTreeView* TreeView = nullptr;
    MainWindowControls m_controls;

    // Built on the controls above, so they come last.
    MarkupTreeTarget m_treeTarget;
    TreeViewMenu m_treeMenu;
    TrayMenu m_trayMenu;
    ChatSession m_chat;
    BuddyList m_buddies;
    SiteTree m_tree;
    SiteActions m_actions;
    TrayIconAnimation m_trayAnimation;
    AlertCenter m_alerts;
};
