/*
 * Keeps the popup messages and the tray frames side by side. QueueBuddyAlert adds frames, starts
 * the tray cycling over the whole frame list and appends a message. StopAnimation and Clear both
 * empty the frame list, so the next start cycles only the frames added after that.
 */
#include "alerts/PopupQueue.h"

#include "alerts/TrayAnimation.h"

#include <utility>

PopupQueue::PopupQueue(TrayAnimation& tray) : m_tray(tray) {}

void PopupQueue::Append(TPopUpMsg message)
{
    PopUpMsgs.push_back(std::move(message));
}

void PopupQueue::AddFrames(int plain, int highlighted)
{
    // Each call grows the list by four, e.g. AddFrames(4, 5) on an empty list gives 4, 5, 4, 5.
    IconImageList.insert(IconImageList.end(), {plain, highlighted, plain, highlighted});
}

void PopupQueue::StartAnimation()
{
    m_tray.Start(IconImageList, 300, "You got an alert!");
}

void PopupQueue::StopAnimation()
{
    m_tray.Stop("Daubmate");
    IconImageList.clear();
}

void PopupQueue::QueueBuddyAlert(int contactIndex, const std::string& userName, double now)
{
    AddFrames(4, 5);
    StartAnimation();
    TPopUpMsg message;
    message.SiteID = "0";
    message.Title = "Buddy On-line";
    message.Text = "Your bingo buddy is on-line: <br><br><b>" + userName + "</b>";
    message.URL = std::to_string(contactIndex);
    message.Time = now;
    message.TTL = 5;
    Append(std::move(message));
}

void PopupQueue::Clear()
{
    PopUpMsgs.clear();
    IconImageList.clear();
}
