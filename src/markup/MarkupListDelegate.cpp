/*
 * Draws each row of a TMarkupListBox from the markup stored under MarkupRole, and gives the row
 * the height stored under HeightRole. At every paint, the list box's font, colours, pictures and
 * flags are copied into a fresh MarkupOptions and handed to DrawMarkupKept on a QtCanvas, so a
 * change to the list's settings shows at the next repaint.
 */
#include "markup/MarkupListDelegate.h"

#include "markup/DrawMarkup.h"
#include "markup/KeptPaints.h"
#include "markup/MarkupGradient.h"
#include "markup/QtCanvas.h"
#include "markup/TMarkupListBox.h"

#include <QCursor>
#include <QPainter>

MarkupListDelegate::MarkupListDelegate(TMarkupListBox& list) : QStyledItemDelegate(&list), m_list(list) {}

QSize MarkupListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // With horizontal scrolling on, every row claims 4096 pixels so the view gets a scroll range;
    // otherwise a row is exactly as wide as the viewport.
    const int width = m_list.ScrollHorizontal ? 4096 : m_list.viewport()->width();
    return {width, index.data(HeightRole).toInt()};
}

void MarkupListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    // QRect's right() and bottom() lie inside the rectangle while MarkupRect's lie just outside,
    // hence the +1 on both.
    const MarkupRect item{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    const bool selected = m_list.ShowSelection && (option.state & QStyle::State_Selected);
    MarkupFont font = m_list.BaseFont();
    // Pictures are drawn at the screen's resolution: scaled smoothly, never in blocks.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QtCanvas canvas(*painter, m_list.palette(), font);
    MarkupOptions o;
    if (selected) {
        const auto& colors = m_list.SelectionColors;
        // With no second colour the selection is a plain fill; otherwise it is a 64-step gradient
        // with a border.
        if (colors.ColorTo.IsNone())
            canvas.FillRect(item, colors.ColorFrom);
        else
            DrawMarkupGradient(canvas, item, colors.ColorFrom, colors.ColorTo, colors.Direction, 64,
                               colors.BorderColor);
        font.Color = m_list.SelectionFontColor;
        o.URLColor = m_list.SelectionFontColor;
    } else {
        canvas.FillRect(item, MarkupColor::FromSystem(SysWindow));
        o.URLColor = m_list.URLColor;
    }
    canvas.SetFont(font);
    // Paint gets no mouse event, so the cursor is read here and mapped to viewport coordinates for
    // the markup to hit-test its anchors.
    const QPoint mouse = m_list.viewport()->mapFromGlobal(QCursor::pos());
    // Ellipsis turns word wrap off, which gives one line per line-end tag, cut with "...".
    o.WordWrap = !m_list.Ellipsis;
    o.Selected = selected;
    o.ShadowColor = m_list.ShadowColor;
    o.ShadowOffset = m_list.ShadowOffset;
    o.LineSpacing = m_list.LineSpacing;
    o.MouseX = mouse.x();
    o.MouseY = mouse.y();
    o.Images = m_list.Images;
    o.NamedPictures = m_list.NamedPictures;
    o.Pictures = &m_list.Pictures();
    const std::string markup = index.data(MarkupRole).toByteArray().toStdString();
    // The text starts 2 pixels inside the row's left edge.
    DrawMarkupKept(canvas, markup, {item.Left + 2, item.Top, item.Right, item.Bottom}, o);
    // The focus frame is four grey lines, its right and bottom sides one pixel inside item's outer
    // edges.
    if (m_list.ShowSelection && (option.state & QStyle::State_HasFocus)) {
        canvas.SetPenColor(MarkupColor::FromRgb(128, 128, 128));
        canvas.DrawLine(item.Left, item.Top, item.Right - 1, item.Top);
        canvas.DrawLine(item.Right - 1, item.Top, item.Right - 1, item.Bottom - 1);
        canvas.DrawLine(item.Right - 1, item.Bottom - 1, item.Left, item.Bottom - 1);
        canvas.DrawLine(item.Left, item.Bottom - 1, item.Left, item.Top);
    }
}
