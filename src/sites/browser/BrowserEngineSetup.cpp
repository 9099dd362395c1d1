#include "sites/browser/BrowserEngineSetup.h"

#include <QCoreApplication>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

void PrepareBrowserEngine()
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
