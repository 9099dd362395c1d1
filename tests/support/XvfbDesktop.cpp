/*
 * Starts Xvfb, which picks a free display and reports its number, then fluxbox with HOME in the
 * object's own folder holding fixed settings. trayer, xdotool and xprop are then run against the
 * same DISPLAY. When Xvfb fails, the constructor stops there with m_display empty; a fluxbox
 * failure leaves the display set but records an error. The destructor stops the tray host, then
 * the window manager, then the X server, so the clients end before their display does.
 */
#include "support/XvfbDesktop.h"

#include "support/StopProcess.h"

#include <QDeadlineTimer>
#include <QThread>
#include <filesystem>
#include <fstream>

namespace {
constexpr int StartTimeoutMs = 30000;

// The window manager's settings: a taskbar along the bottom with the windows' entries and a clock,
// and none of its own notification area (fluxbox's "systemtray" tool would be one).
constexpr const char* WindowManagerSettings = "session.configVersion: 13\n"
                                              "session.screen0.toolbar.tools: iconbar, clock\n"
                                              "session.screen0.toolbar.placement: BottomCenter\n"
                                              "session.screen0.toolbar.widthPercent: 100\n"
                                              "session.screen0.toolbar.visible: true\n"
                                              "session.screen0.workspaces: 1\n";

// The whole system environment is kept (PATH among it); only DISPLAY is replaced.
QProcessEnvironment WithDisplay(const std::string& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    return environment;
}

// True only when the program is still running after ms, so a program that starts and exits at once
// counts as a failure.
bool RunsAfter(QProcess& process, int ms)
{
    process.waitForFinished(ms);
    return process.state() == QProcess::Running;
}
} // namespace

XvfbDesktop::XvfbDesktop()
{
    // -displayfd 1: the server picks a free display and writes its number on standard output.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QDeadlineTimer deadline(StartTimeoutMs);
    QByteArray number;
    // The number can arrive in pieces, so output is gathered until a newline, Xvfb's exit or the
    // deadline, whichever comes first.
    while (!number.contains('\n') && m_server.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        m_server.waitForReadyRead(200);
        number += m_server.readAllStandardOutput();
    }
    // Without a full line there is no display; m_display stays empty, so Started() is false.
    if (!number.contains('\n')) {
        m_error = "Xvfb did not start: " + m_server.readAllStandardError().toStdString();
        return;
    }
    // Appended, not prepended: GCC 12 at -O3 takes ":" + text for an overlapping copy.
    m_display = std::string(":").append(number.trimmed().toStdString());

    // Its settings in a home of its own: a first start in a home without them would write the
    // system's, tray included.
    std::filesystem::create_directories(m_folder.File(".fluxbox"));
    // Written before fluxbox starts, so its first start finds these settings.
    std::ofstream(m_folder.File(".fluxbox/init")) << WindowManagerSettings;
    QProcessEnvironment environment = WithDisplay(m_display);
    // With HOME in the temporary folder, fluxbox reads the .fluxbox/init just written.
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(m_folder.Path()));
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.start(QStringLiteral("fluxbox"), {});
    // fluxbox must still be running one second after starting; otherwise its stderr goes into the
    // error.
    if (!m_windowManager.waitForStarted(StartTimeoutMs) || !RunsAfter(m_windowManager, 1000))
        m_error = "fluxbox did not start: " + m_windowManager.readAllStandardError().toStdString();
}

XvfbDesktop::~XvfbDesktop()
{
    // Clients are stopped before the X server they draw on.
    StopTrayHost();
    StopProcess(m_windowManager);
    StopProcess(m_server);
}

bool XvfbDesktop::StartTrayHost()
{
    // trayer gets only DISPLAY, not the window manager's temporary HOME.
    m_trayHost.setProcessEnvironment(WithDisplay(m_display));
    m_trayHost.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                      QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                      QStringLiteral("28")});
    return m_trayHost.waitForStarted(StartTimeoutMs) && RunsAfter(m_trayHost, 500);
}

void XvfbDesktop::StopTrayHost()
{
    StopProcess(m_trayHost);
}

void XvfbDesktop::CloseWindow(unsigned long window) const
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(WithDisplay(m_display));
    // "--sync" waits until the window is active, so Alt+F4 reaches that window; the result is not
    // checked.
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window),
                   QStringLiteral("key"), QStringLiteral("alt+F4")});
    xdotool.waitForFinished(10000);
}

std::string XvfbDesktop::WindowProperty(unsigned long window, const char* property) const
{
    QProcess xprop;
    xprop.setProcessEnvironment(WithDisplay(m_display));
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(property)});
    xprop.waitForFinished(10000);
    // Only stdout is returned, which is empty when xprop failed or did not finish within 10
    // seconds.
    return xprop.readAllStandardOutput().toStdString();
}
