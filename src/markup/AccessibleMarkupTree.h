#pragma once
#include "markup/AccessibleParts.h"

#include <QAccessibleWidget>
#include <QObject>

class QTreeWidgetItem;
class TMarkupTreeView;

// The tree as screen readers see it: its top-level nodes as children, each node with its child
// nodes and then its links (see AccessibleMarkupNode).
class AccessibleMarkupTree : public QAccessibleWidget
{
public:
    explicit AccessibleMarkupTree(TMarkupTreeView* tree);

    TMarkupTreeView* Tree() const;
    // The interface of a node; null for null.
    QAccessibleInterface* Node(QTreeWidgetItem* node) const;
    // The interface of link number of owner, a node interface.
    QAccessibleInterface* Link(QTreeWidgetItem* node, int number) const;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    // Nodes go away when the tree is rebuilt; their interfaces go with them.
    void Forget();

    mutable AccessibleParts m_parts;
    QObject m_connections;
};
