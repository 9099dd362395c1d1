#pragma once
#include "markup/AccessibleMarkupLink.h"
#include "markup/AccessibleParts.h"

#include <QAccessibleWidget>

class TMarkupPopupWindow;

// The popup as screen readers see it: a notification named by its words (or by the window's
// accessible name when one is set), its links as children. It never takes the focus; it is
// announced when it shows (see MarkupAccessibility::PopupShown).
class AccessibleMarkupPopup : public QAccessibleWidget, public MarkupLinkOwner
{
public:
    explicit AccessibleMarkupPopup(TMarkupPopupWindow* popup);

    TMarkupPopupWindow* Popup() const;
    // The text changed: the old links are gone.
    void Forget() { m_parts.Clear(); }

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessibleInterface* OwnerInterface() override { return this; }
    std::vector<MarkupLink> Links() const override;
    void FollowLink(const std::string& target) override;

private:
    mutable AccessibleParts m_parts;
};
