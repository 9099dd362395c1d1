#include "BuildConfig.h"
#include "app/SessionEndWatcher.h"
#include "app/SingleInstance.h"
#include "app/Tfrm_Main.h"
#include "platform/DesktopOpener.h"
#include "platform/QtDialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The browser window's engine shares GL contexts; this must be said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Daubmate"));
    QApplication::setApplicationDisplayName(QStringLiteral("Daubmate"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    // The client lives in the tray: a hidden main window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    QtDialogs dialogs;
    QtDesktopOpener opener;
    SingleInstance instance;
    Tfrm_Main mainWindow({dialogs, instance, OwnExecutablePath(),
                          [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); },
                          opener, ShortcutFolders::ForCurrentUser(), BuildConfig::ServiceHost});
    SessionEndWatcher sessionEnd;
    QObject::connect(&sessionEnd, &SessionEndWatcher::SessionEnding, &mainWindow, &Tfrm_Main::WMQueryEndSession);

    mainWindow.FormCreate();
    return app.exec();
}
