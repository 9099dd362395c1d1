/*
 * Connects the alert parts: the queue, the poller that fills it, the markup popup and the
 * AlertPopup that shows queued entries and handles the popup's links. A 60-second timer drives
 * Tick, which polls, runs the extra tick work and, unless the run is ending, restarts the timer
 * and shows the next popup.
 */
#include "alerts/AlertCenter.h"

#include "alerts/AlertTime.h"
#include "markup/TMarkupPopup.h"

namespace {
constexpr int PollInterval = 60000;
} // namespace

AlertCenter::AlertCenter(Deps deps)
    : m_deps(std::move(deps)), m_queue(m_deps.tray),
      m_poller({m_deps.directory, m_deps.pages, m_deps.session, m_queue, {}}),
      m_popup(new TMarkupPopup(m_deps.window, QString::fromStdString(m_deps.appFolder))), m_popupView(*m_popup),
      m_alertPopup(
          {m_queue, m_popupView, m_deps.pages, m_deps.opener, m_deps.browser, m_deps.dialogs, m_deps.appFolder, {}, {}})
{
    m_timer.setObjectName(QStringLiteral("GeneralTimer"));
    m_timer.setInterval(PollInterval);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    MarkupPopupView::ApplyDesignSettings(*m_popup);
    m_popup->OnAnchorClick = [this](TMarkupPopup&, const std::string& anchor) {
        m_alertPopup.HTMLPopupAnchorClick(anchor);
    };
}

void AlertCenter::Tick()
{
    // Stopping first means the next minute counts from the end of this tick.
    m_timer.stop();
    ++m_updateCounter;
    m_poller.Poll();
    if (m_deps.everyTick)
        m_deps.everyTick();
    if (m_deps.ending())
        return;
    m_timer.start();
    m_alertPopup.ShowNextPopup();
}

void AlertCenter::PollNow()
{
    // Only an active timer allows an immediate poll, so nothing is polled before start-up ends or
    // after Clear.
    if (m_timer.isActive())
        Tick();
}

void AlertCenter::QueueBuddyAlert(int contactIndex, const std::string& userName)
{
    m_queue.QueueBuddyAlert(contactIndex, userName, CurrentDateTime());
    m_alertPopup.ShowNextPopup();
}

void AlertCenter::Clear()
{
    m_timer.stop();
    m_popup->HidePopup();
    m_queue.Clear();
    m_poller.Messages.clear();
}
