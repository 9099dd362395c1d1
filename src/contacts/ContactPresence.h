#pragma once
#include "contacts/TContacts.h"

#include <functional>
#include <string>
#include <vector>

class TIrcUsers;

// Keeps the contacts' on-line marks in step with the common channel between tree rebuilds:
// a join keeps the joiner in the chat registry, a part or quit removes them, and the first
// contact whose id the nick ends with ("_" + id) changes its mark, provided the chat server
// vouches that the user is that account (ChatIdentity.h): a nick alone proves nothing.
class ContactPresence
{
public:
    // redrawContacts runs after a mark changed; it rebuilds the tree when the contacts view shows.
    ContactPresence(TIrcUsers& users, std::vector<TContacts>& contacts, std::function<void()> redrawContacts);

    // Another nick joined; returns the contact that came on-line, or -1.
    int IRCJoin(const std::string& nick, const std::string& address);
    // A nick left the channel or the server; returns the contact that went off-line, or -1.
    int IRCPart(const std::string& nick, const std::string& address);

    // Reads every contact's mark (deleted ones included) from the chat registry again, whichever
    // view is shown: after the registry was emptied, or filled by a names or WHO reply. The
    // caller redraws.
    void Refresh();
    // Whether the channel holds the contact of this nick and id, as the server vouches for it.
    bool InChannel(const std::string& nick, const std::string& userId) const;

    // The first contact (deleted ones included) that the chat user with this nick and address
    // is, or -1.
    int ContactOf(const std::string& nick, const std::string& address) const;

private:
    int Mark(const std::string& nick, const std::string& address, bool online);

    TIrcUsers& m_users;
    std::vector<TContacts>& m_contacts;
    std::function<void()> m_redrawContacts;
};
