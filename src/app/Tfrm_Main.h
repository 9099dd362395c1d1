#pragma once
#include "app/FormSkin.h"
#include "app/TmShortcut.h"
#include "app/VersionInfo.h"

#include <QDateTime>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <string>

class Dialogs;
class DesktopOpener;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class SingleInstance;
class TrayIcon;

// The value of the shutdown marker once CloseSession has begun.
inline constexpr int ShutdownMarker = 999;

// What the main window needs from outside; tests pass their own.
struct MainWindowDeps
{
    Dialogs& dialogs;
    SingleInstance& instance;
    // The executable whose version note gives ClientVersion.
    std::string executablePath;
    // Ends the application once its event loop runs.
    std::function<void()> terminate;
    DesktopOpener& opener;
    // Where "Start with Windows" keeps its autostart entry.
    ShortcutFolders shortcutFolders;
    // host[:port] of the web service, for the help page.
    std::string serviceHost;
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
    QTimer& GeneralTimer() { return m_generalTimer; }
    ::TrayIcon& TrayIcon() const { return *m_trayIcon; }
    QAction* Stealthoffice1() const { return m_stealth; }
    QAction* StartwithWindows() const { return m_startWithWindows; }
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
    // The About box's facts that other subsystems own.
    std::function<int()> UpdateCounter = [] { return 0; };
    std::function<bool()> ChatConnected = [] { return false; };

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenus();
    void BuildControls();
    void BuildTrayIcon();
    void ExitAppClick() { ConfirmExit(); }
    void Exit2Click() { ConfirmExit(); }
    void GeneralTimerTimer();
    TmShortcut StartupShortcut() const;

    MainWindowDeps m_deps;
    int m_tag = 0;
    std::string m_clientVersion;
    QDateTime m_startupTime;
    QTimer m_generalTimer;
    FormSkin SkinObj;

    ::TrayIcon* m_trayIcon = nullptr;
    QMenu* TrayPopup = nullptr;
    QAction* m_stealth = nullptr;
    QAction* m_startWithWindows = nullptr;
    QAction* m_contactsAlert = nullptr;

    QLabel* header_img = nullptr;
    QWidget* ToolBar1 = nullptr;
    QToolButton* tb_Sites = nullptr;
    QToolButton* tb_Contact = nullptr;
    QToolButton* tb_Add = nullptr;
    QTreeWidget* TreeView = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edt_Email = nullptr;
    QToolButton* sb_Option = nullptr;
};
