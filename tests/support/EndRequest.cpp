#include "support/EndRequest.h"

#ifdef _WIN32
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <windows.h>

void AskThisProcessToEnd()
{
    // Offscreen windows have no window handle for the system to send the message to; it is given
    // to the filters the way the event dispatcher gives every message it takes.
    MSG message{};
    message.message = WM_QUERYENDSESSION;
    qintptr result = 0;
    QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())
        ->filterNativeEvent("windows_generic_MSG", &message, &result);
}
#else
#include <csignal>
#include <unistd.h>

void AskThisProcessToEnd()
{
    ::kill(::getpid(), SIGTERM);
}
#endif
