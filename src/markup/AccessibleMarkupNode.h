#pragma once
#include "markup/AccessibleMarkupLink.h"

#include <QPersistentModelIndex>
#include <QPointer>

class AccessibleMarkupTree;
class QTreeWidgetItem;
class TMarkupTreeView;

// One node of the tree: a tree item, or a check box (radio button) with its state for a node
// that has one; named by the words of its markup. Its children are its child nodes, then its
// links. Actions: toggle for a box, focus, and the node's menu.
class AccessibleMarkupNode : public QAccessibleInterface, public QAccessibleActionInterface, public MarkupLinkOwner
{
public:
    AccessibleMarkupNode(const AccessibleMarkupTree& tree, QTreeWidgetItem* node);

    // Null once the node is gone.
    QTreeWidgetItem* Node() const;

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    QAccessibleInterface* OwnerInterface() override { return this; }
    std::vector<MarkupLink> Links() const override;
    void FollowLink(const std::string& target) override;

private:
    const AccessibleMarkupTree& m_tree;
    QPointer<TMarkupTreeView> m_view;
    QPersistentModelIndex m_index;
};
