/*
 * A QListWidget whose items keep their markup bytes and a fixed pixel height in item data roles,
 * which MarkupListDelegate reads to size and paint rows. Measuring, anchor hit testing and link
 * clicks each lay the markup out with DrawMarkup on a temporary QtCanvas over the viewport, with
 * the same wrap, spacing and picture options, so what is measured and hit matches what is painted.
 * An item's height is measured once, with the list's size at insertion; resizing the list later
 * does not measure it again.
 */
#include "markup/TMarkupListBox.h"

#include "markup/DrawMarkup.h"
#include "markup/MarkupAccessibility.h"
#include "markup/MarkupListDelegate.h"
#include "markup/MarkupPalette.h"
#include "markup/QtCanvas.h"
#include "platform/DesktopOpener.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace {
// With the 4-pixel margin added in MeasureItem, an item is at most 255 pixels high.
constexpr int MaxItemHeight = 251;
}

TMarkupListBox::TMarkupListBox(DesktopOpener& opener, QWidget* parent, const QString& pictureFolder)
    : QListWidget(parent), m_opener(opener), m_pictures(pictureFolder)
{
    setItemDelegate(new MarkupListDelegate(*this));
    setMouseTracking(true);
    setUniformItemSizes(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Item markup sets dark colours: the list keeps the light background it is designed on.
    KeepDesignedColors(*this);
    MarkupAccessibility::Install(*this);
}

MarkupFont TMarkupListBox::BaseFont() const
{
    return QtCanvas::FromQFont(font(), palette().color(QPalette::Text));
}

// Picks the wrap width before measuring. With ScrollHorizontal the width is 4096, so lines
// effectively do not wrap. Otherwise, if countWithIt items at the nominal ItemHeight overflow the
// list, room for a vertical scroll bar is taken off: with ItemHeight 16 and a 100-pixel list, the
// seventh item (7 × 16 = 112) is measured narrower than the first six.
int TMarkupListBox::MeasureItem(const std::string& markup, int countWithIt)
{
    const int frame = frameWidth();
    const int clientWidth = width() - 2 * frame;
    const int clientHeight = height() - 2 * frame;
    int itemWidth = clientWidth - 4;
    if (ScrollHorizontal)
        itemWidth = 4096;
    else if (countWithIt * ItemHeight > height())
        itemWidth = clientWidth - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    QtCanvas canvas(viewport(), palette(), BaseFont());
    MarkupOptions o;
    o.MeasureOnly = true;
    o.HitTestOnly = true;
    o.WordWrap = !Ellipsis;
    o.LineSpacing = LineSpacing;
    o.Images = Images;
    o.NamedPictures = NamedPictures;
    o.Pictures = &m_pictures;
    // The rectangle is given as left, top, right, bottom. The result is capped by the client
    // height and MaxItemHeight, then padded: a text 300 high in a 200-high client gives 204.
    const MarkupResult r = DrawMarkup(canvas, markup, {0, 0, itemWidth, clientHeight}, o);
    return std::min({r.Height, clientHeight, MaxItemHeight}) + 4;
}

int TMarkupListBox::AddItem(const std::string& markup)
{
    InsertItem(count(), markup);
    return count() - 1;
}

void TMarkupListBox::InsertItem(int index, const std::string& markup)
{
    auto* item = new QListWidgetItem();
    item->setData(MarkupListDelegate::MarkupRole, QByteArray::fromStdString(markup));
    // count() + 1 because the new item is not in the list yet while it is measured.
    item->setData(MarkupListDelegate::HeightRole, MeasureItem(markup, count() + 1));
    insertItem(index, item);
}

void TMarkupListBox::DeleteItem(int index)
{
    // takeItem returns null for an index out of range, and deleting null does nothing.
    delete takeItem(index);
}

std::string TMarkupListBox::Item(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->data(MarkupListDelegate::MarkupRole).toByteArray().toStdString() : std::string();
}

int TMarkupListBox::ItemHeightOf(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->data(MarkupListDelegate::HeightRole).toInt() : 0;
}

int TMarkupListBox::TopIndex() const
{
    // The row at the viewport's top-left corner; -1 when no item is there, as in an empty list.
    return indexAt(QPoint(0, 0)).row();
}

void TMarkupListBox::SetTopIndex(int index)
{
    if (QListWidgetItem* it = item(index))
        scrollToItem(it, QAbstractItemView::PositionAtTop);
}

std::pair<int, std::string> TMarkupListBox::AnchorAt(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {-1, {}};
    const QRect r = visualRect(index);
    QtCanvas canvas(viewport(), palette(), BaseFont());
    MarkupOptions o;
    o.HitTestOnly = true;
    o.WordWrap = !Ellipsis;
    o.LineSpacing = LineSpacing;
    o.MouseX = pos.x();
    o.MouseY = pos.y();
    o.Images = Images;
    o.NamedPictures = NamedPictures;
    o.Pictures = &m_pictures;
    const MarkupResult result =
        DrawMarkup(canvas, Item(index.row()), {r.left() + 2, r.top(), r.right() + 1, r.bottom() + 1}, o);
    if (!result.Hit)
        return {-1, {}};
    return {index.row(), result.Anchor};
}

void TMarkupListBox::mousePressEvent(QMouseEvent* event)
{
    const auto [index, target] = AnchorAt(event->position().toPoint());
    // Presses off an anchor and presses with other buttons go to QListWidget for selection. A left
    // press on an anchor only follows the link.
    if (index < 0 || event->button() != Qt::LeftButton) {
        QListWidget::mousePressEvent(event);
        return;
    }
    ClickAnchor(index, target);
}

MarkupReading TMarkupListBox::Reading(int index) const
{
    return ReadMarkup(Item(index), ImageText);
}

// The web and mail check comes first, so http, https and mailto targets open before the colon test
// turns away every other scheme. Only targets without a colon reach OnAnchorClick, and only when
// it is set.
void TMarkupListBox::ClickAnchor(int index, const std::string& target)
{
    // Chat text is written by other users: only web pages and mail addresses go to the desktop,
    // never another scheme (file:, smb:, a registered handler) that could open files or programs.
    if (IsWebAddress(target) || IsMailAddress(target))
        m_opener.Open(target);
    else if (target.find(':') != std::string::npos)
        return;
    else if (OnAnchorClick)
        OnAnchorClick(*this, index, target);
}

void TMarkupListBox::mouseMoveEvent(QMouseEvent* event)
{
    // The base handler runs first. Then each move lays out the item under the cursor again to
    // choose the cursor shape.
    QListWidget::mouseMoveEvent(event);
    if (AnchorAt(event->position().toPoint()).first >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}
