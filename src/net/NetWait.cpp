/*
 * Bounded waits for socket readiness, and deadlines built from spans. WaitForSocket recomputes the
 * time left on each pass; on the GUI thread it waits in slices of at most BlockingWait::SliceMs,
 * pumping events between slices and stopping when an end is requested, while other threads wait
 * once for the full remaining time.
 */
#include "net/NetWait.h"

#include "platform/BlockingWait.h"

#include <algorithm>

NetWaitResult WaitForSocket(SocketHandle socket, SocketEvent event, NetClock::time_point deadline)
{
    const BlockingWait::Scope scope;
    const bool gui = BlockingWait::OnGuiThread();
    for (;;) {
        if (gui && BlockingWait::EndRequested())
            return NetWaitResult::Ended;
        int timeout = -1;
        if (deadline != NetClock::time_point::max()) {
            // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on a zero timeout.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - NetClock::now()).count();
            if (left <= 0)
                return NetWaitResult::TimedOut;
            // Capped at one day to fit an int: a deadline 30 days away waits one day, then the
            // loop recomputes.
            timeout = static_cast<int>(std::min<long long>(left, 24LL * 3600 * 1000));
        }
        if (gui)
            timeout = timeout < 0 ? BlockingWait::SliceMs : std::min(timeout, BlockingWait::SliceMs);
        const SocketWaited waited = WaitForSocketEvent(socket, event, timeout);
        if (waited == SocketWaited::Ready)
            return NetWaitResult::Ready;
        if (waited == SocketWaited::Failed)
            return NetWaitResult::Failed;
        // A slice ended with no event; if pumping reports that the application is ending, the wait
        // stops.
        if (gui && !BlockingWait::Pump())
            return NetWaitResult::Ended;
    }
}

NetClock::time_point DeadlineIn(std::chrono::milliseconds span, NetClock::time_point limit)
{
    const NetClock::time_point now = NetClock::now();
    // Comparing in milliseconds means now + span never overflows when limit is max(): any finite
    // span is then below limit - now, so the result is now + span.
    if (span >= std::chrono::duration_cast<std::chrono::milliseconds>(limit - now))
        return limit;
    return now + span;
}
