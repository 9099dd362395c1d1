#pragma once
#include "alerts/AlertPopupView.h"

class TMarkupPopup;

// The alert popup shown in the markup popup window.
class MarkupPopupView : public AlertPopupView
{
public:
    explicit MarkupPopupView(TMarkupPopup& popup);

    // The alert popup's look: on top, fixed size, no hover, a white to (255, 217, 98) vertical
    // shade in 40 steps, 215 by 215 at (5, 5) with a one-pixel border until the first message.
    static void ApplyDesignSettings(TMarkupPopup& popup);

    int Tag() const override;
    void SetTag(int tag) override;
    void HidePopup() override;
    void SetText(const std::string& markup) override;
    void SetGeometry(int width, int height, int borderSize) override;
    void SlideIn() override;

private:
    TMarkupPopup& m_popup;
};
