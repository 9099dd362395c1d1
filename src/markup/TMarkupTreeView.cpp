/*
 * Draws each node's text as markup through the item delegate and keeps a node's check box or radio
 * state in its image index. Left presses run through HandleLeftPress. A press in the BoxBand strip
 * left of the text toggles a box or switches a radio on; otherwise AnchorAt lays the markup out
 * again to find the link under the pointer. Space, Shift+F10 and Enter reach the same actions as
 * the mouse. Pointer moves keep the last anchor and its node so the cursor and the enter and exit
 * events change only when the anchor under the pointer changes. Focus, current and selection
 * changes are passed on to MarkupAccessibility.
 */
#include "markup/TMarkupTreeView.h"

#include "markup/DrawMarkup.h"
#include "markup/MarkupAccessibility.h"
#include "markup/MarkupPalette.h"
#include "markup/MarkupTreeDelegate.h"
#include "markup/MarkupTreeNode.h"
#include "markup/QtCanvas.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Width of the strip before the markup that holds a check box or radio button. HandleLeftPress
// hit-tests it and MarkupLeft shifts the text by it, so a change here moves both.
constexpr int BoxBand = 16;
} // namespace

TMarkupTreeView::TMarkupTreeView(QWidget* parent, const QString& pictureFolder)
    : QTreeWidget(parent), m_pictures(pictureFolder)
{
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    // With stretching off and the section sized to its contents, the column can grow wider than
    // the viewport, so long node texts scroll sideways instead of being cut.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setItemDelegate(new MarkupTreeDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Node markup sets dark colours: the tree keeps the light background it is designed on.
    KeepDesignedColors(*this);
    MarkupAccessibility::Install(*this);
}

QTreeWidgetItem* TMarkupTreeView::AddNode(QTreeWidgetItem* parent, const std::string& markup)
{
    QTreeWidgetItem* node = CreateNode(markup);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

QTreeWidgetItem* TMarkupTreeView::CreateNode(const std::string& markup, int imageIndex)
{
    return new MarkupTreeNode(markup, imageIndex);
}

namespace {
const MarkupTreeNode* AsNode(const QTreeWidgetItem* item)
{
    // Any item of another type gives null, so the accessors below return empty text, NoCheck or
    // false instead of casting a foreign item.
    return item && item->type() == MarkupTreeNode::NodeType ? static_cast<const MarkupTreeNode*>(item) : nullptr;
}
} // namespace

std::string TMarkupTreeView::NodeText(const QTreeWidgetItem* node)
{
    const MarkupTreeNode* n = AsNode(node);
    return n ? n->Markup() : std::string();
}

void TMarkupTreeView::SetNodeText(QTreeWidgetItem* node, const std::string& markup)
{
    // Items that are not MarkupTreeNode are left unchanged without any notice.
    if (node && node->type() == MarkupTreeNode::NodeType)
        static_cast<MarkupTreeNode*>(node)->SetMarkup(markup);
}

int TMarkupTreeView::ImageIndex(const QTreeWidgetItem* node)
{
    const MarkupTreeNode* n = AsNode(node);
    return n ? n->ImageIndex() : NoCheck;
}

void TMarkupTreeView::SetImageIndex(QTreeWidgetItem* node, int index)
{
    if (node && node->type() == MarkupTreeNode::NodeType)
        static_cast<MarkupTreeNode*>(node)->SetImageIndex(index);
}

void TMarkupTreeView::SetNodeCheck(QTreeWidgetItem* node, bool ticked)
{
    SetImageIndex(node, ticked ? CheckTicked : CheckClear);
}

bool TMarkupTreeView::HasBox(const QTreeWidgetItem* node)
{
    const MarkupTreeNode* n = AsNode(node);
    return n && n->HasBox();
}

void TMarkupTreeView::SetItemHeight(int pixels)
{
    m_itemHeight = pixels;
    // Lays the rows out again so the new height takes effect at once.
    doItemsLayout();
}

QRect TMarkupTreeView::TextArea(QTreeWidgetItem* node) const
{
    return visualItemRect(node);
}

int TMarkupTreeView::MarkupLeft(const QRect& textArea, const QTreeWidgetItem* node)
{
    // Example: a text area starting at x 40 gives 58 for a node with a box (40 + 2 + 16) and 42
    // without one.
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
    // The right edge is at least the viewport width, so a link beyond the item's own rectangle can
    // still be hit.
    const int right = std::max(area.right() + 1, viewport()->width());
    const std::string text = NodeText(node) + " ";
    QtCanvas canvas(viewport(), palette(), BaseFont());
    MarkupOptions o;
    o.MeasureOnly = true;
    o.HitTestOnly = true;
    o.Images = HTMLImages;
    o.Pictures = &m_pictures;
    // First pass: it only measures, to learn the markup's height for the vertical centring below.
    const MarkupResult size = DrawMarkup(canvas, text, {left, area.top(), right, area.bottom() + 1}, o);
    int top = area.top();
    // Centres the markup in the row. Example: a 20-pixel row with 14-pixel markup starts 3 pixels
    // lower; taller markup keeps the row's top.
    if (size.Height < area.height())
        top += (area.height() - size.Height) / 2;
    o.MouseX = pos.x();
    o.MouseY = pos.y();
    // Second pass at the mouse position, in a rectangle at least as tall as the row; its Anchor is
    // the target, empty off any link.
    return DrawMarkup(canvas, text, {left, top, right, top + std::max(size.Height, area.height())}, o).Anchor;
}

void TMarkupTreeView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A right press reaches the base tree, and so selects the node, only when RightClickSelect is
    // set; other buttons always do. OnMouseDown follows for every button.
    if (event->button() != Qt::RightButton || RightClickSelect)
        QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        HandleLeftPress(pos);
    if (OnMouseDown)
        OnMouseDown(*this, event->button(), pos);
}

void TMarkupTreeView::PressLeftAt(const QPoint& pos)
{
    // The node is made current first, so handlers raised below see it selected.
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
    // The band test is strict on both sides. Example: area left 40 accepts x from 41 to 55.
    const bool inBand = pos.x() > area.left() && pos.x() < area.left() + BoxBand;
    const int image = ImageIndex(node);
    // A box toggle ends the press here, with no anchor test.
    if ((image == CheckClear || image == CheckTicked) && inBand) {
        ToggleCheck(node);
        return;
    }
    // Root radio nodes never switch. Switching does not return, so the same press still goes on to
    // the anchor test.
    if (image == RadioOff && node->parent() && inBand)
        SwitchRadioOn(node);
    const std::string anchor = AnchorAt(node, pos);
    if (!anchor.empty() && OnAnchorClick)
        OnAnchorClick(*this, node, anchor);
}

void TMarkupTreeView::ToggleCheck(QTreeWidgetItem* node)
{
    // ticked is the new state: a clear box becomes ticked and a ticked one clear.
    const bool ticked = ImageIndex(node) == CheckClear;
    SetImageIndex(node, ticked ? CheckTicked : CheckClear);
    // Only this row is repainted; SwitchRadioOn repaints the whole viewport because sibling rows
    // change too.
    viewport()->update(visualItemRect(node));
    MarkupAccessibility::TreeNodeChecked(*this, node);
    if (OnCheckBoxClick)
        OnCheckBoxClick(*this, node, ticked);
}

void TMarkupTreeView::ToggleCheckBox(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The same rules as a press in the band, with no position, for the keyboard and screen
    // readers.
    const int image = ImageIndex(node);
    if (image == CheckClear || image == CheckTicked)
        ToggleCheck(node);
    else if (image == RadioOff && node->parent())
        SwitchRadioOn(node);
}

void TMarkupTreeView::ClickAnchor(QTreeWidgetItem* node, const std::string& target)
{
    if (node && !target.empty() && OnAnchorClick)
        OnAnchorClick(*this, node, target);
}

void TMarkupTreeView::ShowNodeMenu(QTreeWidgetItem* node)
{
    if (!node || !OnKeyboardMenu)
        return;
    scrollToItem(node);
    const QRect row = visualItemRect(node);
    // Set while the handler runs, which may be modal, so a menu request coming from the same key
    // press opens no second menu.
    m_menuOpen = true;
    // The menu is placed 16 pixels right of the row's left edge at its bottom, in screen
    // coordinates.
    OnKeyboardMenu(*this, node, viewport()->mapToGlobal(QPoint(row.left() + 16, row.bottom())));
    m_menuOpen = false;
}

MarkupReading TMarkupTreeView::Reading(const QTreeWidgetItem* node) const
{
    return ReadMarkup(NodeText(node), ImageText);
}

void TMarkupTreeView::SwitchRadioOn(QTreeWidgetItem* node)
{
    QTreeWidgetItem* parent = node->parent();
    // Every sibling radio that is on is turned off before this node is switched on, so one
    // parent's radios end with only this one on. Check boxes among the siblings are untouched.
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (ImageIndex(parent->child(i)) == RadioOn)
            SetImageIndex(parent->child(i), RadioOff);
    }
    SetImageIndex(node, RadioOn);
    viewport()->update();
    MarkupAccessibility::TreeNodeChecked(*this, node);
    if (OnRadioClick)
        OnRadioClick(*this, node);
}

void TMarkupTreeView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // Space is always consumed, even on a node without a box.
        ToggleCheckBox(currentItem());
        return;
    case Qt::Key_F10:
        // Shift+F10 opens the node's menu; some platforms send it as a context menu request too.
        if (event->modifiers() != Qt::ShiftModifier)
            break;
        ShowNodeMenu(currentItem());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter does what a double click does; it never reaches a dialog's default button.
        if (currentItem() && OnDblClick)
            OnDblClick(*this);
        return;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

void TMarkupTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse opens menus through OnMouseDown; the menu key and Shift+F10 land here.
    if (event->reason() == QContextMenuEvent::Keyboard && currentItem() && OnKeyboardMenu) {
        // If Shift+F10 already opened the menu from keyPressEvent, the request is only accepted.
        // Mouse requests go to the base tree.
        if (!m_menuOpen)
            ShowNodeMenu(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::contextMenuEvent(event);
}

void TMarkupTreeView::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    MarkupAccessibility::TreeNodeFocused(*this, currentItem());
}

// The base tree view numbers its rows for screen readers in a flat table of its own; these
// nodes are told by the node itself instead.
void TMarkupTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // Reported only while focused; focusInEvent reports the current node when focus arrives.
    if (hasFocus())
        MarkupAccessibility::TreeNodeFocused(*this, itemFromIndex(current));
}

void TMarkupTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    // Deselected nodes are reported before the newly selected ones.
    for (const QModelIndex& index : deselected.indexes())
        MarkupAccessibility::TreeNodeSelected(*this, itemFromIndex(index));
    for (const QModelIndex& index : selected.indexes())
        MarkupAccessibility::TreeNodeSelected(*this, itemFromIndex(index));
}

void TMarkupTreeView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
    PointerAt(event->position().toPoint());
}

void TMarkupTreeView::PointerAt(const QPoint& pos)
{
    QTreeWidgetItem* node = itemAt(pos);
    // AnchorAt gives empty for a null node, so a pointer off every row counts as off any anchor.
    const std::string anchor = AnchorAt(node, pos);
    if (anchor.empty()) {
        if (m_handCursor) {
            viewport()->unsetCursor();
            m_handCursor = false;
        }
        // The exit names the node found through the persistent index; if that node is gone,
        // itemFromIndex gives null.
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
    // Moving within the same link raises nothing more; moving straight from one link to another
    // raises the exit before the new enter.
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
    // (-1, -1) lies outside the viewport, so no node is found, any open anchor gets its exit and
    // the cursor is reset.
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
    // The branch indicator fills the last indentation-wide slot at the right of rect, right next
    // to the node's text.
    opt.rect = QRect(rect.right() - indentation() + 1, rect.top(), indentation(), rect.height());
    opt.state = QStyle::State_Item | QStyle::State_Enabled;
    if (node->childCount() > 0)
        opt.state |= QStyle::State_Children;
    if (node->isExpanded())
        opt.state |= QStyle::State_Open;
    QTreeWidgetItem* parent = node->parent();
    const int at = parent ? parent->indexOfChild(node) : indexOfTopLevelItem(node);
    const int siblings = parent ? parent->childCount() : topLevelItemCount();
    // Sibling tells the style that a line goes on below. Example: the third of three children has
    // at 2 and siblings 3, so it gets none.
    if (at + 1 < siblings)
        opt.state |= QStyle::State_Sibling;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, painter, this);
}
