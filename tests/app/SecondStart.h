#pragma once
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <chrono>
#include <future>

// A second start of the client, which in life is another program: here another thread, so that
// this one keeps taking events as the first instance does (a Windows pipe's writer waits until
// its reader has taken what it wrote).
inline bool SecondStartFindsTheFirst(SingleInstance& second)
{
    std::future<bool> found = std::async(std::launch::async, [&second] { return second.CheckSingleInstance(); });
    while (found.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return found.get();
}
