#pragma once
#include "markup/MarkupColor.h"
#include "markup/MarkupImageList.h"
#include "markup/MarkupReading.h"
#include "markup/PictureContainer.h"
#include "markup/QtPictureCache.h"

#include <QWidget>
#include <functional>
#include <string>

// The borderless window of TMarkupPopup. It never takes the focus: a click is handled where it
// lands and the owner window keeps the keyboard.
class TMarkupPopupWindow : public QWidget
{
public:
    enum TShadeDirection
    {
        sdHorizontal,
        sdVertical
    };

    TMarkupPopupWindow(QWidget* owner, const QString& pictureFolder);

    // Copies of the component's properties, refreshed by every configure.
    std::string Text;
    MarkupColor Color = MarkupColor::FromSystem(SysInfoBk);
    bool ShadeEnable = false;
    MarkupColor ShadeStartColor = MarkupColor::FromRgb(192, 192, 192);
    MarkupColor ShadeEndColor = MarkupColor::FromRgb(128, 128, 128);
    int ShadeSteps = 40;
    TShadeDirection ShadeDirection = sdHorizontal;
    int BorderSize = 0;
    bool AutoHide = false;
    bool Hover = false;
    const MarkupImageList* Images = nullptr;
    const PictureContainer* NamedPictures = nullptr;
    std::function<void(const std::string&)> OnAnchorClick;
    // Says what an "idx:" picture of Images means, for screen readers.
    MarkupImageText ImageText;

    // What a screen reader reads of the text: its words and its links.
    MarkupReading Reading() const { return ReadMarkup(Text, ImageText); }

    void SetAlwaysOnTop(bool on);
    void ClearHover();
    // The rectangle the text is laid out in, in window coordinates.
    QRect TextRect() const;
    // Width and height of the text laid out with word wrap in a 4096-pixel area.
    QSize MeasureText();
    int HoveredAnchor() const { return m_hovered; }
    // What a click at pos does: raises OnAnchorClick when it lands on an anchor.
    void ClickAt(const QPoint& pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Hit
    {
        bool OnAnchor = false;
        std::string Anchor;
        int Link = -1;
        QRect Rect;
    };
    Hit HitTest(const QPoint& pos);
    QRect InnerRect() const;

    QtPictureCache m_pictures;
    int m_hovered = -1;
    QRect m_hoverRect;
};
