#pragma once
#include <QIcon>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

class QMenu;
class QSystemTrayIcon;

// The notification-area icon: picture, tooltip, menu, double click and the alert animation
// (an icon list cycled at an interval).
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

    bool MinimizeToTray = false;

signals:
    void DoubleClicked();

private:
    void Tick();

    QSystemTrayIcon* m_icon;
    QTimer m_cycleTimer;
    std::vector<QIcon> m_list;
    int m_index = 0;
    bool m_enabled = true;
};
