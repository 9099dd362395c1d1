/*
 * Presents a TMarkupPopupWindow to screen readers. Its name is the window's accessible name when
 * one is set, otherwise the popup's reading as one line. Its children are the links found in that
 * reading, made on demand and cached under a null part key. Links are reread from the popup each
 * time they are counted, so Forget must clear the cache whenever the text changes. Following a
 * link is queued on the popup's event loop.
 */
#include "markup/AccessibleMarkupPopup.h"

#include "markup/TMarkupPopupWindow.h"
#include "platform/Codec1252.h"

#include <QPointer>
#include <QTimer>

AccessibleMarkupPopup::AccessibleMarkupPopup(TMarkupPopupWindow* popup)
    : QAccessibleWidget(popup, QAccessible::Notification)
{}

TMarkupPopupWindow* AccessibleMarkupPopup::Popup() const
{
    return static_cast<TMarkupPopupWindow*>(object());
}

QString AccessibleMarkupPopup::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return QAccessibleWidget::text(t);
    const QString name = Popup()->accessibleName();
    return name.isEmpty() ? Cp1252ToQString(Popup()->Reading().OneLine()) : name;
}

int AccessibleMarkupPopup::childCount() const
{
    return static_cast<int>(Links().size());
}

QAccessibleInterface* AccessibleMarkupPopup::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    auto* self = const_cast<AccessibleMarkupPopup*>(this);
    // Every link uses the null part key with its link number as sub; this store holds only this
    // popup's links, so the keys never clash.
    return m_parts.Get(nullptr, index, [self, index] { return new AccessibleMarkupLink(*self, index); });
}

int AccessibleMarkupPopup::indexOfChild(const QAccessibleInterface* child) const
{
    const int count = childCount();
    for (int i = 0; i < count; ++i) {
        if (this->child(i) == child)
            return i;
    }
    return -1;
}

std::vector<MarkupLink> AccessibleMarkupPopup::Links() const
{
    return Popup()->Reading().Links;
}

void AccessibleMarkupPopup::FollowLink(const std::string& target)
{
    // Guarded by a QPointer copy rather than this, with the popup as context object so the call is
    // dropped if the popup is destroyed first; a popup without an anchor handler ignores the
    // request.
    QTimer::singleShot(0, Popup(), [popup = QPointer<TMarkupPopupWindow>(Popup()), target] {
        if (popup && popup->OnAnchorClick)
            popup->OnAnchorClick(target);
    });
}
