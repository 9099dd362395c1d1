#include "app/SessionEndWatcher.h"

#include "platform/BlockingWait.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void OnTerminateSignal(int)
{
    // Seen at once by a service call that waits; the pipe wakes the event loop.
    BlockingWait::RequestEnd();
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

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

    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [ending] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        ending();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

SessionEndWatcher::~SessionEndWatcher()
{
    ::signal(SIGTERM, SIG_DFL);
}
