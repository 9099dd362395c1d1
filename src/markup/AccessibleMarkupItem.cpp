/*
 * Exposes one conversation line to screen readers. The item keeps a guarded pointer to the list
 * box and a persistent index, so once the view is destroyed or the row removed, Row reports -1 and
 * every query returns an empty or invalid answer. Its name and its link children come from the
 * view's Reading of the row, while the parent AccessibleMarkupList creates the link interfaces.
 * Following a link is put off to the event loop.
 */
#include "markup/AccessibleMarkupItem.h"

#include "markup/AccessibleMarkupList.h"
#include "markup/TMarkupListBox.h"
#include "platform/Codec1252.h"

#include <QTimer>

AccessibleMarkupItem::AccessibleMarkupItem(const AccessibleMarkupList& list, int row)
    : m_list(list), m_view(list.List()), m_index(list.List()->model()->index(row, 0))
{}

int AccessibleMarkupItem::Row() const
{
    // -1 covers both a destroyed view and a removed row.
    return m_view && m_index.isValid() ? m_index.row() : -1;
}

QWindow* AccessibleMarkupItem::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleMarkupItem::parent() const
{
    return const_cast<AccessibleMarkupList*>(&m_list);
}

int AccessibleMarkupItem::childCount() const
{
    return static_cast<int>(Links().size());
}

QAccessibleInterface* AccessibleMarkupItem::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // The parent list supplies the link interface for this row's item and the link's position.
    return m_list.Link(m_view->item(Row()), index);
}

int AccessibleMarkupItem::indexOfChild(const QAccessibleInterface* child) const
{
    const int count = childCount();
    for (int i = 0; i < count; ++i) {
        if (this->child(i) == child)
            return i;
    }
    return -1;
}

QString AccessibleMarkupItem::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || Row() < 0)
        return {};
    return Cp1252ToQString(m_view->Reading(Row()).OneLine());
}

QRect AccessibleMarkupItem::rect() const
{
    if (Row() < 0)
        return {};
    const QRect r = m_view->visualItemRect(m_view->item(Row()));
    // The item's area inside the viewport is mapped to screen coordinates; an item with no visual
    // area gives an empty rect.
    return r.isValid() ? QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size()) : QRect();
}

QAccessible::State AccessibleMarkupItem::state() const
{
    QAccessible::State s;
    const int row = Row();
    if (row < 0) {
        s.invalid = true;
        return s;
    }
    QListWidgetItem* item = m_view->item(row);
    s.selectable = true;
    s.focusable = true;
    s.selected = item->isSelected();
    s.focused = m_view->hasFocus() && m_view->currentRow() == row;
    // A line scrolled out of the viewport is marked offscreen.
    if (!m_view->viewport()->rect().intersects(m_view->visualItemRect(item)))
        s.offscreen = true;
    return s;
}

std::vector<MarkupLink> AccessibleMarkupItem::Links() const
{
    const int row = Row();
    return row >= 0 ? m_view->Reading(row).Links : std::vector<MarkupLink>();
}

void AccessibleMarkupItem::FollowLink(const std::string& target)
{
    // The view, index and target are copied into the call, and the row is checked again when it
    // runs, because the line or the view may be gone by then.
    QTimer::singleShot(0, m_view.data(), [view = m_view, index = m_index, target] {
        if (view && index.isValid())
            view->ClickAnchor(index.row(), target);
    });
}
