#include "app/SessionEndWatcher.h"

#include "platform/BlockingWait.h"
#include "platform/TerminationRequests.h"

#include <QGuiApplication>
#include <QSessionManager>

SessionEndWatcher::SessionEndWatcher(QObject* parent) : QObject(parent)
{
    // Either way a waiting service call gives up first; the session then closes once the call
    // has returned, never from inside it.
    const auto ending = [this] {
        BlockingWait::RequestEnd();
        BlockingWait::RunWhenIdle(this, [this] { emit SessionEnding(); });
    };
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [ending](QSessionManager&) { ending(); });
    connect(new TerminationRequests(this), &TerminationRequests::Requested, this, ending);
}

SessionEndWatcher::~SessionEndWatcher() = default;
