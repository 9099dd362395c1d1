#pragma once
#include "markup/AccessibleParts.h"

#include <QAccessibleWidget>
#include <QObject>

class QListWidgetItem;
class TMarkupListBox;

// The list box as screen readers see it: one list item per row, in row order, each with its
// links (see AccessibleMarkupItem).
class AccessibleMarkupList : public QAccessibleWidget
{
public:
    explicit AccessibleMarkupList(TMarkupListBox* list);

    TMarkupListBox* List() const;
    QAccessibleInterface* Item(QListWidgetItem* item) const;
    QAccessibleInterface* Link(QListWidgetItem* item, int number) const;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    mutable AccessibleParts m_parts;
    QObject m_connections;
};
