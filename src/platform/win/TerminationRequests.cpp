#include "platform/TerminationRequests.h"

#include "platform/BlockingWait.h"

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <windows.h>

namespace {
QPointer<TerminationRequests> g_requests;
std::atomic<bool> g_handled{false};

// Runs on a thread of the system's own; the process ends when it returns, so it waits (within
// the system's grace time) until the GUI thread has closed the session.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT &&
        event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    BlockingWait::RequestEnd();
    if (g_requests)
        QMetaObject::invokeMethod(g_requests.data(), "Requested", Qt::BlockingQueuedConnection);
    return TRUE;
}
} // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent)
{
    g_requests = this;
    if (!g_handled.exchange(true))
        ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TerminationRequests::~TerminationRequests()
{
    g_requests = nullptr;
}
