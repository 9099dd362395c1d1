#pragma once
#include "markup/TMarkupPopupWindow.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

// Shows a mini-HTML text in a small borderless window above the other windows and reports
// clicks on its anchors. The window is created on first use, owned by the owner window, and
// kept (hidden or shown) for the component's life.
class TMarkupPopup : public QObject
{
public:
    // pictureFolder: where "file://" pictures may be loaded from (the program's folder).
    explicit TMarkupPopup(QWidget* owner, const QString& pictureFolder = QtPictureCache::ApplicationFolder());
    ~TMarkupPopup() override;

    // The markup, as lines joined without separator; updates a shown window at once.
    const std::vector<std::string>& Text() const { return m_text; }
    void SetText(const std::vector<std::string>& lines);

    void ShowPopup();
    void HidePopup();
    // Shows the window at the bottom right of the work area, rising from below its bottom edge
    // in 20-pixel steps every 50 ms while events are processed; returns once it has arrived.
    void SlideIn();

    int PopupLeft = 0;
    int PopupTop = 0;
    int PopupWidth = 200;
    int PopupHeight = 200;
    MarkupColor Color = MarkupColor::FromSystem(SysInfoBk);
    bool ShadeEnable = false;
    MarkupColor ShadeStartColor = MarkupColor::FromRgb(192, 192, 192);
    MarkupColor ShadeEndColor = MarkupColor::FromRgb(128, 128, 128);
    int ShadeSteps = 40;
    TMarkupPopupWindow::TShadeDirection ShadeDirection = TMarkupPopupWindow::sdHorizontal;
    int BorderSize = 0;
    bool AlwaysOnTop = false;
    bool AutoHide = false;
    bool AutoSize = false;
    bool Hover = false;
    QFont Font;
    const MarkupImageList* Images = nullptr;
    const PictureContainer* NamedPictures = nullptr;
    std::function<void(TMarkupPopup&, const std::string&)> OnAnchorClick;
    int Tag = 0;

    // Seams of the slide-in: the desktop work area (default: the primary screen's available
    // geometry) and the wait between steps (default: run the event loop for that many ms).
    std::function<QRect()> WorkArea;
    std::function<void(int milliseconds)> Wait;

    // The window, null before the first show.
    TMarkupPopupWindow* Window() const { return m_window; }

private:
    void Configure();

    QWidget* m_owner;
    QString m_pictureFolder;
    std::vector<std::string> m_text;
    QPointer<TMarkupPopupWindow> m_window;
};
