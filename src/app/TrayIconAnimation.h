#pragma once
#include "alerts/TrayAnimation.h"

#include <QIcon>
#include <functional>

class TrayIcon;

// The alerts' tray animation on the tray icon, frames taken from the icon bank pictures. Where
// the desktop has no notification area, the main window's taskbar entry flashes instead.
class TrayIconAnimation : public TrayAnimation
{
public:
    // flashWindow: draws attention to the main window's taskbar entry.
    TrayIconAnimation(TrayIcon& tray, QIcon appIcon, std::function<void()> flashWindow = {})
        : m_tray(tray), m_appIcon(std::move(appIcon)), m_flashWindow(std::move(flashWindow))
    {}
    void Start(const std::vector<int>& frames, int intervalMs, const std::string& hint) override;
    void Stop(const std::string& hint) override;

private:
    TrayIcon& m_tray;
    QIcon m_appIcon;
    std::function<void()> m_flashWindow;
};
