/*
 * Turns SIGTERM into the Qt signal Requested. The handler writes one byte to a socket pair, and a
 * notifier on the read end emits Requested from the event loop. The pair is created once and kept
 * for the life of the process.
 */
#include "platform/TerminationRequests.h"

#include "platform/BlockingWait.h"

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

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent)
{
    // An existing pair is reused, so a later instance adds its own notifier on the same read end.
    // If the pair cannot be made, SIGTERM keeps its default action.
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        // Drains one byte per activation, so several signals leave several bytes and produce
        // several emits.
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        emit Requested();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationRequests::~TerminationRequests()
{
    ::signal(SIGTERM, SIG_DFL);
}
