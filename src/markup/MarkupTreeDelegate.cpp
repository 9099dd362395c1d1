/*
 * Paints a TMarkupTreeView node. The markup is first measured to centre it in the row and to size
 * the selection band; then OnCustomDrawItem may cancel the rest. Otherwise the background and
 * selection are filled, a check box or radio button is drawn when the image index asks for one,
 * and the markup is drawn to its right. sizeHint gives the width of the node's native text, cached
 * per text and font, together with the tree's fixed item height.
 */
#include "markup/MarkupTreeDelegate.h"

#include "markup/DrawMarkup.h"
#include "markup/KeptPaints.h"
#include "markup/QtCanvas.h"
#include "markup/TMarkupTreeView.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>

namespace {
constexpr int BoxSize = 14;
// Once the cache holds more widths than this, the next sizeHint empties it and starts over.
constexpr qsizetype MaxKeptWidths = 20000;

void DrawFlatBox(QPainter& painter, const QRect& box, bool radio, bool on)
{
    painter.save();
    // Antialiasing is turned on only for the radio circle; the square box stays on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, radio);
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::white);
    if (radio)
        painter.drawEllipse(box.adjusted(0, 0, -1, -1));
    else
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    if (on) {
        painter.setPen(QPen(Qt::black, 2));
        if (radio) {
            painter.setBrush(Qt::black);
            painter.drawEllipse(box.center(), 2, 2);
        } else {
            // The tick is two 2-pixel strokes inside the 14-pixel box, from (3,7) down to (6,10)
            // and then up to (11,3).
            painter.drawLine(box.left() + 3, box.top() + 7, box.left() + 6, box.top() + 10);
            painter.drawLine(box.left() + 6, box.top() + 10, box.left() + 11, box.top() + 3);
        }
    }
    painter.restore();
}
} // namespace

MarkupTreeDelegate::MarkupTreeDelegate(TMarkupTreeView& tree) : QStyledItemDelegate(&tree), m_tree(tree) {}

QSize MarkupTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString native = index.data(Qt::DisplayRole).toString();
    // A cached width holds only for the font it was measured in, so a font change empties the
    // cache, as does passing the size cap.
    if (option.font != m_widthFont || m_widths.size() > MaxKeptWidths) {
        m_widths.clear();
        m_widthFont = option.font;
    }
    auto it = m_widths.constFind(native);
    if (it == m_widths.constEnd())
        it = m_widths.insert(native, option.fontMetrics.horizontalAdvance(native));
    // The hint adds 4 pixels of margin to the text width; its height is always the tree's
    // ItemHeight, not the text's.
    return {*it + 4, m_tree.ItemHeight()};
}

void MarkupTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeWidgetItem* node = m_tree.NodeFromIndex(index);
    if (!node)
        return;
    const QRect row = option.rect;
    // The fill reaches at least the viewport's right edge, so a row narrower than the viewport is
    // still painted across.
    const int rowRight = std::max(row.right() + 1, m_tree.viewport()->width());
    const bool selected = option.state & QStyle::State_Selected;
    const bool focus = m_tree.hasFocus();
    const std::string markup = TMarkupTreeView::NodeText(node);
    const int image = TMarkupTreeView::ImageIndex(node);
    const bool hasBox = TMarkupTreeView::HasBox(node);

    MarkupFont font = m_tree.BaseFont();
    // Pictures are drawn at the screen's resolution: scaled smoothly, never in blocks.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QtCanvas canvas(*painter, m_tree.palette(), font);
    const MarkupColor background = MarkupColor::FromSystem(SysWindow);
    MarkupOptions measure;
    measure.MeasureOnly = true;
    // A measure-only pass gives the markup's width and height without drawing; both are needed
    // before anything is painted.
    const MarkupResult size = DrawMarkup(canvas, markup, {row.left(), row.top(), rowRight, row.bottom() + 1}, measure);
    int top = row.top();
    // A 20-pixel row with 14-pixel text starts the text 3 pixels down; text taller than the row
    // starts at the row's top.
    if (size.Height < row.height())
        top += (row.height() - size.Height) / 2;

    bool drawText = true;
    // When the callback clears drawText, the delegate draws nothing at all, not even the
    // background.
    if (m_tree.OnCustomDrawItem)
        m_tree.OnCustomDrawItem(m_tree, node, option.state, drawText);
    if (!drawText)
        return;

    if (selected) {
        // With a box the band is text width plus 20: the 2-pixel margin, the 16-pixel box step and
        // 2 more; without a box it is text width plus 4.
        const MarkupRect area{row.left(), row.top(), row.left() + size.Width + (hasBox ? 20 : 4), row.bottom() + 1};
        canvas.FillRect(area, focus ? m_tree.SelectionColor : m_tree.SelectionNFColor);
        if (focus && (option.state & QStyle::State_HasFocus))
            canvas.DrawFocusRect(area);
        // The part of the row to the right of the band gets the plain window background.
        canvas.FillRect({area.Right, row.top(), rowRight, row.bottom() + 1}, background);
        font.Color = focus ? m_tree.SelectionFontColor : m_tree.SelectionNFFontColor;
    } else {
        canvas.FillRect({row.left(), row.top(), rowRight, row.bottom() + 1}, background);
    }

    int left = row.left() + 2;
    if (hasBox) {
        const QRect box(left, row.top() + (row.height() - BoxSize) / 2, BoxSize, BoxSize);
        // Every image index from RadioOff upward counts as a radio button, so this relies on the
        // order of the image constants.
        const bool radio = image >= TMarkupTreeView::RadioOff;
        const bool on = image == TMarkupTreeView::CheckTicked || image == TMarkupTreeView::RadioOn;
        if (m_tree.ControlStyle == TMarkupTreeView::csFlat) {
            DrawFlatBox(*painter, box, radio, on);
        } else {
            QStyleOptionButton opt;
            opt.rect = box;
            opt.state = QStyle::State_Enabled | QStyle::State_Active | (on ? QStyle::State_On : QStyle::State_Off);
            m_tree.style()->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &opt,
                                          painter, &m_tree);
        }
        // The text moves right by the 14-pixel box plus a 2-pixel gap.
        left += 16;
    }

    canvas.SetFont(font);
    MarkupOptions o;
    o.Selected = selected;
    o.URLColor = selected ? font.Color : m_tree.URLColor;
    o.Images = m_tree.HTMLImages;
    o.Pictures = &m_tree.Pictures();
    // The bottom is at least the row's bottom and moves down to the text's height when the markup
    // is taller than the row.
    DrawMarkupKept(canvas, markup, {left, top, rowRight, std::max(top + size.Height, row.bottom() + 1)}, o);
}
