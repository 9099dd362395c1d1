#pragma once
#include <QProcess>

// Asks a program the test started to stop (SIGTERM) and kills it when it has not ended after a
// while; nothing happens when it is not running.
template <class Process> void StopProcess(Process& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
