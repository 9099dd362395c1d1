#pragma once
#include "alerts/TPopUpMsg.h"

#include <deque>
#include <string>
#include <vector>

class TrayAnimation;

// The messages waiting for the alert popup, first in first out, and the tray frames collected
// for them since the queue was last found empty. Alerts and buddy alerts append at the back;
// the popup takes from the front.
class PopupQueue
{
public:
    explicit PopupQueue(TrayAnimation& tray);

    std::deque<TPopUpMsg> PopUpMsgs;
    // Icon-bank indices of the tray animation.
    std::vector<int> IconImageList;

    void Append(TPopUpMsg message);
    // Adds plain, highlighted, plain, highlighted.
    void AddFrames(int plain, int highlighted);
    // Cycles IconImageList every 300 ms with the hint "You got an alert!".
    void StartAnimation();
    // Back to the application icon with the hint "Daubmate"; forgets the frames.
    void StopAnimation();
    // A contact came on-line: faces 4, 5 in the tray and a five-minute "Buddy On-line" message
    // whose link is the contact's index (following it only closes the popup).
    void QueueBuddyAlert(int contactIndex, const std::string& userName, double now);
    // At shutdown: no messages, no frames.
    void Clear();

private:
    TrayAnimation& m_tray;
};
