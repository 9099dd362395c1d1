/*
 * Tracks contacts' on-line marks against the chat's user registry. A join acquires a registry
 * reference and a part deletes the nick's entry; then the matching contact's mark is set and the
 * redraw callback runs. A contact matches when the nick ends with "_" + its id and the address is
 * vouched for that id. Refresh recomputes every mark from the registry without redrawing.
 */
#include "contacts/ContactPresence.h"

#include "chat/ChatIdentity.h"
#include "chat/TIrcUsers.h"
#include "contacts/ContactKey.h"

ContactPresence::ContactPresence(TIrcUsers& users, std::vector<TContacts>& contacts,
                                 std::function<void()> redrawContacts)
    : m_users(users), m_contacts(contacts), m_redrawContacts(std::move(redrawContacts))
{}

int ContactPresence::ContactOf(const std::string& nick, const std::string& address) const
{
    for (size_t i = 0; i < m_contacts.size(); ++i) {
        const std::string suffix = "_" + m_contacts[i].UserId;
        // For id "12", "ann_12" matches the suffix but "ann_112" does not.
        if (nick.size() >= suffix.size() && nick.compare(nick.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            IsChatUserOf(address, m_contacts[i].UserId))
            return static_cast<int>(i);
    }
    return -1;
}

int ContactPresence::Mark(const std::string& nick, const std::string& address, bool online)
{
    const int index = ContactOf(nick, address);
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
    return Mark(nick, address, true);
}

int ContactPresence::IRCPart(const std::string& nick, const std::string& address)
{
    const int entry = m_users.FindNick(nick);
    // A part for a nick the registry does not hold still clears a matching contact's mark.
    if (entry >= 0)
        m_users.DeleteAt(entry);
    return Mark(nick, address, false);
}

void ContactPresence::Refresh()
{
    for (TContacts& contact : m_contacts)
        contact.Online = InChannel(ContactNick(contact), contact.UserId);
}

bool ContactPresence::InChannel(const std::string& nick, const std::string& userId) const
{
    const TIrcUsers::Entry entry = m_users.Find(nick);
    return entry && IsChatUserOf(entry->Address, userId);
}
