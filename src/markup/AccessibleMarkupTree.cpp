/*
 * Exposes a TMarkupTreeView to screen readers as a tree whose children are its top-level items.
 * Deeper nodes and their links are reached through AccessibleMarkupNode, which asks this object
 * for them. As a result every interface lives in the one m_parts cache, keyed by item pointer with
 * sub -1 for the node and the link number for its links. Before the model resets, removes rows or
 * changes layout, the whole cache is released. After a reset, insertion or removal, a reorder
 * event tells the screen reader to read the tree again.
 */
#include "markup/AccessibleMarkupTree.h"

#include "markup/AccessibleMarkupNode.h"
#include "markup/TMarkupTreeView.h"

AccessibleMarkupTree::AccessibleMarkupTree(TMarkupTreeView* tree) : QAccessibleWidget(tree, QAccessible::Tree)
{
    QAbstractItemModel* model = tree->model();
    auto forget = [this] { Forget(); };
    // The cache is cleared before the change, while the item pointers used as keys still name the
    // items their interfaces were made for.
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, &m_connections, forget);
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &m_connections, forget);
    QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, &m_connections, forget);
    auto reordered = [this] {
        // Skipped when no assistive client is active.
        if (!QAccessible::isActive())
            return;
        QAccessibleEvent event(object(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, &m_connections, reordered);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_connections, reordered);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_connections, reordered);
}

TMarkupTreeView* AccessibleMarkupTree::Tree() const
{
    return static_cast<TMarkupTreeView*>(object());
}

void AccessibleMarkupTree::Forget()
{
    m_parts.Clear();
}

QAccessibleInterface* AccessibleMarkupTree::Node(QTreeWidgetItem* node) const
{
    if (!node)
        return nullptr;
    return m_parts.Get(node, -1, [this, node] { return new AccessibleMarkupNode(*this, node); });
}

QAccessibleInterface* AccessibleMarkupTree::Link(QTreeWidgetItem* node, int number) const
{
    // The node's interface is made or found first; its address is the owner the link reports to.
    auto* owner = static_cast<AccessibleMarkupNode*>(Node(node));
    if (!owner)
        return nullptr;
    return m_parts.Get(node, number, [owner, number] { return new AccessibleMarkupLink(*owner, number); });
}

int AccessibleMarkupTree::childCount() const
{
    return Tree()->topLevelItemCount();
}

QAccessibleInterface* AccessibleMarkupTree::child(int index) const
{
    return Node(Tree()->topLevelItem(index));
}

int AccessibleMarkupTree::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* node = dynamic_cast<const AccessibleMarkupNode*>(child);
    // Only top-level nodes, whose items have no parent, are direct children; a vanished node gives
    // -1.
    if (!node || !node->Node() || node->Node()->parent())
        return -1;
    return Tree()->indexOfTopLevelItem(node->Node());
}

QAccessibleInterface* AccessibleMarkupTree::childAt(int x, int y) const
{
    TMarkupTreeView* tree = Tree();
    QTreeWidgetItem* node = tree->itemAt(tree->viewport()->mapFromGlobal(QPoint(x, y)));
    // A hit on a nested row is reported as its top-level ancestor, the direct child that contains
    // it.
    while (node && node->parent())
        node = node->parent();
    return Node(node);
}

QAccessibleInterface* AccessibleMarkupTree::focusChild() const
{
    TMarkupTreeView* tree = Tree();
    return tree->hasFocus() ? Node(tree->currentItem()) : nullptr;
}
