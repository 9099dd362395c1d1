#pragma once
#include <QAccessible>
#include <functional>
#include <map>
#include <utility>

// The interfaces of a control's parts (nodes, items, links). Qt's accessibility cache owns them
// and gives each an id that the screen reader holds on to; a part's interface is made once and
// released when the parts change under it (a rebuilt tree, new popup text) or with the control.
class AccessibleParts
{
public:
    AccessibleParts() = default;
    ~AccessibleParts() { Clear(); }
    AccessibleParts(const AccessibleParts&) = delete;
    AccessibleParts& operator=(const AccessibleParts&) = delete;

    // The interface of part (sub -1) or of its link number sub, made by make() the first time.
    QAccessibleInterface* Get(const void* part, int sub, const std::function<QAccessibleInterface*()>& make);
    // Null when none was made.
    QAccessibleInterface* Find(const void* part, int sub) const;
    void Clear();

private:
    std::map<std::pair<const void*, int>, QAccessible::Id> m_ids;
};
