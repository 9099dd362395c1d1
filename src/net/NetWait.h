#pragma once
#include "platform/Sockets.h"

#include <chrono>

using NetClock = std::chrono::steady_clock;

// Waits until the socket is ready for event or deadline passes. On the GUI thread it
// sleeps in slices and keeps the windows painted in between (BlockingWait); elsewhere it sleeps
// in one go. NetClock::time_point::max() waits without end.
enum class NetWaitResult
{
    Ready,
    TimedOut,
    Ended, // the process is ending (GUI thread only)
    Failed
};
NetWaitResult WaitForSocket(SocketHandle socket, SocketEvent event, NetClock::time_point deadline);

// min(now + span, limit).
NetClock::time_point DeadlineIn(std::chrono::milliseconds span,
                                NetClock::time_point limit = NetClock::time_point::max());
