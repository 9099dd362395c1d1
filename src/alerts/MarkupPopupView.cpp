/*
 * Adapts the markup popup window to the alert popup's view interface by passing each call straight
 * to the wrapped popup. The view holds a reference and does not own the popup, so the popup must
 * outlive it. ApplyDesignSettings is static and sets the window's fixed look once, without needing
 * a view object.
 */
#include "alerts/MarkupPopupView.h"

#include "markup/TMarkupPopup.h"

MarkupPopupView::MarkupPopupView(TMarkupPopup& popup) : m_popup(popup) {}

void MarkupPopupView::ApplyDesignSettings(TMarkupPopup& popup)
{
    popup.AlwaysOnTop = true;
    popup.AutoHide = false;
    popup.AutoSize = false;
    popup.Hover = false;
    popup.ShadeEnable = true;
    popup.ShadeDirection = TMarkupPopupWindow::sdVertical;
    popup.ShadeSteps = 40;
    popup.ShadeStartColor = MarkupColor::FromRgb(255, 255, 255);
    popup.ShadeEndColor = MarkupColor::FromRgb(255, 217, 98);
    popup.Color = MarkupColor::FromRgb(128, 128, 128);
    popup.PopupLeft = 5;
    popup.PopupTop = 5;
    popup.PopupWidth = 215;
    popup.PopupHeight = 215;
    popup.BorderSize = 1;
}

int MarkupPopupView::Tag() const
{
    // Tag holds the showing flag that the alert popup reads and writes through this view.
    return m_popup.Tag;
}

void MarkupPopupView::SetTag(int tag)
{
    m_popup.Tag = tag;
}

void MarkupPopupView::HidePopup()
{
    m_popup.HidePopup();
}

void MarkupPopupView::SetText(const std::string& markup)
{
    m_popup.SetText({markup});
}

void MarkupPopupView::SetGeometry(int width, int height, int borderSize)
{
    m_popup.PopupWidth = width;
    m_popup.PopupHeight = height;
    m_popup.BorderSize = borderSize;
}

void MarkupPopupView::SlideIn()
{
    m_popup.SlideIn();
}
