/*
 * Runs the application's main window for the whole run. The constructor builds the subsystems
 * (chat, contacts, site tree, site actions, alerts) and links them through callbacks into this
 * window. FormCreate then runs once: it checks for a second instance, runs the start-up window
 * with the StartupSteps this window supplies, and leaves the window hidden, with the site view
 * selected and the alert timer running. m_tag is the shared end-of-run flag: CloseSession sets it
 * to ShutdownMarker, and the close, show, tray and start-up handlers and the chat and alert
 * callbacks check it and do nothing more once it is set. m_starting delays activation requests and
 * tray changes until start-up has finished.
 */
#include "app/Tfrm_Main.h"

#include "accounts/AccountServices.h"
#include "accounts/EmailBox.h"
#include "accounts/TchgUserForm.h"
#include "accounts/Tfrm_Password.h"
#include "accounts/Tfrm_Refer.h"
#include "alerts/AlertTime.h"
#include "app/AboutText.h"
#include "app/MachineIdentity.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "app/Tfrm_Splash.h"
#include "app/TrayIcon.h"
#include "contacts/ContactKey.h"
#include "contacts/Tfrm_AddContact.h"
#include "markup/TMarkupPopup.h"
#include "markup/TMarkupTreeView.h"
#include "pictures/Pictures.h"
#include "platform/Codec1252.h"
#include "platform/DesktopOpener.h"
#include "platform/Dialogs.h"
#include "service/LoginAnswer.h"
#include "service/QueryEncoding.h"
#include "service/ServicePages.h"
#include "sites/BrowserWindowOpener.h"
#include "sites/DownloadLogos.h"
#include "sites/TreeComposer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QWindow>
#include <utility>

namespace {
constexpr int ClientWidth = 265;
constexpr int ClientHeight = 415;
} // namespace

// Members are built in the order the header declares them, not the order of this list. Each
// reference handed on (m_chat to m_buddies, m_buddies.Contacts() to m_tree, m_trayAnimation to
// m_alerts) therefore names a member that already exists. The lambdas run only later, so they may
// name any member.
Tfrm_Main::Tfrm_Main(MainWindowDeps deps, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::WindowSystemMenuHint),
      m_deps(std::move(deps)), m_settingsValues(m_deps.settings), m_directory(m_settingsValues),
      IconBank(Pictures::IconBankExtent, Pictures::IconBankExtent),
      m_trayIcon(new ::TrayIcon(Pictures::AppIcon(), this)),
      TreeView(new TMarkupTreeView(nullptr, QString::fromStdString(m_deps.appFolder))), m_treeTarget(*TreeView),
      m_treeMenu(*TreeView, this,
                 {[this](const auto& node) { return m_actions.UpdateTreeMenu(node); },
                  [this] { m_buddies.Book().AddContact(""); },
                  [this](const auto& node) { m_buddies.Book().DeleteContact(node); },
                  [this](const auto& node) { m_buddies.Messaging().OpenConversation(node); },
                  [this](const auto& node) { return m_actions.MoveUpClick(node); },
                  [this](const auto& node) { return m_actions.MoveDownClick(node); }}),
      m_trayMenu(this), m_chat({[this] { return m_tag == ShutdownMarker; }, [this] { return !m_tree.SitesViewShown(); },
                                [this] { m_tree.RebuildTree(true); },
                                [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); },
                                [this] { m_buddies.Presence().Refresh(); }, [this] { return RenewChatLogin(); },
                                [this](const std::string& nick) { m_buddies.Messaging().IRCUndelivered(nick); }}),
      m_buddies({m_chat, m_settingsValues, m_deps.dialogs, m_deps.opener, m_deps.appFolder,
                 [this] { m_tree.RebuildTree(true); },
                 [this] {
                     // A contact change redraws the tree only when the contacts view is up; the
                     // sites view is left alone.
                     if (!m_tree.SitesViewShown())
                         m_tree.RebuildTree(true);
                 },
                 [this] { return m_session.UserName; },
                 [this] { return PickContactKey(m_deps.pages, m_deps.dialogs, this); },
                 [this] { return BuddyAlert && BuddyAlert->isChecked(); },
                 [this](int contact, const std::string& name) { m_alerts.QueueBuddyAlert(contact, name); }}),
      m_tree(m_directory.Sites, m_buddies.Contacts(), m_treeTarget),
      m_actions(
          {m_directory, m_tree, m_buddies.Contacts(), m_deps.pages, m_deps.opener, m_deps.browser, m_deps.dialogs}),
      m_trayAnimation(*m_trayIcon, Pictures::AppIcon(), [this] { QApplication::alert(this); }),
      m_alerts({m_directory, m_deps.pages, m_session, m_trayAnimation, m_deps.opener, m_deps.browser, m_deps.dialogs,
                m_deps.appFolder, this, [this] { m_chat.KeepAlive(); }, [this] { return m_tag == ShutdownMarker; }})
{
    setObjectName(QStringLiteral("frm_Main"));
    // The tray icon's availability query is replaced only when the caller gave one; otherwise the
    // icon keeps its own.
    if (m_deps.trayAvailable)
        m_trayIcon->TrayAvailable = m_deps.trayAvailable;
    setWindowTitle(QStringLiteral("Daubmate"));
    setStatusTip(QStringLiteral("Ready"));
    BuildTrayIcon();
    // Later starts of the program reach this window through the single-instance link; see
    // ActivationRequested for how a request made during start-up is held back.
    connect(&m_deps.instance, &SingleInstance::ActivationRequested, this, &Tfrm_Main::ActivationRequested);
}

// Called from several places: before the start-up sequence, in the test path, and again after
// start-up. The m_built flag makes every call after the first do nothing.
void Tfrm_Main::BuildWindow()
{
    // std::exchange returns the old value: false on the first call, which then goes on to build;
    // true on every later call, which returns at once.
    if (std::exchange(m_built, true))
        return;
    setWindowIcon(Pictures::AppIcon());
    BuildMenus();
    BuildControls();
    WireTree();
    SkinObj.Activate(*this);
    // The fixed client area is 265 by 415 below the menu bar. With a menu bar hint of 22 pixels,
    // for example, the window is fixed at 265 by 437.
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    // Moves the window by the difference between the two centres, so it sits in the middle of the
    // primary screen's free area. Without a primary screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tfrm_Main::ActivationRequested()
{
    // During start-up the window is still empty, behind the start-up window: it comes forward
    // once start-up has finished.
    if (m_starting)
        m_activationPending = true;
    else
        ShowMainForm();
}

Tfrm_Main::~Tfrm_Main()
{
    // The icon bank goes before the tree, which Qt deletes with the window's children.
    TreeView->HTMLImages = nullptr;
}

void Tfrm_Main::BuildMenus()
{
    // Each item gets a Latin-1 caption and an object name. The action is returned so it can be
    // connected or kept in a member.
    auto add = [this](QMenu* menu, const char* caption, const char* name) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    connect(add(file, "Alert &History", "AlertHistory"), &QAction::triggered, this, &Tfrm_Main::AlertHistoryClick);
    connect(add(file, "&Password Change", "PasswordChange"), &QAction::triggered, this,
            &Tfrm_Main::PasswordChangeClick);
    connect(add(file, "Refer a &Friend", "ReferaFriend"), &QAction::triggered, this, &Tfrm_Main::ReferaFriendClick);
    connect(add(file, "U&ser Change", "UserChange"), &QAction::triggered, this, &Tfrm_Main::UserChangeClick);
    file->addSeparator();
    connect(add(file, "&Reconnect", "Reconnect"), &QAction::triggered, this, &Tfrm_Main::ReconnectClick);
    connect(add(file, "&Update", "Update"), &QAction::triggered, this, &Tfrm_Main::UpdateClick);
    file->addSeparator();
    connect(add(file, "E&xit", "ExitApp"), &QAction::triggered, this, &Tfrm_Main::ExitAppClick);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    QMenu* contacts = options->addMenu(QStringLiteral("&Contacts"));
    BuddyAlert = add(contacts, "&Alert", "BuddyAlert");
    BuddyAlert->setCheckable(true);
    // The contact alert starts out on. The start-up's LoadContacts step then sets it from the
    // stored contacts.
    BuddyAlert->setChecked(true);
    // Qt flips the mark before the handler; the contact book decides and stores it.
    connect(BuddyAlert, &QAction::triggered, this,
            [this](bool checked) { BuddyAlert->setChecked(m_buddies.Book().BuddyAlertClick(!checked)); });
    connect(add(contacts, "&Add...", "ContactsAdd"), &QAction::triggered, this,
            [this] { m_buddies.Book().AddContact(""); });
    connect(add(contacts, "&Delete", "ContactsDelete"), &QAction::triggered, this,
            [this] { m_buddies.Book().DeleteContact(m_treeMenu.SelectedNodeText()); });
    m_startWithWindows = add(options, "Start with &Windows", "StartwithWindows");
    m_startWithWindows->setCheckable(true);
    // The mark flips only after the entry was written or removed.
    connect(m_startWithWindows, &QAction::triggered, this, [this] {
        // Undoes Qt's flip, so StartwithWindowsClick sees whether the entry existed before the
        // click. Example: unticked, clicked, Qt ticks it, this line unticks it, then
        // CreateShortcut runs and the tick comes back only if that succeeds.
        m_startWithWindows->setChecked(!m_startWithWindows->isChecked());
        StartwithWindowsClick();
    });
    m_stealth = add(options, "&Stealth (tray icon)", "Stealthoffice1");
    m_stealth->setCheckable(true);
    // Stealth starts on. closeEvent reads it: on, a close hides the window to the tray; off, the
    // window goes to the taskbar.
    m_stealth->setChecked(true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(add(help, "&About", "About1"), &QAction::triggered, this, &Tfrm_Main::About1Click);
    connect(add(help, "&Daubmate Help", "DaubmateHelp"), &QAction::triggered, this, &Tfrm_Main::DaubmateHelpClick);
}

void Tfrm_Main::BuildControls()
{
    auto* client = new QWidget(this);
    setCentralWidget(client);
    m_controls = MainWindowControls::Build(client, *TreeView);
    // The tree draws from IconBank. The bank stays empty until RenderIconBank fills it at the
    // first show or in FinishStartup.
    TreeView->HTMLImages = &IconBank;
    TreeView->ImageText = TreeImageText;
    connect(m_controls.tb_Sites, &QToolButton::clicked, this, &Tfrm_Main::tb_SitesClick);
    connect(m_controls.tb_Contact, &QToolButton::clicked, this, &Tfrm_Main::tb_ContactClick);
    connect(m_controls.tb_Add, &QToolButton::clicked, this, [this] { m_buddies.Book().AddContact(""); });
    connect(m_controls.sb_Option, &QToolButton::clicked, this, &Tfrm_Main::sb_OptionClick);
    // Pressing Return in the e-mail box does the same as the option button.
    connect(m_controls.edt_Email, &QLineEdit::returnPressed, this, &Tfrm_Main::sb_OptionClick);
}

void Tfrm_Main::WireTree()
{
    // The menu opens from the mouse-down rule below, never from Qt's own context-menu event.
    TreeView->setContextMenuPolicy(Qt::NoContextMenu);
    TreeView->OnAnchorClick = [this](TMarkupTreeView&, QTreeWidgetItem*, const std::string& anchor) {
        m_actions.TreeViewAnchorClick(anchor);
    };
    TreeView->OnCheckBoxClick = [this](TMarkupTreeView&, QTreeWidgetItem* node, bool ticked) {
        m_actions.TreeViewCheckBoxClick(TMarkupTreeView::NodeText(node), ticked);
    };
    TreeView->OnMouseDown = [this](TMarkupTreeView& tree, Qt::MouseButton button, const QPoint& pos) {
        // Any button other than right or left counts as middle.
        const auto which = button == Qt::RightButton  ? SiteActions::MouseButton::Right
                           : button == Qt::LeftButton ? SiteActions::MouseButton::Left
                                                      : SiteActions::MouseButton::Middle;
        // SiteActions chooses between two actions: a left press at the point, or the context menu.
        // The menu takes screen coordinates, so the point is mapped from the viewport.
        SiteActions::TreeViewMouseDown(
            which, [&tree, pos] { tree.PressLeftAt(pos); },
            [this, &tree, pos] { m_treeMenu.Menu()->popup(tree.viewport()->mapToGlobal(pos)); });
    };
    m_actions.SetSettingsNotStored([this](const std::string& valueName) {
        // The \r breaks the dialog's text into two lines. valueName names the setting that could
        // not be written.
        m_deps.dialogs.Error("Daubmate could not save your settings (" + valueName +
                             ").\rYour change is shown but will be lost when Daubmate closes.");
    });
    // The tree asks the buddy list whether a contact is in the chat channel, by nick and user id.
    m_tree.SetContactPresent(
        [this](const std::string& nick, const std::string& userId) { return m_buddies.InChannel(nick, userId); });
    TreeView->OnKeyboardMenu = [this](TMarkupTreeView&, QTreeWidgetItem* node, const QPoint& at) {
        m_treeMenu.ShowForKeyboard(node, at);
    };
    TreeView->OnDblClick = [this](TMarkupTreeView&) {
        m_buddies.Messaging().MessageSelectedContact(m_treeMenu.SelectedNodeText());
    };
}

void Tfrm_Main::SyncToolbar()
{
    // The two buttons always show opposite states and follow the tree's current view, not the
    // button that was clicked.
    m_controls.tb_Sites->setChecked(m_tree.SitesViewShown());
    m_controls.tb_Contact->setChecked(!m_tree.SitesViewShown());
    // Screen readers hear the tooltip of the view on show.
    TreeView->setAccessibleName(m_tree.SitesViewShown() ? m_controls.tb_Sites->toolTip()
                                                        : m_controls.tb_Contact->toolTip());
}

void Tfrm_Main::RenderIconBank()
{
    // The tree draws the pictures at the window's device pixel ratio, so they are rendered at it.
    IconBank.Clear();
    for (int i = 0; i < Pictures::IconBankCount; ++i)
        IconBank.Add(Pictures::IconBankImage(i, devicePixelRatioF()));
    // Repaints the tree so it picks up the new pictures at once.
    TreeView->viewport()->update();
}

void Tfrm_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // windowHandle() can be null before the native window exists. m_screenWatched makes sure the
    // screen signal is connected only once, on the first show that has a handle.
    if (m_screenWatched || !windowHandle())
        return;
    m_screenWatched = true;
    connect(windowHandle(), &QWindow::screenChanged, this, &Tfrm_Main::RenderIconBank);
    RenderIconBank();
}

void Tfrm_Main::tb_SitesClick()
{
    m_tree.tb_SitesClick();
    SyncToolbar();
}

void Tfrm_Main::tb_ContactClick()
{
    m_tree.tb_ContactClick();
    SyncToolbar();
}

void Tfrm_Main::BuildTrayIcon()
{
    m_trayIcon->SetHint("Daubmate");
    // The Show/Hide item toggles the window the same way a double-click on the icon does.
    m_trayMenu.AddCommand("Alert &History", "AlertHistoryPopUp", [this] { AlertHistoryClick(); });
    m_trayMenu.AddCommand("&Show/Hide", "Show1", [this] { TrayIconDblClick(); });
    m_trayMenu.AddCommand("&Update", "Update2", [this] { UpdateClick(); });
    m_trayMenu.AddSeparator("N1");
    m_trayMenu.AddCommand("E&xit", "Exit2", [this] { Exit2Click(); });
    // The menu is rebuilt just before each opening, so its links match the popup visible at that
    // moment.
    connect(m_trayMenu.Menu(), &QMenu::aboutToShow, this, &Tfrm_Main::UpdateTrayMenu);
    m_trayIcon->SetPopupMenu(m_trayMenu.Menu());
    connect(m_trayIcon, &::TrayIcon::ShowHideRequested, this, &Tfrm_Main::TrayIconDblClick);
    connect(m_trayIcon, &::TrayIcon::AvailabilityChanged, this, &Tfrm_Main::TrayAvailabilityChanged);
}

void Tfrm_Main::TrayAvailabilityChanged(bool available)
{
    // During start-up FormCreate checks the tray itself. After shutdown nothing is done, and a
    // tray that appears needs no action.
    if (m_starting || m_tag == ShutdownMarker || available)
        return;
    // The tray went away with the window in it: the taskbar is the one way back to it.
    NoteNoTray();
    if (isHidden())
        MinimizeToTaskbar();
}

void Tfrm_Main::MinimizeToTaskbar()
{
    // Window managers that go by the window's functions (fluxbox, KWin) minimise only a window
    // that offers it: the designed window has no minimise button until it needs one.
    if (!windowFlags().testFlag(Qt::WindowMinimizeButtonHint))
        setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    showMinimized();
}

void Tfrm_Main::NoteNoTray()
{
    // The first call sets the flag and logs; every later call in the run returns here.
    if (std::exchange(m_noTrayNoted, true))
        return;
    qInfo().noquote() << NoTrayNote;
}

void Tfrm_Main::UpdateTrayMenu()
{
    const TMarkupPopupWindow* popup = m_alerts.Popup().Window();
    // When no popup is visible the list of links is empty. Picking a link hands its target to the
    // alert centre.
    m_trayMenu.ShowLinks(popup && popup->isVisible() ? popup->Reading().Links : std::vector<MarkupLink>{},
                         [this](const std::string& target) { m_alerts.FollowLink(target); });
}

void Tfrm_Main::FormCreate()
{
    // No poll may run while start-up is in progress; FinishStartup starts the timer.
    m_alerts.Timer().stop();
    m_trayIcon->MinimizeToTray = true;

    m_clientVersion = FormatClientVersion(ReadFileVersion(m_deps.executablePath));
    m_startupTime = QDateTime::currentDateTime();

    // A true answer means another instance is already running. This run then ends before any tray
    // icon or window is shown.
    if (m_deps.instance.CheckSingleInstance()) {
        m_deps.dialogs.Plain("A version of Daubmate is already running.\rOnly one instance of Daubmate can be "
                             "running at any one time.");
        m_deps.terminate();
        return;
    }
    // Shown only once this process is the running instance, so a second start never
    // flashes an icon of its own.
    m_trayIcon->SetVisible(true);

    // The test path has no start-up window, so the window is built before the caller's steps run.
    if (m_deps.runStartup) {
        BuildWindow();
        m_deps.runStartup(*this);
    } else {
        RunStartupWindow();
    }
    // Makes sure the window is built even when the start-up sequence ended before its
    // before-sequence hook ran.
    BuildWindow();

    // A fatal start-up error has already asked the application to end; nothing more to set up.
    if (m_tag == ShutdownMarker)
        return;
    // Reached only when no shutdown has begun, so the flag goes back to its normal value.
    m_tag = 0;
    m_alerts.Poller().LastMessageId = -1;
    m_buddies.Messaging().ResetPromptOpen();
    // The tick shows whether the autostart entry exists now, not any stored setting.
    m_startWithWindows->setChecked(StartupShortcut().ShortcutExists());
    // The run opens on the sites view, with the toolbar in step.
    tb_SitesClick();
    // From here on, activation requests show the window at once and tray changes are acted on.
    m_starting = false;
    // Without a notification area there would be no way to the hidden window: it stays on the
    // taskbar instead.
    if (!m_trayIcon->Available()) {
        NoteNoTray();
        setWindowFlag(Qt::WindowMinimizeButtonHint, true);
        ShowMainForm();
    }
    // A later instance asked to come forward during start-up; the request is honoured now.
    if (m_activationPending)
        ShowMainForm();
}

AccountServices Tfrm_Main::Accounts()
{
    // A fresh bundle is built on each call. The dialogs can read and change m_session and store a
    // new log-in in the settings.
    return {m_deps.pages,
            m_deps.dialogs,
            m_session,
            [this](const std::string& user, const std::string& password) {
                return WriteStoredLogin(m_deps.settings, user, password);
            },
            m_clientVersion,
            [] { return GetMacAddress(); }};
}

StartupSteps Tfrm_Main::StartupStepsForRun()
{
    StartupSteps steps;
    steps.ReadStoredLogin = [this] { return TryReadStoredLogin(m_deps.settings); };
    steps.RunUpdate =
        MakeUpdateStep(m_deps.pages.UpdateControlFileUrl(), m_deps.dialogs, m_deps.settings, m_deps.pages.Net(),
                       [this](const std::string& url) { ShowBrowserWindow(m_deps.browser, m_deps.dialogs, url); });
    // The site answer is checked for a busy reply first. Any other answer goes to the directory,
    // and its result becomes a SitesLoad.
    steps.LoadSites = [this]() -> SitesLoad {
        const std::string answer = m_deps.pages.FetchSites();
        if (const std::optional<BusyAnswer> busy = ReadBusyAnswer(answer))
            return *busy;
        return m_directory.ReadDirectory(answer);
    };
    steps.LoadSitesOrder = [this] { m_directory.LoadSitesOrder(); };
    steps.LoadAlertState = [this] { m_directory.LoadAlertState(); };
    steps.Login = [this](const std::string& user, const std::string& password, const std::string& version,
                         const std::string& mac) { return m_deps.pages.Login(user, password, version, mac); };
    steps.MacAddress = [] { return GetMacAddress(); };
    steps.SetCaption = [this](const std::string& caption) { setWindowTitle(Cp1252ToQString(caption)); };
    steps.LoadContacts = [this] {
        // The contacts loader's result sets the contact-alert tick. The step itself always reports
        // success.
        BuddyAlert->setChecked(LoadContacts(m_settingsValues, m_buddies.Contacts()));
        return true;
    };
    steps.StartChat = [this] {
        // Reconnects keep these: the log-in answer's TLS and the service's deadlines and trust.
        m_chat.IRC().UseTls = m_session.IRCTLS;
        m_chat.IRC().Net = m_deps.pages.Net();
        m_chat.StartChat(m_session.IRCServer, m_session.IRCPort, m_session.IRCPassword, m_session.UserName,
                         m_session.UserId);
    };
    steps.DownloadLogos = [this](const StartupLogoProgress& progress) {
        // The site logos and the attention picture are saved under appFolder, each download
        // bounded by the service's picture limit. The step always reports true.
        DownloadLogos(m_directory.Sites, m_deps.pages.AttentionPictureUrl(), m_deps.appFolder, progress,
                      m_deps.pages.Limits(ServicePages::PictureBytes));
        return true;
    };
    steps.FinishStartup = [this] { FinishStartup(); };
    steps.CloseSession = [this](bool terminate) { CloseSession(terminate); };
    return steps;
}

void Tfrm_Main::RunStartupWindow()
{
    // The start-up window works on this window's session and client version, so the log-in it
    // makes is the one the rest of the run uses.
    Tfrm_Splash splash(StartupStepsForRun(), m_deps.dialogs, m_session, m_clientVersion, m_deps.executablePath, this);
    // The new-user dialog gets the account services, and a way to end the run if the user gives
    // up.
    splash.UseNewUserDialog(Accounts(), [this](bool terminate) { CloseSession(terminate); });
    // The main window's controls wait until the user sees the start-up window.
    splash.SetBeforeSequence([this] { BuildWindow(); });
    // Modal: this call returns only when the start-up window's run ends.
    splash.exec();
    // The update engine is handing over to the updater: this run ends here.
    if (splash.Outcome() == StartupOutcome::Updating && m_tag != ShutdownMarker)
        CloseSession(true);
}

void Tfrm_Main::FinishStartup()
{
    // After a fatal start-up error the run is ending: no tree, no poll.
    if (m_tag == ShutdownMarker)
        return;
    // The tree's pictures are drawn now, or when the window is first shown (showEvent), not before
    // the start-up window has painted: it needs none of them.
    if (IconBank.Count() == 0)
        RenderIconBank();
    m_tree.RebuildTree(true);
    // Polling starts only after start-up has finished.
    m_alerts.Timer().start();
}

void Tfrm_Main::PasswordChangeClick()
{
    // Each account dialog is modal and lives only for this call, with services built fresh from
    // the current session.
    Tfrm_Password dialog(Accounts(), this);
    dialog.exec();
}

void Tfrm_Main::UserChangeClick()
{
    TchgUserForm dialog(Accounts(), this);
    dialog.exec();
}

void Tfrm_Main::ReferaFriendClick()
{
    Tfrm_Refer dialog(Accounts(), this);
    dialog.SetEmail("");
    dialog.exec();
}

void Tfrm_Main::sb_OptionClick()
{
    // The box's text is turned into code page 1252. SubmitEmailBox decides whether the refer
    // dialog opens, and with what address.
    SubmitEmailBox(QStringToCp1252(m_controls.edt_Email->text()), m_deps.dialogs, [this](const std::string& email) {
        Tfrm_Refer dialog(Accounts(), this);
        dialog.SetEmail(email);
        dialog.exec();
    });
}

std::optional<ChatSession::ChatLogin> Tfrm_Main::RenewChatLogin()
{
    // The log-in this run began with, as the start-up sent it; a fresh answer carries a fresh
    // chat token (and the chat server the service hands this account now).
    const std::optional<LoginAnswer> login = ReadLoginAnswer(
        m_deps.pages.Login(m_session.UserName, m_session.UserPassword, m_clientVersion, GetMacAddress()));
    // Gives up when there is no readable answer, when the log-in is refused, or when the answer is
    // for a different user id than this run's. In each case the chat gets no new log-in.
    if (!login || login->Refused() || login->Id != m_session.UserId)
        return std::nullopt;
    // The session keeps the new chat details, so later reconnects use them too.
    m_session.IRCServer = login->IRCServer;
    m_session.IRCPort = login->IRCPort;
    m_session.IRCPassword = login->IRCPassword;
    m_session.IRCTLS = login->IRCTLS;
    m_chat.IRC().UseTls = login->IRCTLS;
    return ChatSession::ChatLogin{login->IRCServer, login->IRCPort, login->IRCPassword};
}

// The window is hidden and the tray disabled first, so the user can start nothing more. Failures
// in this step and in the clearing below are swallowed, so the steps after them still run.
void Tfrm_Main::CloseSession(bool terminate)
{
    try {
        hide();
        m_trayIcon->SetEnabled(false);
    } catch (...) {
    }
    m_alerts.Timer().stop();
    // From here on, closeEvent accepts a close, ShowMainForm does nothing, and the chat and alert
    // callbacks see that shutdown has begun.
    m_tag = ShutdownMarker;
    m_chat.QuitAtExit();
    try {
        m_buddies.Clear();
        m_alerts.Clear();
    } catch (...) {
    }
    // WMQueryEndSession passes false because it closes and terminates by itself.
    if (terminate)
        m_deps.terminate();
}

void Tfrm_Main::ConfirmExit()
{
    if (m_deps.dialogs.Confirm("Do you really want to exit?"))
        CloseSession(true);
}

void Tfrm_Main::WMQueryEndSession()
{
    // Sets the shutdown marker first, so the close() below is accepted rather than turned into a
    // hide.
    CloseSession(false);
    close();
    m_deps.terminate();
}

bool Tfrm_Main::MinimizeToTray() const
{
    return m_trayIcon->MinimizeToTray;
}

void Tfrm_Main::ShowMainForm()
{
    if (m_tag == ShutdownMarker)
        return;
    // showNormal also restores a minimised window, not only a hidden one.
    showNormal();
    raise();
    activateWindow();
}

void Tfrm_Main::HideMainForm()
{
    hide();
}

void Tfrm_Main::TrayIconDblClick()
{
    // A window that is visible and not minimised is hidden. Otherwise (hidden or minimised) it is
    // shown.
    if (isVisible() && !isMinimized())
        HideMainForm();
    else
        ShowMainForm();
}

TmShortcut Tfrm_Main::StartupShortcut() const
{
    TmShortcut shortcut(m_deps.dialogs, m_deps.shortcutFolders);
    shortcut.FullExePath = m_deps.executablePath;
    // The shortcut's folder is the executable's own directory. The same settings serve both the
    // existence check and the create or delete.
    shortcut.ShortcutFolder = QFileInfo(QString::fromStdString(m_deps.executablePath)).absolutePath().toStdString();
    shortcut.ShortcutCaption = "Daubmate";
    shortcut.SetDestination(TShortcutDest::sdStartUpMenu);
    return shortcut;
}

void Tfrm_Main::StartwithWindowsClick()
{
    TmShortcut shortcut = StartupShortcut();
    // The tick was reset to its state before the click. Ticked means the entry exists, so it is
    // deleted; unticked means it is created.
    const bool done = m_startWithWindows->isChecked() ? shortcut.DeleteShortcut() : shortcut.CreateShortcut();
    if (!done) {
        // On failure the tick stays as it was and the error is shown.
        m_deps.dialogs.Error(shortcut.LastError());
        return;
    }
    m_startWithWindows->setChecked(!m_startWithWindows->isChecked());
}

void Tfrm_Main::About1Click()
{
    AboutFacts facts;
    facts.clientVersion = m_clientVersion;
    facts.copyright = ReadVersionInfo(m_deps.executablePath).LegalCopyright;
    // The popup's form: short date and long time, seconds included.
    facts.startupTime = PopupTimeText(ToDateTime(m_startupTime));
    facts.updateCounter = m_alerts.UpdateCounter();
    facts.intervalMs = m_alerts.Timer().interval();
    // The chat counts as connected only when its status text is exactly "Connected".
    facts.chatConnected = m_chat.ChatServerStatus() == "Connected";
    m_deps.dialogs.Information(AboutText(facts));
}

void Tfrm_Main::DaubmateHelpClick()
{
    // The help page's address is encoded before the desktop opens it.
    m_deps.opener.Open(EncodeQueryString(m_deps.pages.HelpPageUrl()));
}

void Tfrm_Main::closeEvent(QCloseEvent* event)
{
    if (m_tag == ShutdownMarker) {
        event->accept();
        return;
    }
    // Before shutdown a close never ends the run; it only hides or minimises the window.
    event->ignore();
    if (!m_trayIcon->Available()) {
        // Hidden, it could not be found again.
        MinimizeToTaskbar();
    } else if (m_stealth->isChecked()) {
        HideMainForm();
    } else {
        // With stealth off, MinimizeToTray is turned off so that changeEvent does not then hide
        // the minimised window from the taskbar.
        m_trayIcon->MinimizeToTray = false;
        MinimizeToTaskbar();
    }
}

void Tfrm_Main::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimise to tray: a minimised window leaves the taskbar while the option is on (and there is
    // a tray to go to).
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_trayIcon->MinimizeToTray &&
        m_trayIcon->Available())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}
