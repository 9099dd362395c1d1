/*
 * Caches accessible interfaces under a (part pointer, sub number) key, keeping only the id Qt's
 * accessibility registry assigns to each. Get builds and registers an interface on a miss, Find
 * looks one up through its id, and Clear deletes every interface registered here.
 */
#include "markup/AccessibleParts.h"

QAccessibleInterface* AccessibleParts::Get(const void* part, int sub,
                                           const std::function<QAccessibleInterface*()>& make)
{
    if (QAccessibleInterface* found = Find(part, sub))
        return found;
    QAccessibleInterface* made = make();
    // registerAccessibleInterface hands the interface to Qt's cache; the map keeps only its id.
    m_ids[{part, sub}] = QAccessible::registerAccessibleInterface(made);
    return made;
}

QAccessibleInterface* AccessibleParts::Find(const void* part, int sub) const
{
    const auto it = m_ids.find({part, sub});
    return it == m_ids.end() ? nullptr : QAccessible::accessibleInterface(it->second);
}

void AccessibleParts::Clear()
{
    // Taken first: releasing an interface must not find the list half emptied.
    const auto ids = std::exchange(m_ids, {});
    // The interfaces are deleted through Qt by id, which also removes them from Qt's cache.
    for (const auto& [key, id] : ids)
        QAccessible::deleteAccessibleInterface(id);
}
