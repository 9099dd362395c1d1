#pragma once
#include "app/VersionInfo.h"

#include <QDateTime>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <string>

class Dialogs;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSystemTrayIcon;
class QToolButton;
class QTreeWidget;
class SingleInstance;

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
    QSystemTrayIcon* TrayIcon() const { return m_trayIcon; }
    QAction* Stealthoffice1() const { return m_stealth; }
    QAction* StartwithWindows() const { return m_startWithWindows; }
    // Whether minimising sends the window to the tray instead of the taskbar.
    bool MinimizeToTray() const { return m_minimizeToTray; }
    // Brings the window forward (a second instance asked for it).
    void ShowMainForm();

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

    MainWindowDeps m_deps;
    int m_tag = 0;
    std::string m_clientVersion;
    QDateTime m_startupTime;
    QTimer m_generalTimer;
    bool m_minimizeToTray = false;

    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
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
