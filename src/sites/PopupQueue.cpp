/*
 * Holds pending popup messages and the tray icon's animation frames, and starts or stops the tray
 * animation with those frames.
 */
#include "sites/PopupQueue.h"

#include "sites/TrayAnimation.h"

#include <utility>

PopupQueue::PopupQueue(TrayAnimation& tray) : m_tray(tray) {}

void PopupQueue::Append(TPopUpMsg message)
{
    PopUpMsgs.push_back(std::move(message));
}

void PopupQueue::AddFrames(int plain, int highlighted)
{
    // Each call adds four frames alternating plain and highlighted, so one alert flashes twice per
    // cycle.
    IconImageList.insert(IconImageList.end(), {plain, highlighted, plain, highlighted});
}

void PopupQueue::StartAnimation()
{
    m_tray.Start(IconImageList, 300, "You got an alert!");
}

void PopupQueue::StopAnimation()
{
    m_tray.Stop("Daubmate");
    // Stopping drops the frames but keeps queued messages; Clear drops both.
    IconImageList.clear();
}

void PopupQueue::Clear()
{
    PopUpMsgs.clear();
    IconImageList.clear();
}
