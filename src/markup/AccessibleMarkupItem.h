/*
 * Declares the accessible list item for one conversation line. The item is both a
 * QAccessibleInterface and the MarkupLinkOwner of its links, so each link asks it for its window,
 * area, state and validity. It has no QObject and answers no hit test.
 */
#pragma once
#include "markup/AccessibleMarkupLink.h"

#include <QPersistentModelIndex>
#include <QPointer>

class AccessibleMarkupList;
class TMarkupListBox;

// One line of the list box: a list item named by the words of its markup, its links as
// children.
class AccessibleMarkupItem : public QAccessibleInterface, public MarkupLinkOwner
{
public:
    AccessibleMarkupItem(const AccessibleMarkupList& list, int row);

    // -1 once the item is gone.
    int Row() const;

    bool isValid() const override { return Row() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

    QAccessibleInterface* OwnerInterface() override { return this; }
    std::vector<MarkupLink> Links() const override;
    void FollowLink(const std::string& target) override;

private:
    // Held by reference: the parent list must outlive its items.
    const AccessibleMarkupList& m_list;
    // Becomes null when the list box is destroyed, which makes every query return empty.
    QPointer<TMarkupListBox> m_view;
    // Follows its row when lines above it are removed and becomes invalid when its own row is
    // removed.
    QPersistentModelIndex m_index;
};
