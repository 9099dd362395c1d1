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
#include "app/StartupSteps.h"
#include "app/Tfrm_Splash.h"
#include "app/TrayIcon.h"
#include "contacts/ContactKey.h"
#include "contacts/Tfrm_AddContact.h"
#include "markup/MarkupNodeMenu.h"
#include "markup/TMarkupPopup.h"
#include "markup/TMarkupTreeView.h"
#include "pictures/PictureLabel.h"
#include "pictures/Pictures.h"
#include "platform/BlockingWait.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

namespace {
constexpr int ClientWidth = 265;
constexpr int ClientHeight = 415;
constexpr int TimerInterval = 60000;
} // namespace

Tfrm_Main::Tfrm_Main(MainWindowDeps deps, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::WindowSystemMenuHint),
      m_deps(std::move(deps)), m_settingsValues(m_deps.settings), m_directory(m_settingsValues),
      IconBank(Pictures::IconBankExtent, Pictures::IconBankExtent),
      m_trayIcon(new ::TrayIcon(Pictures::AppIcon(), this)),
      TreeView(new TMarkupTreeView(nullptr, QString::fromStdString(m_deps.appFolder))), m_treeTarget(*TreeView),
      m_tree(m_directory.Sites, m_contactList, m_treeTarget),
      m_actions({m_directory, m_tree, m_contactList, m_deps.pages, m_deps.opener, m_deps.browser, m_deps.dialogs}),
      m_chat({[this] { return m_tag == ShutdownMarker; }, [this] { return !m_tree.SitesViewShown(); },
              [this] { m_tree.RebuildTree(true); },
              [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); },
              [this] { m_presence.Refresh(); }, [this] { return RenewChatLogin(); },
              [this](const std::string& nick) { m_messaging.IRCUndelivered(nick); }}),
      m_presence(m_chat.IRC().Users, m_contactList,
                 [this] {
                     if (!m_tree.SitesViewShown())
                         m_tree.RebuildTree(true);
                 }),
      m_contactBook(m_settingsValues, m_contactList, m_deps.dialogs),
      m_messaging({m_contactList, m_chat.IRC(), m_deps.dialogs, m_deps.opener, m_deps.appFolder}),
      m_trayAnimation(*m_trayIcon, Pictures::AppIcon(), [this] { QApplication::alert(this); }),
      m_popupQueue(m_trayAnimation), m_poller({m_directory, m_deps.pages, m_session, m_popupQueue, {}}),
      HTMLPopup(new TMarkupPopup(this, QString::fromStdString(m_deps.appFolder))), m_popupView(*HTMLPopup),
      m_alertPopup({m_popupQueue,
                    m_popupView,
                    m_deps.pages,
                    m_deps.opener,
                    m_deps.browser,
                    m_deps.dialogs,
                    m_deps.appFolder,
                    {},
                    {}})
{
    setObjectName(QStringLiteral("frm_Main"));
    if (m_deps.trayAvailable)
        m_trayIcon->TrayAvailable = m_deps.trayAvailable;
    setWindowTitle(QStringLiteral("Daubmate"));
    setStatusTip(QStringLiteral("Ready"));
    setWindowIcon(Pictures::AppIcon());
    m_generalTimer.setObjectName(QStringLiteral("GeneralTimer"));
    m_generalTimer.setInterval(TimerInterval);
    connect(&m_generalTimer, &QTimer::timeout, this, &Tfrm_Main::GeneralTimerTimer);
    BuildMenus();
    BuildControls();
    BuildTrayIcon();
    BuildTreeMenu();
    WireTree();
    WireChat();
    WireContacts();
    MarkupPopupView::ApplyDesignSettings(*HTMLPopup);
    HTMLPopup->OnAnchorClick = [this](TMarkupPopup&, const std::string& anchor) {
        m_alertPopup.HTMLPopupAnchorClick(anchor);
    };
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(&m_deps.instance, &SingleInstance::ActivationRequested, this, &Tfrm_Main::ActivationRequested);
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
    BuddyAlert->setChecked(true);
    // Qt flips the mark before the handler; the contact book decides and stores it.
    connect(BuddyAlert, &QAction::triggered, this,
            [this](bool checked) { BuddyAlert->setChecked(m_contactBook.BuddyAlertClick(!checked)); });
    connect(add(contacts, "&Add...", "ContactsAdd"), &QAction::triggered, this,
            [this] { m_contactBook.AddContact(""); });
    connect(add(contacts, "&Delete", "ContactsDelete"), &QAction::triggered, this,
            [this] { m_contactBook.DeleteContact(SelectedNodeText()); });
    m_startWithWindows = add(options, "Start with &Windows", "StartwithWindows");
    m_startWithWindows->setCheckable(true);
    // The mark flips only after the entry was written or removed.
    connect(m_startWithWindows, &QAction::triggered, this, [this] {
        m_startWithWindows->setChecked(!m_startWithWindows->isChecked());
        StartwithWindowsClick();
    });
    m_stealth = add(options, "&Stealth (tray icon)", "Stealthoffice1");
    m_stealth->setCheckable(true);
    m_stealth->setChecked(true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(add(help, "&About", "About1"), &QAction::triggered, this, &Tfrm_Main::About1Click);
    connect(add(help, "&Daubmate Help", "DaubmateHelp"), &QAction::triggered, this, &Tfrm_Main::DaubmateHelpClick);
}

void Tfrm_Main::BuildControls()
{
    auto* client = new QWidget(this);
    setCentralWidget(client);

    header_img = new PictureLabel(QStringLiteral("banner"), client);
    header_img->setObjectName(QStringLiteral("header_img"));
    header_img->setGeometry(0, 1, 265, 33);

    ToolBar1 = new QWidget(client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, 39, 43, 338);
    ToolBar1->setAutoFillBackground(true);
    QPalette palette = ToolBar1->palette();
    palette.setColor(QPalette::Window, QColor(239, 198, 82));
    ToolBar1->setPalette(palette);
    auto* tools = new QVBoxLayout(ToolBar1);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);
    auto tool = [&](const char* name, const char* hint, bool checkable, const char* picture) {
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(hint));
        // The buttons show pictures only: screen readers read the hint.
        button->setAccessibleName(QString::fromLatin1(hint));
        button->setCheckable(checkable);
        button->setAutoRaise(true);
        button->setFixedSize(43, 109);
        button->setIconSize(QSize(36, 103));
        button->setIcon(Pictures::Icon(QString::fromLatin1(picture)));
        tools->addWidget(button);
        return button;
    };
    tb_Sites = tool("tb_Sites", "Bingo Sites", true, "toolbar_sites");
    tb_Contact = tool("tb_Contact", "Contacts", true, "toolbar_contacts");
    tb_Add = tool("tb_Add", "Add a Buddy", false, "toolbar_add");
    tools->addStretch();

    TreeView->setParent(client);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setGeometry(48, 40, 217, 321);
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->SetItemHeight(16);
    TreeView->HTMLImages = &IconBank;
    TreeView->ImageText = TreeImageText;
    connect(tb_Sites, &QToolButton::clicked, this, &Tfrm_Main::tb_SitesClick);
    connect(tb_Contact, &QToolButton::clicked, this, &Tfrm_Main::tb_ContactClick);

    Label1 = new QLabel(QStringLiteral("Enter the email address below"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(46, 368);
    Label1->adjustSize();

    edt_Email = new QLineEdit(QStringLiteral("Refer a friend (email)"), client);
    edt_Email->setObjectName(QStringLiteral("edt_Email"));
    edt_Email->setGeometry(46, 384, 155, 22);
    QFont emailFont(QStringLiteral("Tahoma"));
    emailFont.setPixelSize(12);
    edt_Email->setFont(emailFont);
    Label1->setBuddy(edt_Email);

    sb_Option = new QToolButton(client);
    sb_Option->setObjectName(QStringLiteral("sb_Option"));
    sb_Option->setText(QStringLiteral("Submit"));
    sb_Option->setAutoRaise(true);
    sb_Option->setGeometry(208, 376, 49, 30);
    connect(sb_Option, &QToolButton::clicked, this, &Tfrm_Main::sb_OptionClick);
    connect(edt_Email, &QLineEdit::returnPressed, this, &Tfrm_Main::sb_OptionClick);
}

void Tfrm_Main::BuildTreeMenu()
{
    TreeViewPopup = new QMenu(this);
    TreeViewPopup->setObjectName(QStringLiteral("TreeViewPopup"));
    auto item = [this](const char* caption, const char* name) {
        QAction* action = TreeViewPopup->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    connect(item("&Add Contact", "AddBuddy"), &QAction::triggered, this, [this] { m_contactBook.AddContact(""); });
    connect(item("&Delete Contact", "DeleteBuddy"), &QAction::triggered, this,
            [this] { m_contactBook.DeleteContact(SelectedNodeText()); });
    connect(item("&Send a Message...", "MessageBuddy"), &QAction::triggered, this,
            [this] { m_messaging.OpenConversation(SelectedNodeText()); });
    auto move = [this](bool moved) {
        if (moved)
            TreeView->clearSelection();
    };
    connect(item("Move &Up", "MoveUp"), &QAction::triggered, this,
            [this, move] { move(m_actions.MoveUpClick(SelectedNodeText())); });
    connect(item("Move D&own", "MoveDown"), &QAction::triggered, this,
            [this, move] { move(m_actions.MoveDownClick(SelectedNodeText())); });
    connect(TreeViewPopup, &QMenu::aboutToShow, this, &Tfrm_Main::UpdateTreeMenu);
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
        const auto which = button == Qt::RightButton  ? SiteActions::MouseButton::Right
                           : button == Qt::LeftButton ? SiteActions::MouseButton::Left
                                                      : SiteActions::MouseButton::Middle;
        SiteActions::TreeViewMouseDown(
            which, [&tree, pos] { tree.PressLeftAt(pos); },
            [this, &tree, pos] { TreeViewPopup->popup(tree.viewport()->mapToGlobal(pos)); });
    };
    m_actions.SetSettingsNotStored([this](const std::string& valueName) {
        m_deps.dialogs.Error("Daubmate could not save your settings (" + valueName +
                             ").\rYour change is shown but will be lost when Daubmate closes.");
    });
    m_tree.SetContactPresent(
        [this](const std::string& nick, const std::string& userId) { return IsContactInChannel(nick, userId); });
    TreeView->OnKeyboardMenu = [this](TMarkupTreeView&, QTreeWidgetItem* node, const QPoint& at) {
        ShowTreeKeyboardMenu(node, at);
    };
}

void Tfrm_Main::WireChat()
{
    m_chat.IRC().OnJoin = [this](const TIrcUser& user, const TIrcChannel*) {
        const int contact = m_presence.IRCJoin(user.Nick, user.Address);
        if (contact >= 0)
            ShowBuddyAlert(contact);
    };
    m_chat.IRC().OnPart = [this](const TIrcUser& user, const TIrcChannel*) {
        m_presence.IRCPart(user.Nick, user.Address);
    };
    m_chat.IRC().OnQuit = [this](const TIrcUser& user) { m_presence.IRCPart(user.Nick, user.Address); };
}

void Tfrm_Main::WireContacts()
{
    m_contactBook.SetPickKey([this] { return PickContactKey(m_deps.pages, m_deps.dialogs, this); });
    m_contactBook.SetContactPresent(
        [this](const std::string& nick, const std::string& userId) { return IsContactInChannel(nick, userId); });
    m_contactBook.SetRebuildTree([this] { m_tree.RebuildTree(true); });
    m_messaging.SetAddContact([this](const std::string& key) { return m_contactBook.AddContact(key); });
    m_messaging.SetIrcDisconnected([this] { m_chat.IRCDisconnected(); });
    m_messaging.SetUserName([this] { return m_session.UserName; });
    connect(tb_Add, &QToolButton::clicked, this, [this] { m_contactBook.AddContact(""); });
    TreeView->OnDblClick = [this](TMarkupTreeView&) { m_messaging.MessageSelectedContact(SelectedNodeText()); };
    m_chat.IRC().OnMessage = [this](const TIrcUser& user, const TIrcChannel* channel, const std::string& content) {
        m_messaging.IRCMessage(user.Nick, user.Address, channel != nullptr, content);
    };
}

bool Tfrm_Main::IsContactInChannel(const std::string& nick, const std::string& userId) const
{
    return m_presence.InChannel(nick, userId);
}

std::optional<std::string> Tfrm_Main::SelectedNodeText() const
{
    const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return TMarkupTreeView::NodeText(selected.first());
}

void Tfrm_Main::UpdateTreeMenu()
{
    const TreeMenuState state = m_actions.UpdateTreeMenu(SelectedNodeText());
    // Captions carry a user name: its own "&" must show, not become a mnemonic.
    auto caption = [](const std::string& text) {
        return QLatin1Char('&') + Cp1252ToQString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
    };
    auto set = [this](const char* name, bool visible) {
        QAction* action = TreeViewPopup->findChild<QAction*>(QString::fromLatin1(name));
        action->setVisible(visible);
        return action;
    };
    set("AddBuddy", state.AddBuddyVisible);
    set("DeleteBuddy", state.DeleteBuddyVisible)->setText(caption(state.DeleteBuddyCaption));
    QAction* message = set("MessageBuddy", state.MessageBuddyVisible);
    message->setEnabled(state.MessageBuddyEnabled);
    message->setText(caption(state.MessageBuddyCaption));
    set("MoveUp", state.MoveUpVisible);
    set("MoveDown", state.MoveDownVisible);
}

void Tfrm_Main::SyncToolbar()
{
    tb_Sites->setChecked(m_tree.SitesViewShown());
    tb_Contact->setChecked(!m_tree.SitesViewShown());
    TreeView->setAccessibleName(m_tree.SitesViewShown() ? tb_Sites->toolTip() : tb_Contact->toolTip());
}

void Tfrm_Main::RenderIconBank()
{
    // The tree draws the pictures at the window's device pixel ratio, so they are rendered at it.
    IconBank.Clear();
    for (int i = 0; i < Pictures::IconBankCount; ++i)
        IconBank.Add(Pictures::IconBankImage(i, devicePixelRatioF()));
    TreeView->viewport()->update();
}

void Tfrm_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_screenWatched || !windowHandle())
        return;
    m_screenWatched = true;
    connect(windowHandle(), &QWindow::screenChanged, this, &Tfrm_Main::RenderIconBank);
    RenderIconBank();
}

void Tfrm_Main::ShowTreeKeyboardMenu(QTreeWidgetItem* node, const QPoint& at)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TreeKeyboardMenu"));
    AddNodeActions(*TreeView, node, menu);
    UpdateTreeMenu();
    bool separated = menu.actions().isEmpty();
    for (QAction* action : TreeViewPopup->actions()) {
        if (!action->isVisible())
            continue;
        if (!separated)
            menu.addSeparator();
        separated = true;
        menu.addAction(action);
    }
    if (!menu.actions().isEmpty())
        menu.exec(at);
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
    TrayPopup = new QMenu(this);
    TrayPopup->setObjectName(QStringLiteral("TrayPopup"));
    // The tray's menu, like its clicks, can be used over D-Bus while a service call waits: its
    // commands wait for the call's end.
    auto item = [this](const char* caption, const char* name, void (Tfrm_Main::*handler)()) {
        QAction* action = TrayPopup->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { BlockingWait::RunWhenIdle(this, [this, handler] { (this->*handler)(); }); });
    };
    item("Alert &History", "AlertHistoryPopUp", &Tfrm_Main::AlertHistoryClick);
    item("&Show/Hide", "Show1", &Tfrm_Main::TrayIconDblClick);
    item("&Update", "Update2", &Tfrm_Main::UpdateClick);
    TrayPopup->addSeparator()->setObjectName(QStringLiteral("N1"));
    item("E&xit", "Exit2", &Tfrm_Main::Exit2Click);
    connect(TrayPopup, &QMenu::aboutToShow, this, &Tfrm_Main::UpdateTrayMenu);
    m_trayIcon->SetPopupMenu(TrayPopup);
    connect(m_trayIcon, &::TrayIcon::ShowHideRequested, this, &Tfrm_Main::TrayIconDblClick);
    connect(m_trayIcon, &::TrayIcon::AvailabilityChanged, this, &Tfrm_Main::TrayAvailabilityChanged);
}

void Tfrm_Main::TrayAvailabilityChanged(bool available)
{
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
    if (std::exchange(m_noTrayNoted, true))
        return;
    qInfo().noquote() << NoTrayNote;
}

void Tfrm_Main::UpdateTrayMenu()
{
    for (QAction* action : m_popupLinkActions) {
        TrayPopup->removeAction(action);
        action->deleteLater();
    }
    m_popupLinkActions.clear();
    const TMarkupPopupWindow* popup = HTMLPopup->Window();
    if (!popup || !popup->isVisible())
        return;
    QAction* first = TrayPopup->actions().value(0);
    for (const MarkupLink& link : popup->Reading().Links) {
        auto* action = new QAction(Cp1252ToQString(link.Text).replace(QLatin1Char('&'), QLatin1String("&&")), this);
        action->setObjectName(QStringLiteral("PopupLink"));
        connect(action, &QAction::triggered, this, [this, target = link.Target] {
            BlockingWait::RunWhenIdle(this, [this, target] { m_alertPopup.HTMLPopupAnchorClick(target); });
        });
        TrayPopup->insertAction(first, action);
        m_popupLinkActions.push_back(action);
    }
    if (!m_popupLinkActions.empty())
        m_popupLinkActions.push_back(TrayPopup->insertSeparator(first));
}

void Tfrm_Main::FormCreate()
{
    m_generalTimer.stop();
    m_trayIcon->MinimizeToTray = true;

    m_clientVersion = FormatClientVersion(ReadFileVersion(m_deps.executablePath));
    m_startupTime = QDateTime::currentDateTime();

    if (m_deps.instance.CheckSingleInstance()) {
        m_deps.dialogs.Plain("A version of Daubmate is already running.\rOnly one instance of Daubmate can be "
                             "running at any one time.");
        m_deps.terminate();
        return;
    }
    // Shown only once this process is the running instance, so a second start never
    // flashes an icon of its own.
    m_trayIcon->SetVisible(true);

    if (!SkinObj.Active())
        SkinObj.Activate(*this);

    if (m_deps.runStartup)
        m_deps.runStartup(*this);
    else
        RunStartupWindow();

    // A fatal start-up error has already asked the application to end; nothing more to set up.
    if (m_tag == ShutdownMarker)
        return;
    m_tag = 0;
    m_poller.LastMessageId = -1;
    m_messaging.ResetPromptOpen();
    m_startWithWindows->setChecked(StartupShortcut().ShortcutExists());
    tb_SitesClick();
    m_starting = false;
    // Without a notification area there would be no way to the hidden window: it stays on the
    // taskbar instead.
    if (!m_trayIcon->Available()) {
        NoteNoTray();
        setWindowFlag(Qt::WindowMinimizeButtonHint, true);
        ShowMainForm();
    }
    if (m_activationPending)
        ShowMainForm();
}

AccountServices Tfrm_Main::Accounts()
{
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
        BuddyAlert->setChecked(LoadContacts(m_settingsValues, m_contactList));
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
    Tfrm_Splash splash(StartupStepsForRun(), m_deps.dialogs, m_session, m_clientVersion, m_deps.executablePath, this);
    splash.UseNewUserDialog(Accounts(), [this](bool terminate) { CloseSession(terminate); });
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
    m_generalTimer.start();
}

void Tfrm_Main::GeneralTimerTimer()
{
    m_generalTimer.stop();
    ++m_updateCounter;
    m_poller.Poll();
    m_chat.KeepAlive();
    if (m_tag == ShutdownMarker)
        return;
    m_generalTimer.start();
    m_alertPopup.ShowNextPopup();
}

void Tfrm_Main::UpdateClick()
{
    // Polling at once only makes sense once the client runs (the timer is on from then).
    if (m_generalTimer.isActive())
        GeneralTimerTimer();
}

void Tfrm_Main::ShowBuddyAlert(int contactIndex)
{
    if (!BuddyAlert->isChecked() || contactIndex < 0 || contactIndex >= static_cast<int>(m_contactList.size()) ||
        !m_buddyPace.Allow(contactIndex))
        return;
    m_popupQueue.QueueBuddyAlert(contactIndex, m_contactList[static_cast<size_t>(contactIndex)].UserName,
                                 CurrentDateTime());
    m_alertPopup.ShowNextPopup();
}

void Tfrm_Main::AlertHistoryClick()
{
    m_alertPopup.ShowAlertHistory();
}

void Tfrm_Main::PasswordChangeClick()
{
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
    SubmitEmailBox(QStringToCp1252(edt_Email->text()), m_deps.dialogs, [this](const std::string& email) {
        Tfrm_Refer dialog(Accounts(), this);
        dialog.SetEmail(email);
        dialog.exec();
    });
}

void Tfrm_Main::ReconnectClick()
{
    m_chat.ReconnectClick();
}

std::optional<ChatSession::ChatLogin> Tfrm_Main::RenewChatLogin()
{
    // The log-in this run began with, as the start-up sent it; a fresh answer carries a fresh
    // chat token (and the chat server the service hands this account now).
    const std::optional<LoginAnswer> login = ReadLoginAnswer(
        m_deps.pages.Login(m_session.UserName, m_session.UserPassword, m_clientVersion, GetMacAddress()));
    if (!login || login->Refused() || login->Id != m_session.UserId)
        return std::nullopt;
    m_session.IRCServer = login->IRCServer;
    m_session.IRCPort = login->IRCPort;
    m_session.IRCPassword = login->IRCPassword;
    m_session.IRCTLS = login->IRCTLS;
    m_chat.IRC().UseTls = login->IRCTLS;
    return ChatSession::ChatLogin{login->IRCServer, login->IRCPort, login->IRCPassword};
}

void Tfrm_Main::CloseSession(bool terminate)
{
    try {
        hide();
        m_trayIcon->SetEnabled(false);
    } catch (...) {
    }
    m_generalTimer.stop();
    m_tag = ShutdownMarker;
    m_chat.QuitAtExit();
    try {
        m_messaging.ReleaseWindows();
        HTMLPopup->HidePopup();
        m_popupQueue.Clear();
        m_contactList.clear();
        m_poller.Messages.clear();
    } catch (...) {
    }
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
    if (isVisible() && !isMinimized())
        HideMainForm();
    else
        ShowMainForm();
}

TmShortcut Tfrm_Main::StartupShortcut() const
{
    TmShortcut shortcut(m_deps.dialogs, m_deps.shortcutFolders);
    shortcut.FullExePath = m_deps.executablePath;
    shortcut.ShortcutFolder = QFileInfo(QString::fromStdString(m_deps.executablePath)).absolutePath().toStdString();
    shortcut.ShortcutCaption = "Daubmate";
    shortcut.SetDestination(TShortcutDest::sdStartUpMenu);
    return shortcut;
}

void Tfrm_Main::StartwithWindowsClick()
{
    TmShortcut shortcut = StartupShortcut();
    const bool done = m_startWithWindows->isChecked() ? shortcut.DeleteShortcut() : shortcut.CreateShortcut();
    if (!done) {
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
    facts.updateCounter = m_updateCounter;
    facts.intervalMs = m_generalTimer.interval();
    facts.chatConnected = m_chat.ChatServerStatus() == "Connected";
    m_deps.dialogs.Information(AboutText(facts));
}

void Tfrm_Main::DaubmateHelpClick()
{
    m_deps.opener.Open(EncodeQueryString(m_deps.pages.HelpPageUrl()));
}

void Tfrm_Main::closeEvent(QCloseEvent* event)
{
    if (m_tag == ShutdownMarker) {
        event->accept();
        return;
    }
    event->ignore();
    if (!m_trayIcon->Available()) {
        // Hidden, it could not be found again.
        MinimizeToTaskbar();
    } else if (m_stealth->isChecked()) {
        HideMainForm();
    } else {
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
