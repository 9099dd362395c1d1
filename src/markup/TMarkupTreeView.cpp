#include "markup/TMarkupTreeView.h"

#include "markup/DrawMarkup.h"
#include "markup/MarkupTreeDelegate.h"
#include "markup/QtCanvas.h"
#include "markup/StripMarkup.h"
#include "platform/Codec1252.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int MarkupRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;
constexpr int BoxBand = 16;
} // namespace

TMarkupTreeView::TMarkupTreeView(QWidget* parent, const QString& pictureFolder)
    : QTreeWidget(parent), m_pictures(pictureFolder)
{
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setItemDelegate(new MarkupTreeDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QTreeWidgetItem* TMarkupTreeView::AddNode(QTreeWidgetItem* parent, const std::string& markup)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    SetNodeText(node, markup);
    return node;
}

std::string TMarkupTreeView::NodeText(const QTreeWidgetItem* node)
{
    return node ? node->data(0, MarkupRole).toByteArray().toStdString() : std::string();
}

void TMarkupTreeView::SetNodeText(QTreeWidgetItem* node, const std::string& markup)
{
    node->setData(0, MarkupRole, QByteArray::fromStdString(markup));
    UpdateNativeText(node);
}

int TMarkupTreeView::ImageIndex(const QTreeWidgetItem* node)
{
    return node ? node->data(0, ImageRole).toInt() : 0;
}

void TMarkupTreeView::SetImageIndex(QTreeWidgetItem* node, int index)
{
    node->setData(0, ImageRole, index);
    UpdateNativeText(node);
}

void TMarkupTreeView::SetNodeCheck(QTreeWidgetItem* node, bool ticked)
{
    SetImageIndex(node, ticked ? CheckTicked : CheckClear);
}

bool TMarkupTreeView::HasBox(const QTreeWidgetItem* node)
{
    const int image = ImageIndex(node);
    return image >= CheckClear && image <= RadioOn;
}

void TMarkupTreeView::UpdateNativeText(QTreeWidgetItem* node)
{
    // The native text only gives the tree its layout (scroll range); the delegate never draws it.
    std::string plain = StripMarkup(NodeText(node));
    if (HasBox(node))
        plain += "       ";
    node->setText(0, Cp1252ToQString(plain.substr(0, 255)));
}

void TMarkupTreeView::SetItemHeight(int pixels)
{
    m_itemHeight = pixels;
    doItemsLayout();
}

QRect TMarkupTreeView::TextArea(QTreeWidgetItem* node) const
{
    return visualItemRect(node);
}

int TMarkupTreeView::MarkupLeft(const QRect& textArea, const QTreeWidgetItem* node)
{
    return textArea.left() + 2 + (HasBox(node) ? BoxBand : 0);
}

MarkupFont TMarkupTreeView::BaseFont() const
{
    return QtCanvas::FromQFont(font(), palette().color(QPalette::Text));
}

std::string TMarkupTreeView::AnchorAt(QTreeWidgetItem* node, const QPoint& pos)
{
    if (!node)
        return {};
    const QRect area = TextArea(node);
    const int left = MarkupLeft(area, node);
    const int right = std::max(area.right() + 1, viewport()->width());
    const std::string text = NodeText(node) + " ";
    QtCanvas canvas(viewport(), palette(), BaseFont());
    MarkupOptions o;
    o.MeasureOnly = true;
    o.HitTestOnly = true;
    o.Images = HTMLImages;
    o.Pictures = &m_pictures;
    const MarkupResult size = DrawMarkup(canvas, text, {left, area.top(), right, area.bottom() + 1}, o);
    int top = area.top();
    if (size.Height < area.height())
        top += (area.height() - size.Height) / 2;
    o.MouseX = pos.x();
    o.MouseY = pos.y();
    return DrawMarkup(canvas, text, {left, top, right, top + std::max(size.Height, area.height())}, o).Anchor;
}

void TMarkupTreeView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::RightButton || RightClickSelect)
        QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        HandleLeftPress(pos);
    if (OnMouseDown)
        OnMouseDown(*this, event->button(), pos);
}

void TMarkupTreeView::PressLeftAt(const QPoint& pos)
{
    if (QTreeWidgetItem* node = itemAt(pos))
        setCurrentItem(node);
    HandleLeftPress(pos);
}

void TMarkupTreeView::HandleLeftPress(const QPoint& pos)
{
    QTreeWidgetItem* node = itemAt(pos);
    if (!node)
        return;
    const QRect area = TextArea(node);
    const bool inBand = pos.x() > area.left() && pos.x() < area.left() + BoxBand;
    const int image = ImageIndex(node);
    if ((image == CheckClear || image == CheckTicked) && inBand) {
        ToggleCheck(node);
        return;
    }
    if (image == RadioOff && node->parent() && inBand)
        SwitchRadioOn(node);
    const std::string anchor = AnchorAt(node, pos);
    if (!anchor.empty() && OnAnchorClick)
        OnAnchorClick(*this, node, anchor);
}

void TMarkupTreeView::ToggleCheck(QTreeWidgetItem* node)
{
    const bool ticked = ImageIndex(node) == CheckClear;
    SetImageIndex(node, ticked ? CheckTicked : CheckClear);
    viewport()->update(visualItemRect(node));
    if (OnCheckBoxClick)
        OnCheckBoxClick(*this, node, ticked);
}

void TMarkupTreeView::SwitchRadioOn(QTreeWidgetItem* node)
{
    QTreeWidgetItem* parent = node->parent();
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (ImageIndex(parent->child(i)) == RadioOn)
            SetImageIndex(parent->child(i), RadioOff);
    }
    SetImageIndex(node, RadioOn);
    viewport()->update();
    if (OnRadioClick)
        OnRadioClick(*this, node);
}

void TMarkupTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    QTreeWidgetItem* node = currentItem();
    if (!node)
        return;
    const int image = ImageIndex(node);
    if (image == CheckClear || image == CheckTicked)
        ToggleCheck(node);
    else if (image == RadioOff && node->parent())
        SwitchRadioOn(node);
}

void TMarkupTreeView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
    PointerAt(event->position().toPoint());
}

void TMarkupTreeView::PointerAt(const QPoint& pos)
{
    QTreeWidgetItem* node = itemAt(pos);
    const std::string anchor = AnchorAt(node, pos);
    if (anchor.empty()) {
        if (m_handCursor) {
            viewport()->unsetCursor();
            m_handCursor = false;
        }
        if (!m_lastAnchor.empty() && OnAnchorExit)
            OnAnchorExit(*this, itemFromIndex(m_lastAnchorNode), m_lastAnchor);
        m_lastAnchor.clear();
        m_lastAnchorNode = QPersistentModelIndex();
        return;
    }
    if (!m_handCursor) {
        viewport()->setCursor(Qt::PointingHandCursor);
        m_handCursor = true;
    }
    const QModelIndex index = indexFromItem(node);
    if (anchor == m_lastAnchor && index == m_lastAnchorNode)
        return;
    if (!m_lastAnchor.empty() && OnAnchorExit)
        OnAnchorExit(*this, itemFromIndex(m_lastAnchorNode), m_lastAnchor);
    m_lastAnchor = anchor;
    m_lastAnchorNode = index;
    if (OnAnchorEnter)
        OnAnchorEnter(*this, node, anchor);
}

void TMarkupTreeView::leaveEvent(QEvent* event)
{
    QTreeWidget::leaveEvent(event);
    PointerAt(QPoint(-1, -1));
}

void TMarkupTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(*this);
}

void TMarkupTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // The selection covers the node's text only, never the indentation in front of it.
    painter->fillRect(rect, palette().color(QPalette::Base));
    QTreeWidgetItem* node = itemFromIndex(index);
    if (!node)
        return;
    QStyleOption opt;
    opt.initFrom(this);
    opt.rect = QRect(rect.right() - indentation() + 1, rect.top(), indentation(), rect.height());
    opt.state = QStyle::State_Item | QStyle::State_Enabled;
    if (node->childCount() > 0)
        opt.state |= QStyle::State_Children;
    if (node->isExpanded())
        opt.state |= QStyle::State_Open;
    QTreeWidgetItem* parent = node->parent();
    const int at = parent ? parent->indexOfChild(node) : indexOfTopLevelItem(node);
    const int siblings = parent ? parent->childCount() : topLevelItemCount();
    if (at + 1 < siblings)
        opt.state |= QStyle::State_Sibling;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, painter, this);
}
