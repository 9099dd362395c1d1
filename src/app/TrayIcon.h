#pragma once
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenu;

// The notification-area icon: picture, tooltip, menu, show/hide and the alert animation (an
// icon list cycled at an interval).
//
// Show/hide is a double click where the tray host reports double clicks. Qt draws the icon in
// a window of its own, docked into an XEmbed tray, when no StatusNotifierItem host is
// registered on the session bus; that window reports double clicks. Otherwise Qt speaks the
// StatusNotifierItem protocol, whose hosts (KDE Plasma, GNOME's AppIndicator extension) report a
// left click as one activation and never a double click: there a single activation shows or
// hides. Which one is in use is read from the icon itself at each activation: whether Qt's
// docked icon window exists.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(const QIcon& icon, QObject* parent = nullptr);
    ~TrayIcon() override;

    void SetHint(const std::string& hint);
    std::string Hint() const;
    void SetIcon(const QIcon& icon);
    void SetIconList(std::vector<QIcon> icons);
    void SetCycleInterval(int milliseconds);
    // On: starts over at picture 0 and moves on one picture per interval. Off: the current
    // picture stays until an icon is set.
    void SetCycling(bool on);
    bool Cycling() const { return m_cycleTimer.isActive(); }
    int CycleInterval() const { return m_cycleTimer.interval(); }
    // The picture the next tick shows.
    int CurrentIndex() const { return m_index; }
    QIcon CurrentIcon() const;

    void SetPopupMenu(QMenu* menu);
    void SetVisible(bool visible);
    bool IsVisible() const;
    // Off while the application closes: clicks are ignored.
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // An activation as the tray host reported it.
    void HandleActivation(QSystemTrayIcon::ActivationReason reason);
    // Whether an activation shows or hides the window, given whether the host reports double
    // clicks.
    static bool TogglesWindow(QSystemTrayIcon::ActivationReason reason, bool hostReportsDoubleClicks);
    // Whether the icon sits in Qt's own docked window (an XEmbed tray).
    static bool DrawnInDockedWindow();

    bool MinimizeToTray = false;
    // Whether the tray host reports double clicks; DrawnInDockedWindow unless replaced.
    std::function<bool()> HostReportsDoubleClicks = DrawnInDockedWindow;
    // Whether the desktop has a notification area for the icon; Qt's answer unless replaced.
    std::function<bool()> TrayAvailable = QSystemTrayIcon::isSystemTrayAvailable;
    bool Available() const { return TrayAvailable && TrayAvailable(); }
    // Looks whether a notification area came or went since the last look; the icon looks every
    // few seconds while it is visible.
    void CheckAvailability();

signals:
    // The user asked to show or hide the main window.
    void ShowHideRequested();
    // A notification area appeared or went away (a panel started, a tray host ended).
    void AvailabilityChanged(bool available);

private:
    void Tick();

    QSystemTrayIcon* m_icon;
    QTimer m_cycleTimer;
    QTimer m_availabilityTimer;
    std::optional<bool> m_lastAvailable;
    std::vector<QIcon> m_list;
    int m_index = 0;
    bool m_enabled = true;
    // A double click has come: this host reports them, whatever else it looks like.
    bool m_doubleClickSeen = false;
};
