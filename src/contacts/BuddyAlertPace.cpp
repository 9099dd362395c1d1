/*
 * Grants a contact's popup only when at least Spacing has passed since its last granted one.
 */
#include "contacts/BuddyAlertPace.h"

bool BuddyAlertPace::Allow(int contactIndex)
{
    const auto now = m_clock();
    const auto last = m_last.find(contactIndex);
    if (last != m_last.end() && now - last->second < Spacing)
        return false;
    m_last[contactIndex] = now;
    return true;
}
