/*
 * Wires the buddy list's parts to the chat session. Presence, the contact book and messaging all
 * share the one contact vector owned here. The chat client's join, part, quit and message handlers
 * are routed into them, and a join may lead to a paced popup while parts and quits only clear
 * marks.
 */
#include "contacts/BuddyList.h"

#include "chat/ChatSession.h"

// Members are built in declaration order, so the initialisers read m_deps, never the moved-from
// deps.
BuddyList::BuddyList(Deps deps)
    : m_deps(std::move(deps)), m_presence(m_deps.chat.IRC().Users, m_contacts, m_deps.redrawContacts),
      m_book(m_deps.settings, m_contacts, m_deps.dialogs),
      m_messaging({m_contacts, m_deps.chat.IRC(), m_deps.dialogs, m_deps.desktop, m_deps.pictureFolder})
{
    m_book.SetPickKey(m_deps.pickKey);
    m_book.SetContactPresent(
        [this](const std::string& nick, const std::string& userId) { return InChannel(nick, userId); });
    m_book.SetRebuildTree(m_deps.rebuildTree);
    m_messaging.SetAddContact([this](const std::string& key) { return m_book.AddContact(key); });
    m_messaging.SetIrcDisconnected([this] { m_deps.chat.IRCDisconnected(); });
    m_messaging.SetUserName(m_deps.userName);

    TIrcClient& irc = m_deps.chat.IRC();
    irc.OnJoin = [this](const TIrcUser& user, const TIrcChannel*) {
        ShowBuddyAlert(m_presence.IRCJoin(user.Nick, user.Address));
    };
    irc.OnPart = [this](const TIrcUser& user, const TIrcChannel*) { m_presence.IRCPart(user.Nick, user.Address); };
    irc.OnQuit = [this](const TIrcUser& user) { m_presence.IRCPart(user.Nick, user.Address); };
    irc.OnMessage = [this](const TIrcUser& user, const TIrcChannel* channel, const std::string& content) {
        m_messaging.IRCMessage(user.Nick, user.Address, channel != nullptr, content);
    };
}

bool BuddyList::InChannel(const std::string& nick, const std::string& userId) const
{
    return m_presence.InChannel(nick, userId);
}

void BuddyList::ShowBuddyAlert(int contactIndex)
{
    // IRCJoin gives -1 for a non-contact, which the range check drops; the pace is consulted last,
    // so a join while alerts are off does not start a contact's minute.
    if (contactIndex < 0 || contactIndex >= static_cast<int>(m_contacts.size()) || !m_deps.alertOn() ||
        !m_pace.Allow(contactIndex))
        return;
    m_deps.showAlert(contactIndex, m_contacts[static_cast<size_t>(contactIndex)].UserName);
}

void BuddyList::Clear()
{
    // ReleaseWindows walks the entries to drop their window pointers, so it runs before they are
    // cleared.
    m_messaging.ReleaseWindows();
    m_contacts.clear();
}
