#include "app/NetworkSettings.h"
#include "app/SessionEndWatcher.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "app/Tfrm_Main.h"
#include "platform/BlockingWait.h"
#include "platform/DesktopOpener.h"
#include "platform/QtDialogs.h"
#include "service/ServicePages.h"
#include "sites/BrowserModuleOpener.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

int main(int argc, char* argv[])
{
    // The browser window's engine shares GL contexts; this must be said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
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
    BrowserModuleOpener browser;
    SettingsStore settings = SettingsStore::ForCurrentUser();
    const ServicePages pages = ServicePages::ForHost(ReadServiceHost(settings), ReadNetSettings(settings));
    SingleInstance instance;
    // A request to end made before the event loop runs (a second instance, a fatal start-up
    // error) must not be lost: exec() is then never entered.
    bool terminated = false;
    auto terminate = [&terminated] {
        terminated = true;
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    Tfrm_Main mainWindow({dialogs,
                          instance,
                          OwnExecutablePath(),
                          terminate,
                          opener,
                          browser,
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
