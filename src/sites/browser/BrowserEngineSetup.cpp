/*
 * Turns the engine sandbox off for a superuser unless the variable is already set, and asks for
 * shared OpenGL contexts.
 */
#include "sites/browser/BrowserEngineSetup.h"

#include "platform/Processes.h"

#include <QCoreApplication>

void PrepareBrowserEngine()
{
    if (RunningAsSuperuser() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
