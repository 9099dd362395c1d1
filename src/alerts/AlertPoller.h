#pragma once
#include "alerts/AlertTime.h"
#include "service/MessageListAnswer.h"

#include <cstdint>
#include <vector>

class PopupQueue;
class ServicePages;
class SiteDirectory;
struct TDaubmate;

// One system message of the latest poll.
using TMessages = MessageEntry;

// The one-minute poll: the sites' current alerts and the new system messages, queued for the
// popup when the user has not seen them and wants them. Never reports an error: a failed
// request or a broken answer ends its step, and what was read before it is kept.
class AlertPoller
{
public:
    struct Deps
    {
        SiteDirectory& directory;
        const ServicePages& pages;
        // Its UserId goes with the message request.
        const TDaubmate& session;
        PopupQueue& queue;
        DateTimeClock now;
    };

    explicit AlertPoller(Deps deps);

    // PollAlerts, PollSystemMessages, QueueSiteAlerts, QueueSystemMessages.
    void Poll();

    // Clears every site's event, tournament, jackpot and deposit texts and links and its TTL,
    // then stores the current texts of the alert answer.
    void PollAlerts();
    // Fills Messages when the answer's first id is above LastMessageId, which then becomes the
    // id of the last message read.
    void PollSystemMessages();
    // Queues each site's kinds (hot news, special event, tournament, jackpot, deposit) whose text
    // is new and subscribed; the tray animates while the queue holds anything.
    void QueueSiteAlerts();
    void QueueSystemMessages();

    // The system messages of the latest poll.
    std::vector<TMessages> Messages;
    // Id of the last system message taken in; -1 before the first.
    int32_t LastMessageId = -1;

private:
    Deps m_deps;
};
