/*
 * A frameless tool window that paints Text as wrapped markup over a solid or gradient background
 * inside a bevelled border, and tracks which link the mouse is over. Painting, measuring and hit
 * testing each build a QtCanvas on the widget and run the markup layout with the same options
 * inside TextRect, so clickable areas line up with what is drawn. m_hovered and m_hoverRect carry
 * the hovered link from mouse moves to paints; with Hover on, only the rectangles of the old and
 * new links are repainted. Public fields take effect at the next paint or hit test.
 */
#include "markup/TMarkupPopupWindow.h"

#include "markup/DrawMarkup.h"
#include "markup/KeptPaints.h"
#include "markup/MarkupAccessibility.h"
#include "markup/MarkupGradient.h"
#include "markup/MarkupPalette.h"
#include "markup/QtCanvas.h"

#include <QMouseEvent>
#include <QPainter>

// The window places itself (it slides in above the taskbar), so on X11 no window manager may place
// it instead: compositors running X clients through XWayland put managed windows where they like.
TMarkupPopupWindow::TMarkupPopupWindow(QWidget* owner, const QString& pictureFolder)
    : QWidget(owner,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      m_pictures(pictureFolder)
{
    // Together with NoFocus and WindowDoesNotAcceptFocus, this keeps showing the popup from taking
    // activation or keyboard focus from the window the user is in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, mouseMoveEvent would arrive only while a button is held, and hover and the
    // hand cursor would not follow the mouse.
    setMouseTracking(true);
    // The text is drawn on the popup's own light background, never on the desktop's colours.
    KeepDesignedColors(*this);
    MarkupAccessibility::Install(*this);
}

void TMarkupPopupWindow::SetAlwaysOnTop(bool on)
{
    // Changing window flags makes Qt hide the widget and re-create its native window, so the flag
    // is only set when it actually differs.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on)
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

// -1 means no link is hovered. The empty rectangle makes a later update(m_hoverRect) repaint
// nothing.
void TMarkupPopupWindow::ClearHover()
{
    m_hovered = -1;
    m_hoverRect = {};
}

QRect TMarkupPopupWindow::InnerRect() const
{
    return rect().adjusted(BorderSize, BorderSize, -BorderSize, -BorderSize);
}

QRect TMarkupPopupWindow::TextRect() const
{
    // Text margins inside the border are 6 left, 2 top, 4 right and 8 bottom. For example,
    // BorderSize 2 on a 200×100 window gives a text area from x 8 to 193 and y 4 to 89.
    return InnerRect().adjusted(6, 2, -4, -8);
}

QSize TMarkupPopupWindow::MeasureText()
{
    QtCanvas canvas(this, palette(), QtCanvas::FromQFont(font(), palette().color(QPalette::WindowText)));
    MarkupOptions o;
    o.MeasureOnly = true;
    o.WordWrap = true;
    o.Images = Images;
    o.NamedPictures = NamedPictures;
    o.Pictures = &m_pictures;
    // Same left and top as TextRect, but with 4096 pixels of room, so the size returned is the
    // text's natural wrapped extent. TMarkupPopup adds the border and margins to it for AutoSize.
    const int left = BorderSize + 6;
    const int top = BorderSize + 2;
    const MarkupResult r = DrawMarkup(canvas, Text, {left, top, left + 4096, top + 4096}, o);
    return {r.Width, r.Height};
}

void TMarkupPopupWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Logos are drawn at the screen's resolution: scaled smoothly, never in blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QtCanvas canvas(painter, palette(), QtCanvas::FromQFont(font(), palette().color(QPalette::WindowText)));
    const int w = width();
    const int h = height();
    if (ShadeEnable)
        DrawMarkupGradient(canvas, {0, 0, w, h}, ShadeStartColor, ShadeEndColor, ShadeDirection == sdHorizontal,
                           ShadeSteps, {}, true);
    else
        canvas.FillRect({0, 0, w, h}, Color);

    // Draws a one-pixel ring i pixels in from the window edge: the left and top sides in topLeft,
    // the right and bottom sides in bottomRight.
    auto edge = [&](int i, const MarkupColor& topLeft, const MarkupColor& bottomRight) {
        canvas.SetPenColor(topLeft);
        canvas.DrawLine(i, h - 1 - i, i, i);
        canvas.DrawLine(i, i, w - 1 - i, i);
        canvas.SetPenColor(bottomRight);
        canvas.DrawLine(w - 1 - i, i, w - 1 - i, h - 1 - i);
        canvas.DrawLine(w - 1 - i, h - 1 - i, i - 1, h - 1 - i);
    };
    const MarkupColor white = MarkupColor::FromRgb(255, 255, 255);
    // With a border, the band is filled in the button face colour and given a raised outer edge.
    // From 2 pixels up, it also gets a sunken inner edge with the colours swapped. Without a
    // border, a single 3D edge lies on the window's edge.
    if (BorderSize > 0) {
        const MarkupColor face = MarkupColor::FromSystem(SysBtnFace);
        canvas.FillRect({0, 0, w, BorderSize}, face);
        canvas.FillRect({0, h - BorderSize, w, h}, face);
        canvas.FillRect({0, 0, BorderSize, h}, face);
        canvas.FillRect({w - BorderSize, 0, w, h}, face);
        edge(0, white, MarkupColor::FromSystem(SysBtnShadow));
        if (BorderSize > 1)
            edge(BorderSize - 1, MarkupColor::FromSystem(SysBtnShadow), white);
    } else {
        edge(0, MarkupColor::FromSystem(Sys3DLight), MarkupColor::FromSystem(Sys3DDkShadow));
    }

    const QRect r = TextRect();
    MarkupOptions o;
    o.WordWrap = true;
    o.HoverStyle = Hover;
    o.HoverLink = m_hovered;
    o.Images = Images;
    o.NamedPictures = NamedPictures;
    o.Pictures = &m_pictures;
    // Edges are converted as in HitTest (+1 past QRect's inclusive right and bottom), so painted
    // links and hit areas coincide.
    DrawMarkupKept(canvas, Text, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, o);
}

// Lays the text out with the same hover style and hovered link as the last paint, so positions are
// tested against the layout on screen.
TMarkupPopupWindow::Hit TMarkupPopupWindow::HitTest(const QPoint& pos)
{
    QtCanvas canvas(this, palette(), QtCanvas::FromQFont(font(), palette().color(QPalette::WindowText)));
    const QRect r = TextRect();
    MarkupOptions o;
    o.HitTestOnly = true;
    o.WordWrap = true;
    o.HoverStyle = Hover;
    o.HoverLink = m_hovered;
    o.MouseX = pos.x();
    o.MouseY = pos.y();
    o.Images = Images;
    o.NamedPictures = NamedPictures;
    o.Pictures = &m_pictures;
    const MarkupResult result = DrawMarkup(canvas, Text, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, o);
    const MarkupRect& h = result.HoverRect;
    return {result.Hit, result.Anchor, result.MouseLink, QRect(h.Left, h.Top, h.Width(), h.Height())};
}

void TMarkupPopupWindow::mouseMoveEvent(QMouseEvent* event)
{
    const Hit hit = HitTest(event->position().toPoint());
    if (hit.OnAnchor) {
        setCursor(Qt::PointingHandCursor);
        // Repaints only when the mouse moves onto a different link: the old rectangle to drop its
        // hover look, the new one to show it.
        if (Hover && hit.Link != m_hovered) {
            update(m_hoverRect);
            update(hit.Rect);
        }
        m_hovered = hit.Link;
        m_hoverRect = hit.Rect;
    } else {
        unsetCursor();
        // Leaving every link repaints the last hovered one once; ClearHover then keeps further
        // moves from repainting anything.
        if (Hover && m_hovered != -1)
            update(m_hoverRect);
        ClearHover();
    }
}

void TMarkupPopupWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ClickAt(event->position().toPoint());
}

void TMarkupPopupWindow::ClickAt(const QPoint& pos)
{
    const Hit hit = HitTest(pos);
    // The hovered link is repainted before the callback runs. OnAnchorClick comes last, so the
    // handler may hide the window or replace Text.
    if (Hover && m_hovered != -1)
        update(m_hoverRect);
    if (hit.OnAnchor && OnAnchorClick)
        OnAnchorClick(hit.Anchor);
}

void TMarkupPopupWindow::leaveEvent(QEvent*)
{
    // With AutoHide the window hides as soon as the mouse leaves it.
    if (AutoHide)
        hide();
}
