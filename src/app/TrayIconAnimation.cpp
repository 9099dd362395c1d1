/*
 * Plays an alert on the tray icon. Start builds icons from the icon bank frames and cycles them
 * with a hint; Stop restores the application icon.
 */
#include "app/TrayIconAnimation.h"

#include "app/TrayIcon.h"
#include "pictures/Pictures.h"

#include <QPixmap>

void TrayIconAnimation::Start(const std::vector<int>& frames, int intervalMs, const std::string& hint)
{
    std::vector<QIcon> icons;
    for (int index : frames)
        icons.emplace_back(QPixmap::fromImage(Pictures::IconBankImage(index, 2.0)));
    m_tray.SetIconList(std::move(icons));
    m_tray.SetCycleInterval(intervalMs);
    m_tray.SetCycling(true);
    m_tray.SetHint(hint);
    // With no notification area the cycling cannot be seen, so the window flash runs instead when
    // one was given.
    if (!m_tray.Available() && m_flashWindow)
        m_flashWindow();
}

void TrayIconAnimation::Stop(const std::string& hint)
{
    m_tray.SetCycling(false);
    m_tray.SetIcon(m_appIcon);
    m_tray.SetIconList({});
    m_tray.SetHint(hint);
}
