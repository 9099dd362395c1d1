#include "platform/GuiDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

// Runs the work at once when there is no application or when called on its thread, and otherwise
// waits.
void RunOnGuiThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // Capturing work by reference holds, because the blocking connection keeps this frame alive
    // until the lambda has run.
    QMetaObject::invokeMethod(
        app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}
