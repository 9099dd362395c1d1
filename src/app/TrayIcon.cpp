#include "app/TrayIcon.h"

#include "platform/BlockingWait.h"
#include "platform/Codec1252.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <algorithm>

namespace {
// The notification area shows at most this much of a tooltip.
constexpr int MaxHintLength = 127;
// Qt tells nobody when a notification area comes or goes: the icon looks this often.
constexpr int AvailabilityCheckMs = 2000;
} // namespace

TrayIcon::TrayIcon(const QIcon& icon, QObject* parent) : QObject(parent), m_icon(new QSystemTrayIcon(icon, this))
{
    m_icon->setObjectName(QStringLiteral("TrayIcon"));
    connect(&m_cycleTimer, &QTimer::timeout, this, &TrayIcon::Tick);
    m_availabilityTimer.setInterval(AvailabilityCheckMs);
    connect(&m_availabilityTimer, &QTimer::timeout, this, &TrayIcon::CheckAvailability);
    // A StatusNotifierItem host sends clicks over D-Bus rather than as input events: they would
    // reach the window in the middle of a service call, so they wait for its end like input does.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        BlockingWait::RunWhenIdle(this, [this, reason] { HandleActivation(reason); });
    });
}

void TrayIcon::HandleActivation(QSystemTrayIcon::ActivationReason reason)
{
    if (!m_enabled)
        return;
    if (reason == QSystemTrayIcon::DoubleClick)
        m_doubleClickSeen = true;
    const bool doubleClicks = m_doubleClickSeen || (HostReportsDoubleClicks && HostReportsDoubleClicks());
    if (TogglesWindow(reason, doubleClicks))
        emit ShowHideRequested();
}

bool TrayIcon::TogglesWindow(QSystemTrayIcon::ActivationReason reason, bool hostReportsDoubleClicks)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        return true;
    return reason == QSystemTrayIcon::Trigger && !hostReportsDoubleClicks;
}

bool TrayIcon::DrawnInDockedWindow()
{
    // Qt's XEmbed tray icon is a top-level widget of this class; the StatusNotifierItem icon has
    // no window in this process.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* window) { return window->inherits("QSystemTrayIconSys"); });
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::SetHint(const std::string& hint)
{
    m_icon->setToolTip(Cp1252ToQString(hint.substr(0, MaxHintLength)));
}

std::string TrayIcon::Hint() const
{
    return QStringToCp1252(m_icon->toolTip());
}

void TrayIcon::SetIcon(const QIcon& icon)
{
    m_icon->setIcon(icon);
}

void TrayIcon::SetIconList(std::vector<QIcon> icons)
{
    m_list = std::move(icons);
    if (m_index >= static_cast<int>(m_list.size()))
        m_index = 0;
}

void TrayIcon::SetCycleInterval(int milliseconds)
{
    m_cycleTimer.setInterval(milliseconds);
}

void TrayIcon::SetCycling(bool on)
{
    if (!on) {
        m_cycleTimer.stop();
        return;
    }
    m_index = 0;
    m_cycleTimer.start();
}

QIcon TrayIcon::CurrentIcon() const
{
    return m_icon->icon();
}

void TrayIcon::Tick()
{
    if (m_list.empty())
        return;
    m_icon->setIcon(m_list[static_cast<size_t>(m_index)]);
    m_index = (m_index + 1) % static_cast<int>(m_list.size());
}

void TrayIcon::SetPopupMenu(QMenu* menu)
{
    m_icon->setContextMenu(menu);
}

void TrayIcon::SetVisible(bool visible)
{
    m_icon->setVisible(visible);
    // Qt docks a visible icon by itself when a notification area appears later.
    if (visible) {
        m_lastAvailable = Available();
        m_availabilityTimer.start();
    } else {
        m_availabilityTimer.stop();
    }
}

void TrayIcon::CheckAvailability()
{
    const bool available = Available();
    if (m_lastAvailable == available)
        return;
    m_lastAvailable = available;
    emit AvailabilityChanged(available);
}

bool TrayIcon::IsVisible() const
{
    return m_icon->isVisible();
}
