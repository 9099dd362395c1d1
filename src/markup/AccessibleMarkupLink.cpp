/*
 * Implements one link of a markup text, read entirely through its owner. The name, area,
 * visibility and validity come from the owner's current links and state, and the number picks the
 * link by position. Pressing the link asks the owner to follow that link's target.
 */
#include "markup/AccessibleMarkupLink.h"

#include "platform/Codec1252.h"

bool AccessibleMarkupLink::isValid() const
{
    QAccessibleInterface* owner = m_owner.OwnerInterface();
    // The link exists only while the owner does and still has that many links: number 2 with two
    // links left is invalid.
    return owner && owner->isValid() && m_number < static_cast<int>(m_owner.Links().size());
}

QWindow* AccessibleMarkupLink::window() const
{
    QAccessibleInterface* owner = m_owner.OwnerInterface();
    return owner ? owner->window() : nullptr;
}

QString AccessibleMarkupLink::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid())
        return {};
    return Cp1252ToQString(m_owner.Links()[static_cast<size_t>(m_number)].Text);
}

QRect AccessibleMarkupLink::rect() const
{
    // The words of a link are laid out with the rest of the text: the owner's area holds them.
    QAccessibleInterface* owner = m_owner.OwnerInterface();
    return owner ? owner->rect() : QRect();
}

QAccessible::State AccessibleMarkupLink::state() const
{
    QAccessible::State s;
    s.linked = true;
    QAccessibleInterface* owner = m_owner.OwnerInterface();
    if (owner) {
        const QAccessible::State o = owner->state();
        s.invisible = o.invisible;
        s.offscreen = o.offscreen;
    }
    return s;
}

void* AccessibleMarkupLink::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is offered; other interface types get null.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList AccessibleMarkupLink::actionNames() const
{
    return {pressAction()};
}

void AccessibleMarkupLink::doAction(const QString& actionName)
{
    // Validity is checked again at the press, because the owner's links may have changed since the
    // link was created.
    if (actionName == pressAction() && isValid())
        m_owner.FollowLink(m_owner.Links()[static_cast<size_t>(m_number)].Target);
}
