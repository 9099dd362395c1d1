/*
 * Keeps the contacts' on-line flags in step with the chat. A join takes a user reference and marks
 * the matching contact on-line; a part drops the user entry and marks it off-line. A nick matches
 * a contact when it ends in "_" followed by the contact's UserId, and the first match wins.
 */
#include "app/ContactPresence.h"

#include "chat/TIrcUsers.h"

ContactPresence::ContactPresence(TIrcUsers& users, std::vector<TContacts>& contacts,
                                 std::function<void()> redrawContacts)
    : m_users(users), m_contacts(contacts), m_redrawContacts(std::move(redrawContacts))
{}

int ContactPresence::ContactOfNick(const std::string& nick) const
{
    for (size_t i = 0; i < m_contacts.size(); ++i) {
        const std::string suffix = "_" + m_contacts[i].UserId;
        // E.g. "sam_42" matches UserId "42" but not "2", because its suffix "_2" differs from the
        // nick's ending "42".
        if (nick.size() >= suffix.size() && nick.compare(nick.size() - suffix.size(), suffix.size(), suffix) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int ContactPresence::Mark(const std::string& nick, bool online)
{
    const int index = ContactOfNick(nick);
    // An unknown nick returns -1 and leaves both the list and the redraw alone.
    if (index < 0)
        return -1;
    m_contacts[static_cast<size_t>(index)].Online = online;
    if (m_redrawContacts)
        m_redrawContacts();
    return index;
}

int ContactPresence::IRCJoin(const std::string& nick, const std::string& address)
{
    // This reference keeps the joiner after the line's own reference is given back.
    m_users.Acquire(nick, address);
    return Mark(nick, true);
}

int ContactPresence::IRCPart(const std::string& nick)
{
    const int entry = m_users.FindNick(nick);
    if (entry >= 0)
        m_users.DeleteAt(entry);
    return Mark(nick, false);
}
