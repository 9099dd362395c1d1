#pragma once
#include "markup/MarkupReading.h"

#include <QAccessibleInterface>
#include <vector>

// What owns links: a tree node, a list item, the popup.
class MarkupLinkOwner
{
public:
    virtual ~MarkupLinkOwner() = default;
    virtual QAccessibleInterface* OwnerInterface() = 0;
    virtual std::vector<MarkupLink> Links() const = 0;
    // Does what a click on the link does; called after the screen reader's request returned.
    virtual void FollowLink(const std::string& target) = 0;
};

// One link of a markup text: its words as name, and a press action that follows it.
class AccessibleMarkupLink : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    AccessibleMarkupLink(MarkupLinkOwner& owner, int number) : m_owner(owner), m_number(number) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override { return m_owner.OwnerInterface(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    MarkupLinkOwner& m_owner;
    int m_number;
};
