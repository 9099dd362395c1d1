/*
 * Connects the markup tree view, list box and popup window to Qt's accessibility layer and reports
 * their changes to it. Install registers one factory for the whole process, which hands Qt our
 * interface when the object is one of these controls. Install then drops any interface Qt had
 * already cached for the control, so the next query reaches the factory. The notification
 * functions return at once while no assistive technology is active. Otherwise they find the
 * control's interface and send it an event, for a tree node where one applies.
 */
#include "markup/MarkupAccessibility.h"

#include "markup/AccessibleMarkupList.h"
#include "markup/AccessibleMarkupPopup.h"
#include "markup/AccessibleMarkupTree.h"
#include "markup/TMarkupListBox.h"
#include "markup/TMarkupPopupWindow.h"
#include "markup/TMarkupTreeView.h"

namespace {

// The controls have no meta-object of their own: Qt asks for them by their base class's name.
QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // Only a class name and a successful cast together pick an interface, so a plain widget of the
    // same base class still gets Qt's own.
    if (className == QLatin1String("QTreeWidget")) {
        if (auto* tree = dynamic_cast<TMarkupTreeView*>(object))
            return new AccessibleMarkupTree(tree);
    } else if (className == QLatin1String("QListWidget")) {
        if (auto* list = dynamic_cast<TMarkupListBox*>(object))
            return new AccessibleMarkupList(list);
    } else if (className == QLatin1String("QWidget")) {
        if (auto* popup = dynamic_cast<TMarkupPopupWindow*>(object))
            return new AccessibleMarkupPopup(popup);
    }
    // Null lets Qt fall back to the interface it would build without this factory.
    return nullptr;
}

template <typename Interface> Interface* InterfaceOf(QObject& object)
{
    // Null both when Qt has no interface and when the one it has is not of the requested type.
    return dynamic_cast<Interface*>(QAccessible::queryAccessibleInterface(&object));
}

void Send(QAccessibleInterface* iface, QAccessible::Event type)
{
    if (!iface)
        return;
    QAccessibleEvent event(iface, type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

namespace MarkupAccessibility {

void Install(QWidget& control)
{
    // The function-local static runs its initializer once, so the factory is installed only once,
    // however many controls call Install.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&control);
    const bool ours = dynamic_cast<AccessibleMarkupTree*>(iface) || dynamic_cast<AccessibleMarkupList*>(iface) ||
                      dynamic_cast<AccessibleMarkupPopup*>(iface);
    // Deleting the cached interface by its id makes the next query go through the factory, which
    // now knows the fully built control.
    if (iface && !ours)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void TreeNodeFocused(TMarkupTreeView& tree, QTreeWidgetItem* node)
{
    if (!QAccessible::isActive() || !node)
        return;
    if (auto* iface = InterfaceOf<AccessibleMarkupTree>(tree))
        Send(iface->Node(node), QAccessible::Focus);
}

void TreeNodeSelected(TMarkupTreeView& tree, QTreeWidgetItem* node)
{
    if (!QAccessible::isActive() || !node)
        return;
    // The item's own flag follows the selection only after the view has been told.
    const bool selected = tree.selectionModel()->isSelected(tree.indexFromItem(node));
    if (auto* iface = InterfaceOf<AccessibleMarkupTree>(tree))
        Send(iface->Node(node), selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
}

void TreeNodeChecked(TMarkupTreeView& tree, QTreeWidgetItem* node)
{
    if (!QAccessible::isActive() || !node)
        return;
    auto* iface = InterfaceOf<AccessibleMarkupTree>(tree);
    if (!iface)
        return;
    // Only the checked flag is set: the event says that the checked state changed, not what it now
    // is.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(iface->Node(node), changed);
    QAccessible::updateAccessibility(&event);
}

void PopupTextChanged(TMarkupPopupWindow& popup)
{
    if (!QAccessible::isActive())
        return;
    auto* iface = InterfaceOf<AccessibleMarkupPopup>(popup);
    if (!iface)
        return;
    // Forget runs even while the popup is hidden; the name and reorder events follow only while it
    // shows.
    iface->Forget();
    if (popup.isVisible()) {
        Send(iface, QAccessible::NameChanged);
        Send(iface, QAccessible::ObjectReorder);
    }
}

void PopupShown(TMarkupPopupWindow& popup)
{
    // Showing the window told the screen reader already (a notification that shows is read out);
    // the alert is for those that wait for one.
    if (QAccessible::isActive())
        Send(InterfaceOf<AccessibleMarkupPopup>(popup), QAccessible::Alert);
}

} // namespace MarkupAccessibility
