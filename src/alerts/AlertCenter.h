#pragma once
#include "alerts/AlertPoller.h"
#include "alerts/AlertPopup.h"
#include "alerts/MarkupPopupView.h"
#include "alerts/PopupQueue.h"

#include <QTimer>
#include <functional>
#include <string>

class BrowserWindowOpener;
class DesktopOpener;
class Dialogs;
class QWidget;
class ServicePages;
class SiteDirectory;
class TMarkupPopup;
class TrayAnimation;
struct TDaubmate;

// Everything that brings alerts to the user: the one-minute poll, the queue of popups, the popup
// that slides them in and its links, the alert history.
class AlertCenter
{
public:
    struct Deps
    {
        SiteDirectory& directory;
        const ServicePages& pages;
        TDaubmate& session;
        TrayAnimation& tray;
        DesktopOpener& opener;
        BrowserWindowOpener& browser;
        Dialogs& dialogs;
        // The folder of the logo files, the only folder the popup's pictures come from.
        std::string appFolder;
        // The popup's owner window.
        QWidget* window;
        // Runs in every tick after the poll (the chat's keep-alive).
        std::function<void()> everyTick;
        // The run is ending: the tick neither shows a popup nor starts the timer again.
        std::function<bool()> ending;
    };
    explicit AlertCenter(Deps deps);
    AlertCenter(const AlertCenter&) = delete;
    AlertCenter& operator=(const AlertCenter&) = delete;

    // The poll's timer: on from the end of start-up, off once the run ends.
    QTimer& Timer() { return m_timer; }
    // The one-minute poll: alerts and system messages, the tick's other work, then the next popup.
    void Tick();
    // Polls at once, when the client runs (the timer is on from then).
    void PollNow();
    // Polls since start.
    int UpdateCounter() const { return m_updateCounter; }
    // A contact came on-line: its popup, queued and shown when none is showing.
    void QueueBuddyAlert(int contactIndex, const std::string& userName);
    void ShowAlertHistory() { m_alertPopup.ShowAlertHistory(); }
    // A link of the showing popup, as if clicked.
    void FollowLink(const std::string& target) { m_alertPopup.HTMLPopupAnchorClick(target); }
    // The run ends: the popup goes, and with it every waiting message.
    void Clear();

    PopupQueue& Queue() { return m_queue; }
    AlertPoller& Poller() { return m_poller; }
    TMarkupPopup& Popup() const { return *m_popup; }

private:
    Deps m_deps;
    QTimer m_timer;
    int m_updateCounter = 0;
    PopupQueue m_queue;
    AlertPoller m_poller;
    TMarkupPopup* m_popup;
    MarkupPopupView m_popupView;
    AlertPopup m_alertPopup;
};
