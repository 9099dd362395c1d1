#pragma once
#include <string>

// The popup window that shows the alerts, as the alert popup drives it.
class AlertPopupView
{
public:
    virtual ~AlertPopupView() = default;
    // The showing flag: 1 while a message is on screen, 0 otherwise.
    virtual int Tag() const = 0;
    virtual void SetTag(int tag) = 0;
    virtual void HidePopup() = 0;
    virtual void SetText(const std::string& markup) = 0;
    virtual void SetGeometry(int width, int height, int borderSize) = 0;
    // Rises above the taskbar; events are handled while it rises (clicks and timer ticks may
    // reach the alert popup again); returns once it has arrived.
    virtual void SlideIn() = 0;
};
