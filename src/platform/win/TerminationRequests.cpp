#include "platform/TerminationRequests.h"

#include "platform/BlockingWait.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <windows.h>

namespace {
QPointer<TerminationRequests> g_requests;
std::atomic<bool> g_consoleHandled{false};

// Runs on a thread of the system's own; the process ends when it returns, so it waits (within
// the system's grace time) until the GUI thread has handled the request.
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

// The end of the Windows session: the system asks every top-level window with
// WM_QUERYENDSESSION, and may end the process soon after the answer. The request is handled
// before the answer goes back, once per run; the session may end.
class SessionEndFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_QUERYENDSESSION && !(msg->message == WM_ENDSESSION && msg->wParam))
            return false;
        if (!m_handled && g_requests) {
            m_handled = true;
            BlockingWait::RequestEnd();
            emit g_requests->Requested();
        }
        *result = TRUE;
        return true;
    }

private:
    bool m_handled = false;
};
} // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent)
{
    g_requests = this;
    if (!g_consoleHandled.exchange(true)) {
        ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
        static SessionEndFilter filter;
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->installNativeEventFilter(&filter);
    }
}

TerminationRequests::~TerminationRequests()
{
    g_requests = nullptr;
}
