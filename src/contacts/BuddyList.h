#pragma once
#include "contacts/BuddyAlertPace.h"
#include "contacts/ContactBook.h"
#include "contacts/ContactPresence.h"
#include "contacts/InstantMessaging.h"
#include "contacts/TContacts.h"

#include <functional>
#include <string>
#include <vector>

class ChatSession;
class DesktopOpener;
class Dialogs;
class SettingsValues;

// The buddy list: the contacts, their presence from the chat's channel, adding and deleting them,
// the conversations with them, and the alert when one comes on-line.
class BuddyList
{
public:
    struct Deps
    {
        ChatSession& chat;
        SettingsValues& settings;
        Dialogs& dialogs;
        DesktopOpener& desktop;
        // The per-user data folder, the only folder conversation pictures come from.
        std::string pictureFolder;
        // Rebuilds the tree keeping its expansion; redraw only when the contacts view shows.
        std::function<void()> rebuildTree;
        std::function<void()> redrawContacts;
        // This run's user name, for conversations.
        std::function<std::string()> userName;
        ContactBook::PickKey pickKey;
        // The buddy alert switch is on.
        std::function<bool()> alertOn;
        // A contact came on-line and may have its popup.
        std::function<void(int contactIndex, const std::string& userName)> showAlert;
    };
    explicit BuddyList(Deps deps);
    BuddyList(const BuddyList&) = delete;
    BuddyList& operator=(const BuddyList&) = delete;

    std::vector<TContacts>& Contacts() { return m_contacts; }
    ContactPresence& Presence() { return m_presence; }
    BuddyAlertPace& Pace() { return m_pace; }
    ContactBook& Book() { return m_book; }
    InstantMessaging& Messaging() { return m_messaging; }

    // The contact's nick is in the channel, used by the account the contact is.
    bool InChannel(const std::string& nick, const std::string& userId) const;
    // A popup for the contact, when the alert is on and the contact had none in the last minute.
    void ShowBuddyAlert(int contactIndex);
    // The run ends: conversations close and the list empties.
    void Clear();

private:
    Deps m_deps;
    std::vector<TContacts> m_contacts;
    ContactPresence m_presence;
    BuddyAlertPace m_pace;
    ContactBook m_book;
    InstantMessaging m_messaging;
};
