#include "app/Tfrm_Main.h"

#include "app/AboutText.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "platform/Codec1252.h"
#include "platform/DesktopOpener.h"
#include "platform/Dialogs.h"
#include "pictures/Pictures.h"
#include "service/QueryEncoding.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int ClientWidth = 265;
constexpr int ClientHeight = 415;
constexpr int TimerInterval = 60000;
} // namespace

Tfrm_Main::Tfrm_Main(MainWindowDeps deps, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::WindowSystemMenuHint),
      m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("frm_Main"));
    setWindowTitle(QStringLiteral("Daubmate"));
    setStatusTip(QStringLiteral("Ready"));
    setWindowIcon(Pictures::AppIcon());
    m_generalTimer.setObjectName(QStringLiteral("GeneralTimer"));
    m_generalTimer.setInterval(TimerInterval);
    connect(&m_generalTimer, &QTimer::timeout, this, &Tfrm_Main::GeneralTimerTimer);
    BuildMenus();
    BuildControls();
    BuildTrayIcon();
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(&m_deps.instance, &SingleInstance::ActivationRequested, this, &Tfrm_Main::ShowMainForm);
}

Tfrm_Main::~Tfrm_Main() = default;

void Tfrm_Main::BuildMenus()
{
    auto add = [this](QMenu* menu, const char* caption, const char* name) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, "Alert &History", "AlertHistory");
    add(file, "&Password Change", "PasswordChange");
    add(file, "Refer a &Friend", "ReferaFriend");
    add(file, "U&ser Change", "UserChange");
    file->addSeparator();
    add(file, "&Reconnect", "Reconnect");
    add(file, "&Update", "Update");
    file->addSeparator();
    connect(add(file, "E&xit", "ExitApp"), &QAction::triggered, this, &Tfrm_Main::ExitAppClick);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    QMenu* contacts = options->addMenu(QStringLiteral("&Contacts"));
    m_contactsAlert = add(contacts, "&Alert", "ContactsAlert");
    m_contactsAlert->setCheckable(true);
    m_contactsAlert->setChecked(true);
    add(contacts, "&Add...", "ContactsAdd");
    add(contacts, "&Delete", "ContactsDelete");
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

    header_img = new QLabel(client);
    header_img->setObjectName(QStringLiteral("header_img"));
    header_img->setGeometry(0, 1, 265, 33);
    header_img->setScaledContents(true);
    header_img->setPixmap(Pictures::Picture(QStringLiteral("banner"), header_img->size(), devicePixelRatioF()));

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
        button->setCheckable(checkable);
        button->setAutoRaise(true);
        button->setFixedSize(43, 109);
        button->setIconSize(QSize(36, 103));
        button->setIcon(Pictures::Picture(QString::fromLatin1(picture), button->iconSize(), devicePixelRatioF()));
        tools->addWidget(button);
        return button;
    };
    tb_Sites = tool("tb_Sites", "Bingo Sites", true, "toolbar_sites");
    tb_Contact = tool("tb_Contact", "Contacts", true, "toolbar_contacts");
    tb_Add = tool("tb_Add", "Add a Buddy", false, "toolbar_add");
    tools->addStretch();

    TreeView = new QTreeWidget(client);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setGeometry(48, 40, 217, 321);
    TreeView->setHeaderHidden(true);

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

    sb_Option = new QToolButton(client);
    sb_Option->setObjectName(QStringLiteral("sb_Option"));
    sb_Option->setText(QStringLiteral("Submit"));
    sb_Option->setAutoRaise(true);
    sb_Option->setGeometry(208, 376, 49, 30);
}

void Tfrm_Main::BuildTrayIcon()
{
    m_trayIcon = new ::TrayIcon(Pictures::AppIcon(), this);
    m_trayIcon->SetHint("Daubmate");
    TrayPopup = new QMenu(this);
    TrayPopup->setObjectName(QStringLiteral("TrayPopup"));
    auto item = [this](const char* caption, const char* name) {
        QAction* action = TrayPopup->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    item("Alert &History", "AlertHistoryPopUp");
    connect(item("&Show/Hide", "Show1"), &QAction::triggered, this, &Tfrm_Main::TrayIconDblClick);
    item("&Update", "Update2");
    TrayPopup->addSeparator()->setObjectName(QStringLiteral("N1"));
    connect(item("E&xit", "Exit2"), &QAction::triggered, this, &Tfrm_Main::Exit2Click);
    m_trayIcon->SetPopupMenu(TrayPopup);
    connect(m_trayIcon, &::TrayIcon::DoubleClicked, this, &Tfrm_Main::TrayIconDblClick);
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

    // The start-up window and the sites view join here as they are built.
    m_tag = 0;
    m_startWithWindows->setChecked(StartupShortcut().ShortcutExists());
}

void Tfrm_Main::FinishStartup()
{
    m_generalTimer.start();
}

void Tfrm_Main::GeneralTimerTimer()
{
    // The one-minute poll is wired here by the alerts subsystem.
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
    facts.startupTime = QStringToCp1252(QLocale::system().toString(m_startupTime, QLocale::ShortFormat));
    facts.updateCounter = UpdateCounter();
    facts.intervalMs = m_generalTimer.interval();
    facts.chatConnected = ChatConnected();
    m_deps.dialogs.Information(AboutText(facts));
}

void Tfrm_Main::DaubmateHelpClick()
{
    m_deps.opener.Open(EncodeQueryString("http://" + m_deps.serviceHost + "/help"));
}

void Tfrm_Main::closeEvent(QCloseEvent* event)
{
    if (m_tag == ShutdownMarker) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_stealth->isChecked()) {
        HideMainForm();
    } else {
        m_trayIcon->MinimizeToTray = false;
        showMinimized();
    }
}

void Tfrm_Main::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimise to tray: a minimised window leaves the taskbar while the option is on.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_trayIcon->MinimizeToTray)
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}
