/*
 * Polls the service for the known sites' alerts and for new system messages, and queues the unseen
 * ones for the popup. The Kinds table lets one loop handle five kinds: member pointers name each
 * kind's fields in an alert answer and in a site, beside its title, tray frames and tracking
 * position. Poll runs four steps in order: PollAlerts refreshes the sites' current texts,
 * PollSystemMessages refills Messages, and the two queue steps then append popups, site alerts
 * first. Each step catches every exception, so a failure ends only that step.
 */
#include "alerts/AlertPoller.h"

#include "alerts/PopupQueue.h"
#include "service/AlertListAnswer.h"
#include "service/ServicePages.h"
#include "service/TDaubmate.h"
#include "service/Text.h"
#include "sites/SiteDirectory.h"

#include <array>
#include <utility>

namespace {
struct AlertKind
{
    std::string AlertEntry::*answerText;
    std::string AlertEntry::*answerLink;
    // current holds the text from the latest answer and last the text last queued; QueueSiteAlerts
    // queues only when the two differ.
    std::string TSite::*current;
    std::string TSite::*link;
    std::string TSite::*last;
    // Null for hot news, which is always wanted.
    bool TSite::*subscribed;
    const char* title;
    // The two tray frames passed to AddFrames when an alert of this kind is queued.
    int plainFrame;
    int highlightedFrame;
    // Passed to TrackClickUrl so that a click on the popup is tracked under this kind.
    TrackPosition position;
};

// In the order the kinds are queued.
const std::array<AlertKind, 5> Kinds = {{
    {&AlertEntry::HotNews, &AlertEntry::HotNewsURL, &TSite::HotNews, &TSite::HotNewsURL, &TSite::LastHotNews, nullptr,
     "Hot News", 0, 1, TrackHotNewsPopup},
    {&AlertEntry::Event, &AlertEntry::EventURL, &TSite::Event, &TSite::EventURL, &TSite::LastEvent, &TSite::AlertEvent,
     "Special Event", 10, 11, TrackEventPopup},
    {&AlertEntry::Tournament, &AlertEntry::TournamentURL, &TSite::Tournament, &TSite::TournamentURL,
     &TSite::LastTournament, &TSite::AlertTournament, "Tournament", 8, 9, TrackTournamentPopup},
    {&AlertEntry::Jackpot, &AlertEntry::JackpotURL, &TSite::Jackpot, &TSite::JackpotURL, &TSite::LastJackpot,
     &TSite::AlertJackpot, "Jackpot", 6, 7, TrackJackpotPopup},
    {&AlertEntry::Deposit, &AlertEntry::DepositURL, &TSite::Deposit, &TSite::DepositURL, &TSite::LastDeposit,
     &TSite::AlertDeposit, "Deposit", 6, 7, TrackDepositPopup},
}};
} // namespace

AlertPoller::AlertPoller(Deps deps) : m_deps(std::move(deps))
{
    // Without a supplied clock, messages are stamped with the current date and time.
    if (!m_deps.now)
        m_deps.now = CurrentDateTime;
}

void AlertPoller::Poll()
{
    PollAlerts();
    PollSystemMessages();
    QueueSiteAlerts();
    QueueSystemMessages();
}

void AlertPoller::PollAlerts()
{
    try {
        for (TSite& site : m_deps.directory.Sites) {
            // Hot news is kept: it only pops up again once its text changes.
            for (const AlertKind& kind : Kinds) {
                // An answer without hot news therefore leaves the old text, which equals last and
                // is not queued again.
                if (kind.subscribed) {
                    (site.*kind.current).clear();
                    (site.*kind.link).clear();
                }
            }
            // A site the answer leaves out keeps a TTL of 0.
            site.TTL = 0;
        }
        const SiteDirectory& directory = m_deps.directory;
        const AlertList list = ReadAlertList(m_deps.pages.FetchAlerts(), [&directory](const std::string& id) {
            return directory.FindSiteIndex(id) >= 0;
        });
        // A broken answer still gives the records before the break.
        for (const AlertEntry& entry : list.Alerts) {
            const int index = m_deps.directory.FindSiteIndex(entry.SponsorId);
            if (index < 0)
                continue;
            TSite& site = m_deps.directory.Sites[static_cast<size_t>(index)];
            for (const AlertKind& kind : Kinds) {
                // A blank text leaves the cleared value in place, or the previous one for hot
                // news.
                if (Trim(entry.*kind.answerText).empty())
                    continue;
                site.*kind.current = entry.*kind.answerText;
                site.*kind.link = entry.*kind.answerLink;
            }
            // When the answer holds several entries for one site, the later entry's texts and TTL
            // overwrite the earlier ones.
            site.TTL = entry.TTL;
        }
    } catch (...) {
        // The poll never shows an error.
    }
}

void AlertPoller::PollSystemMessages()
{
    try {
        const std::string answer = m_deps.pages.FetchSystemMessage(LastMessageId, m_deps.session.UserId);
        // Cleared before reading, so an answer with nothing new leaves nothing for
        // QueueSystemMessages.
        Messages.clear();
        MessageList list = ReadMessageList(answer);
        // With LastMessageId 5, a list starting at id 5 is ignored; one running from 7 to 9 is
        // taken and sets LastMessageId to 9.
        if (list.Messages.empty() || LastMessageId >= list.Messages.front().IdValue)
            return;
        // Only the messages read completely are taken.
        Messages = std::move(list.Messages);
        LastMessageId = Messages.back().IdValue;
    } catch (...) {
    }
}

void AlertPoller::QueueSiteAlerts()
{
    try {
        PopupQueue& queue = m_deps.queue;
        for (TSite& site : m_deps.directory.Sites) {
            for (const AlertKind& kind : Kinds) {
                // Hot news has no subscription flag and is always considered.
                if (kind.subscribed && !(site.*kind.subscribed))
                    continue;
                const std::string current = Trim(site.*kind.current);
                // The comparison is trimmed, so a text that differs only by surrounding spaces
                // does not count as new.
                if (current.empty() || current == Trim(site.*kind.last))
                    continue;
                queue.AddFrames(kind.plainFrame, kind.highlightedFrame);
                // Recording the text before queueing stops the next poll from queueing it again.
                site.*kind.last = site.*kind.current;
                TPopUpMsg message;
                message.SiteID = site.ID;
                message.Title = kind.title;
                message.Text = site.*kind.current;
                message.URL = site.*kind.link;
                message.TrackURL = m_deps.pages.TrackClickUrl(site.ID, kind.position);
                message.Time = m_deps.now();
                message.TTL = site.TTL;
                queue.Append(std::move(message));
            }
        }
        // The tray animates whenever the queue holds anything, entries left from earlier ticks
        // included.
        if (!queue.PopUpMsgs.empty())
            queue.StartAnimation();
    } catch (...) {
    }
}

void AlertPoller::QueueSystemMessages()
{
    try {
        if (Messages.empty())
            return;
        PopupQueue& queue = m_deps.queue;
        queue.AddFrames(0, 1);
        queue.StartAnimation();
        for (const TMessages& entry : Messages) {
            TPopUpMsg message;
            // Site ID "0" gives the popup the attention background instead of a site logo.
            message.SiteID = "0";
            message.Title = "System Message";
            message.Text = entry.Msg;
            message.URL = entry.URL;
            message.TrackURL = m_deps.pages.TrackMessageUrl(entry.ID);
            message.Time = m_deps.now();
            // AlertPopup drops the message once Time plus TTL/1440 has been reached, so a TTL of 0
            // is never shown.
            message.TTL = entry.TTL;
            queue.Append(std::move(message));
        }
    } catch (...) {
    }
}
