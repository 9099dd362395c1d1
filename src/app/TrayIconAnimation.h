#pragma once
#include "sites/TrayAnimation.h"

#include <QIcon>

class TrayIcon;

// The alerts' tray animation on the tray icon, frames taken from the icon bank pictures.
class TrayIconAnimation : public TrayAnimation
{
public:
    TrayIconAnimation(TrayIcon& tray, QIcon appIcon) : m_tray(tray), m_appIcon(std::move(appIcon)) {}
    void Start(const std::vector<int>& frames, int intervalMs, const std::string& hint) override;
    void Stop(const std::string& hint) override;

private:
    TrayIcon& m_tray;
    QIcon m_appIcon;
};
