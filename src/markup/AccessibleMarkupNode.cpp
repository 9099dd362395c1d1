/*
 * Provides the accessible interface for one tree node. The node is identified by a persistent
 * model index rather than an item pointer, so each query looks the item up again and the interface
 * reports itself invalid once the row is gone. Children are the node's child items first, then its
 * markup links; both come from the owning AccessibleMarkupTree's cache, so asking twice returns
 * the same interface. Role and check state follow the node's image index, and the name is the
 * node's reading flattened to one line. Actions and link following are queued on the view's event
 * loop and find the node again when they run.
 */
#include "markup/AccessibleMarkupNode.h"

#include "markup/AccessibleMarkupTree.h"
#include "markup/TMarkupTreeView.h"
#include "platform/Codec1252.h"

#include <QTimer>

AccessibleMarkupNode::AccessibleMarkupNode(const AccessibleMarkupTree& tree, QTreeWidgetItem* node)
    : m_tree(tree), m_view(tree.Tree()), m_index(tree.Tree()->indexFromItem(node))
{}

QTreeWidgetItem* AccessibleMarkupNode::Node() const
{
    // m_view is a QPointer and turns null when the view is destroyed; the persistent index turns
    // invalid when its row is removed.
    return m_view && m_index.isValid() ? m_view->NodeFromIndex(m_index) : nullptr;
}

bool AccessibleMarkupNode::isValid() const
{
    return Node() != nullptr;
}

QWindow* AccessibleMarkupNode::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleMarkupNode::parent() const
{
    QTreeWidgetItem* node = Node();
    if (node && node->parent())
        return m_tree.Node(node->parent());
    // Top-level nodes report the tree itself as their parent.
    return const_cast<AccessibleMarkupTree*>(&m_tree);
}

int AccessibleMarkupNode::childCount() const
{
    QTreeWidgetItem* node = Node();
    // Example: a node with 2 child items and 3 links reports 5 children.
    return node ? node->childCount() + static_cast<int>(Links().size()) : 0;
}

QAccessibleInterface* AccessibleMarkupNode::child(int index) const
{
    QTreeWidgetItem* node = Node();
    if (!node || index < 0)
        return nullptr;
    if (index < node->childCount())
        return m_tree.Node(node->child(index));
    // Example: with 2 child items, index 3 gives link 1 (the second link), and index 5 lies past 3
    // links and gives null.
    const int link = index - node->childCount();
    return link < static_cast<int>(Links().size()) ? m_tree.Link(node, link) : nullptr;
}

int AccessibleMarkupNode::indexOfChild(const QAccessibleInterface* child) const
{
    const int count = childCount();
    // A linear search by pointer; this works because child() hands back cached interfaces, so the
    // same part always has the same address.
    for (int i = 0; i < count; ++i) {
        if (this->child(i) == child)
            return i;
    }
    return -1;
}

QAccessibleInterface* AccessibleMarkupNode::childAt(int x, int y) const
{
    QTreeWidgetItem* node = Node();
    // A collapsed node shows none of its children on screen.
    if (!node || !node->isExpanded())
        return nullptr;
    QTreeWidgetItem* at = m_view->itemAt(m_view->viewport()->mapFromGlobal(QPoint(x, y)));
    // Walks up from the hit row until it reaches a direct child of this node; a row outside this
    // subtree ends at a top-level item, which fails the test below.
    while (at && at->parent() && at->parent() != node)
        at = at->parent();
    return at && at->parent() == node ? m_tree.Node(at) : nullptr;
}

QString AccessibleMarkupNode::text(QAccessible::Text t) const
{
    QTreeWidgetItem* node = Node();
    if (t != QAccessible::Name || !node)
        return {};
    return Cp1252ToQString(m_view->Reading(node).OneLine());
}

QRect AccessibleMarkupNode::rect() const
{
    QTreeWidgetItem* node = Node();
    if (!node)
        return {};
    const QRect row = m_view->visualItemRect(node);
    // visualItemRect is in viewport coordinates and is invalid for rows that are not laid out,
    // such as rows under a collapsed parent; a valid rect is moved to screen coordinates.
    return row.isValid() ? QRect(m_view->viewport()->mapToGlobal(row.topLeft()), row.size()) : QRect();
}

QAccessible::Role AccessibleMarkupNode::role() const
{
    switch (TMarkupTreeView::ImageIndex(Node())) {
    case TMarkupTreeView::CheckClear:
    case TMarkupTreeView::CheckTicked:
        return QAccessible::CheckBox;
    case TMarkupTreeView::RadioOff:
    case TMarkupTreeView::RadioOn:
        return QAccessible::RadioButton;
    default:
        return QAccessible::TreeItem;
    }
}

QAccessible::State AccessibleMarkupNode::state() const
{
    QAccessible::State s;
    QTreeWidgetItem* node = Node();
    if (!node) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = m_view->selectionModel()->isSelected(m_index);
    // The node counts as focused only while the view itself has focus and this node is its current
    // item.
    s.focused = m_view->hasFocus() && m_view->currentItem() == node;
    const int image = TMarkupTreeView::ImageIndex(node);
    if (TMarkupTreeView::HasBox(node)) {
        s.checkable = true;
        // A ticked check box and a selected radio button both count as checked.
        s.checked = image == TMarkupTreeView::CheckTicked || image == TMarkupTreeView::RadioOn;
    }
    if (node->childCount() > 0) {
        s.expandable = true;
        s.expanded = node->isExpanded();
        s.collapsed = !node->isExpanded();
    }
    // Any collapsed ancestor, at any depth, hides the node.
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) {
        if (!up->isExpanded())
            s.invisible = true;
    }
    // Offscreen is reported only for rows that are not already invisible, when the row lies
    // outside the viewport, for example because it is scrolled away.
    if (!s.invisible && !m_view->viewport()->rect().intersects(m_view->visualItemRect(node)))
        s.offscreen = true;
    return s;
}

void* AccessibleMarkupNode::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is offered; every other interface type gives null.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList AccessibleMarkupNode::actionNames() const
{
    QStringList names;
    // Actions are listed in this order: toggle (only for nodes with a box), focus, then menu when
    // the view has a keyboard-menu handler.
    if (TMarkupTreeView::HasBox(Node()))
        names << toggleAction();
    names << setFocusAction();
    if (m_view && m_view->OnKeyboardMenu)
        names << showMenuAction();
    return names;
}

void AccessibleMarkupNode::doAction(const QString& actionName)
{
    // The screen reader waits for its request: what the action opens (a menu, a modal window)
    // runs after it has returned.
    QTimer::singleShot(0, m_view.data(), [view = m_view, index = m_index, actionName] {
        // The lambda carries copies of the view pointer, index and action name instead of this,
        // because the tree's cache may delete this interface before the timer fires. The view as
        // context object drops the call if the view is destroyed, and a node that has vanished
        // ends it here.
        QTreeWidgetItem* node = view && index.isValid() ? view->NodeFromIndex(index) : nullptr;
        if (!node)
            return;
        if (actionName == toggleAction()) {
            view->ToggleCheckBox(node);
        } else if (actionName == setFocusAction()) {
            view->setCurrentItem(node);
            view->setFocus(Qt::OtherFocusReason);
        } else if (actionName == showMenuAction()) {
            view->setCurrentItem(node);
            view->ShowNodeMenu(node);
        }
    });
}

QStringList AccessibleMarkupNode::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == toggleAction())
        return {QStringLiteral("Space")};
    if (actionName == showMenuAction())
        return {QStringLiteral("Shift+F10")};
    return {};
}

std::vector<MarkupLink> AccessibleMarkupNode::Links() const
{
    QTreeWidgetItem* node = Node();
    // The links are parsed from the node's reading on every call; a vanished node has none.
    return node ? m_view->Reading(node).Links : std::vector<MarkupLink>();
}

void AccessibleMarkupNode::FollowLink(const std::string& target)
{
    // Deferred in the same way as doAction, with copies instead of this, so the call outlives this
    // interface.
    QTimer::singleShot(0, m_view.data(), [view = m_view, index = m_index, target] {
        if (view && index.isValid())
            view->ClickAnchor(view->NodeFromIndex(index), target);
    });
}
