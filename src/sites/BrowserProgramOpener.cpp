/*
 * Runs the browser window as a separate process and holds the caller in a local event loop until
 * that process ends. Open starts the program, writes the address as the first input line, and
 * watches standard output for the "opening" line. When that line arrives it runs onOpening and
 * answers "show". While the loop runs, m_running points at the live process, so CloseWindow can
 * send it "close". Once the process ends, the result depends on whether "opening" was ever seen,
 * then on the exit code, then on the program's standard error.
 */
#include "sites/BrowserProgramOpener.h"

#include "platform/Codec1252.h"
#include "platform/ModalBlocker.h"
#include "platform/ProgramParts.h"
#include "sites/BrowserFailureText.h"
#include "sites/BrowserProgramProtocol.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <utility>

namespace {
// This is the wait, in milliseconds, after asking the program to close and again after killing it.
constexpr int CloseWaitMs = 3000;

// Lines are written only to a running process; once it has ended, raise or close requests are
// silently dropped.
void Send(QProcess& process, const char* line)
{
    if (process.state() == QProcess::Running)
        process.write(QByteArray(line) + '\n');
}

// The program's own words when it ended before its window opened: the loader's message about
// a missing library, or else its last line.
std::string WhyItEnded(QProcess& process)
{
    // Standard error is read only after the process has finished, so it holds everything the
    // program wrote there.
    const QList<QByteArray> lines = process.readAllStandardError().split('\n');
    QByteArray last;
    for (const QByteArray& line : lines) {
        // The dynamic loader's message wins over any later line because it names the missing
        // library.
        if (line.contains("error while loading shared libraries"))
            return line.trimmed().toStdString();
        if (!line.trimmed().isEmpty())
            last = line.trimmed();
    }
    if (!last.isEmpty())
        return last.toStdString();
    // With no usable output, the exit itself is described, for example "daubmate-browser ended
    // with code 1".
    const std::string name = BrowserProgram::FileName;
    return process.exitStatus() == QProcess::CrashExit
               ? name + " ended abnormally"
               : name + " ended with code " + std::to_string(process.exitCode());
}
} // namespace

BrowserProgramOpener::BrowserProgramOpener(std::string programPath, std::vector<std::string> arguments)
    : m_programPath(std::move(programPath)), m_arguments(std::move(arguments))
{}

std::string BrowserProgramOpener::ProgramPath()
{
    return ProgramPart(BrowserProgram::FileName);
}

BrowserOpenResult BrowserProgramOpener::Open(const std::string& url, const std::function<void()>& onOpening)
{
    QProcess process;
    process.setProgram(QString::fromStdString(m_programPath));
    QStringList arguments;
    for (const std::string& argument : m_arguments)
        arguments << QString::fromLocal8Bit(argument.c_str());
    process.setArguments(arguments);
    // Standard error stays separate, so stdout carries only protocol lines and WhyItEnded sees
    // only error text.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    bool opened = false;
    QByteArray pending;
    // Output can arrive in fragments, so bytes gather in pending and only whole lines are handled;
    // a trailing partial line waits for the next read.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        pending += process.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            // Only the first "opening" counts; a repeat neither runs onOpening again nor sends a
            // second "show".
            if (line == BrowserProgram::Opening && !opened) {
                opened = true;
                if (onOpening)
                    onOpening();
                Send(process, BrowserProgram::Show);
            }
        }
    });
    // The loop ends when the process ends, which is the normal way Open returns.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);

    process.start();
    // A program that cannot be started returns before anything is written to it, and onOpening
    // never runs.
    if (!process.waitForStarted()) {
        const bool there = QFileInfo::exists(QString::fromStdString(m_programPath));
        return {false, there ? BrowserFailureText(process.errorString().toStdString())
                             : BrowserPartMissingText(m_programPath)};
    }
    // The address goes on the first line, never on the command line, where it could pass for an
    // option.
    process.write(Cp1252ToQString(url).toUtf8() + '\n');
    // While the blocker lives, its callback asks the program to bring its window forward.
    const ModalBlocker blocker([&] { Send(process, BrowserProgram::Raise); });
    // A nested Open started from within this loop saves this process and restores it when it
    // returns, so CloseWindow always reaches the innermost window.
    QProcess* const outer = std::exchange(m_running, &process); // a window opened from the tray meanwhile
    // If the process ended before the loop starts, its finished signal has already gone and exec
    // would never return, hence the state check.
    if (process.state() == QProcess::Running)
        loop.exec();
    m_running = outer;
    // The loop also ends when the application does: the window goes with it.
    if (process.state() != QProcess::NotRunning) {
        // The process is asked to close first; it is killed only if it has not ended within the
        // wait.
        Send(process, BrowserProgram::Close);
        if (!process.waitForFinished(CloseWaitMs))
            process.kill();
        process.waitForFinished(CloseWaitMs);
    }

    // Once the window was shown, the call counts as a success however the program ended
    // afterwards.
    if (opened)
        return {true, {}};
    // Only a normal exit with this code means the address was refused; a crash that happens to
    // carry the same code is reported through WhyItEnded.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == BrowserProgram::BadAddress)
        return {false, "The window \"Daubmate Explorer\" cannot open this address:\r" + url};
    return {false, BrowserFailureText(WhyItEnded(process))};
}

void BrowserProgramOpener::CloseWindow()
{
    if (m_running)
        Send(*m_running, BrowserProgram::Close);
}
