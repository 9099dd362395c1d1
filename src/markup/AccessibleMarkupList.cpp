/*
 * Exposes a TMarkupListBox's rows to screen readers as list children, one interface per row. Each
 * interface is made on demand and kept in m_parts, keyed by the row's item. Link interfaces live
 * in the same store under the same item with their link number, so they are released together with
 * their row. Before the model resets, removes rows or changes its layout, every cached interface
 * is released. Rows inserted while an assistive client listens are announced as created objects.
 */
#include "markup/AccessibleMarkupList.h"

#include "markup/AccessibleMarkupItem.h"
#include "markup/TMarkupListBox.h"

AccessibleMarkupList::AccessibleMarkupList(TMarkupListBox* list) : QAccessibleWidget(list, QAccessible::List)
{
    QAbstractItemModel* model = list->model();
    // Row interfaces are built with their row number, which may shift after any of these changes,
    // so all of them are released and made again lazily on the next query.
    auto forget = [this] { m_parts.Clear(); };
    // m_connections is the context object, so these connections end when this interface is
    // destroyed and the lambdas never run on a dead this.
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, &m_connections, forget);
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &m_connections, forget);
    QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, &m_connections, forget);
    // A new line of a conversation is announced as a new child of the list.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_connections,
                     [this](const QModelIndex&, int first, int last) {
                         // No event is built when no assistive client listens; building one would
                         // also make the row interfaces.
                         if (!QAccessible::isActive())
                             return;
                         for (int row = first; row <= last; ++row) {
                             QAccessibleEvent event(Item(List()->item(row)), QAccessible::ObjectCreated);
                             QAccessible::updateAccessibility(&event);
                         }
                     });
}

TMarkupListBox* AccessibleMarkupList::List() const
{
    return static_cast<TMarkupListBox*>(object());
}

QAccessibleInterface* AccessibleMarkupList::Item(QListWidgetItem* item) const
{
    if (!item)
        return nullptr;
    // The row is captured when the interface is first made; sub -1 marks the row itself in the
    // cache, as opposed to its links.
    const int row = List()->row(item);
    return m_parts.Get(item, -1, [this, row] { return new AccessibleMarkupItem(*this, row); });
}

QAccessibleInterface* AccessibleMarkupList::Link(QListWidgetItem* item, int number) const
{
    // Making or finding the row's interface first means a link is never cached without its owner.
    auto* owner = static_cast<AccessibleMarkupItem*>(Item(item));
    if (!owner)
        return nullptr;
    return m_parts.Get(item, number, [owner, number] { return new AccessibleMarkupLink(*owner, number); });
}

int AccessibleMarkupList::childCount() const
{
    return List()->count();
}

QAccessibleInterface* AccessibleMarkupList::child(int index) const
{
    return Item(List()->item(index));
}

int AccessibleMarkupList::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* item = dynamic_cast<const AccessibleMarkupItem*>(child);
    // Only row interfaces are children; links and unrelated interfaces give -1.
    return item ? item->Row() : -1;
}

QAccessibleInterface* AccessibleMarkupList::childAt(int x, int y) const
{
    TMarkupListBox* list = List();
    // x and y are screen coordinates while itemAt wants viewport ones; a point on no row gives a
    // null item and so a null interface.
    return Item(list->itemAt(list->viewport()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* AccessibleMarkupList::focusChild() const
{
    TMarkupListBox* list = List();
    return list->hasFocus() ? Item(list->currentItem()) : nullptr;
}
