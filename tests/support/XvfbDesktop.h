#pragma once
#include "support/TempDir.h"

#include <QProcess>
#include <string>

// A desktop of its own for tests that need a real one: Xvfb on a free display (it names the
// display itself), with fluxbox as window manager and a taskbar without a notification area. A
// tray host (trayer) comes and goes when a test says so.
class XvfbDesktop
{
public:
    XvfbDesktop();
    ~XvfbDesktop();
    XvfbDesktop(const XvfbDesktop&) = delete;
    XvfbDesktop& operator=(const XvfbDesktop&) = delete;

    // False when the X server or the window manager did not start; Error() says why.
    bool Started() const { return !m_display.empty() && m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // ":N", for DISPLAY.
    const std::string& Display() const { return m_display; }

    // Starts trayer, a notification area in a panel of its own; false when it did not come up.
    bool StartTrayHost();
    void StopTrayHost();

    // Closes a window as its user does: it is activated and gets the window manager's Alt+F4.
    void CloseWindow(unsigned long window) const;

    // What xprop says of a window's property (its whole output), for the window manager's view.
    std::string WindowProperty(unsigned long window, const char* property) const;

private:
    TempDir m_folder;
    QProcess m_server;
    QProcess m_windowManager;
    QProcess m_trayHost;
    std::string m_display;
    std::string m_error;
};
