#include "app/ClientCommandLine.h"
#include "app/NetworkSettings.h"
#include "app/SessionEndWatcher.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "app/Tfrm_Main.h"
#include "platform/BlockingWait.h"
#include "platform/DesktopOpener.h"
#include "platform/ProgramInfo.h"
#include "platform/QtDialogs.h"
#include "platform/QtPlatformChoice.h"
#include "service/ServicePages.h"
#include "sites/BrowserProgramOpener.h"
#include "sites/DesktopBrowserOpener.h"

#include <BuildConfig.h>
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[])
{
    // Answered before Qt starts: they need no display.
    if (const auto answer =
            StandardOptionAnswer(std::vector<std::string>(argv + 1, argv + argc), "daubmate", ClientHelpText())) {
        std::cout << *answer;
        return 0;
    }
    const QtPlatformChoice platform = ChooseQtPlatform([](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
    if (!platform.platform.empty())
        qputenv("QT_QPA_PLATFORM", platform.platform.c_str());
    if (!platform.notice.empty())
        std::cerr << platform.notice << std::endl;

    // Taken before QApplication removes them: the browser window program gets them too.
    const std::vector<std::string> displayArguments =
        QtDisplayArguments(std::vector<std::string>(argv + 1, argv + argc));
    QApplication app(argc, argv);
    // QApplication has taken its own options out of argv; the rest means nothing to the client.
    const std::string ignored = IgnoredArgumentsNote(std::vector<std::string>(argv + 1, argv + argc));
    if (!ignored.empty())
        std::cerr << ignored << std::endl;
    QApplication::setApplicationName(QStringLiteral("Daubmate"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    // The client lives in the tray: a hidden main window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Logos are downloaded at every start; they live in the user's data folder, which the
    // program's own folder (often read-only) cannot be.
    const QString appFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(appFolder);

    // While a service call waits, only painting goes on (see BlockingWait): no timer, no user
    // input; the socket notifiers that start work (a later instance, the session's end) hold it
    // back until the call is over.
    BlockingWait::SetPump(BlockingWait::PaintWindows);

    QtDialogs dialogs;
    QtDesktopOpener opener;
    std::unique_ptr<BrowserWindowOpener> browser;
    if (BuildConfig::BrowserProgramBuilt)
        browser = std::make_unique<BrowserProgramOpener>(BrowserProgramOpener::ProgramPath(), displayArguments);
    else
        browser = std::make_unique<DesktopBrowserOpener>(opener);
    SettingsStore settings = SettingsStore::ForCurrentUser();
    const ServicePages pages = ServicePages::ForHost(ReadServiceHost(settings), ReadNetSettings(settings));
    SingleInstance instance;
    // A request to end made before the event loop runs (a second instance, a fatal start-up
    // error) must not be lost: exec() is then never entered.
    bool terminated = false;
    auto terminate = [&terminated] {
        terminated = true;
        // exit, not quit: quit first asks every window to close, and the start-up window refuses,
        // so an end asked for during start-up (SIGTERM under a message box) would be lost.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };
    Tfrm_Main mainWindow({dialogs,
                          instance,
                          OwnExecutablePath(),
                          terminate,
                          opener,
                          *browser,
                          settings,
                          pages,
                          ShortcutFolders::ForCurrentUser(),
                          appFolder.toStdString(),
                          {}});
    SessionEndWatcher sessionEnd;
    QObject::connect(&sessionEnd, &SessionEndWatcher::SessionEnding, &mainWindow, &Tfrm_Main::WMQueryEndSession);

    mainWindow.FormCreate();
    if (terminated)
        return 0;
    return app.exec();
}
