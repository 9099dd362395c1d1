#pragma once
#include "contacts/ContactPresent.h"
#include "contacts/TContacts.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Dialogs;
class SettingsValues;

// Adding and deleting contacts and the buddy alert switch. The list's entries are only appended,
// never removed, so a contact index stays valid for the whole run; deleting marks the entry.
class ContactBook
{
public:
    // Runs the search dialog modally; its chosen key, or empty when the user cancelled.
    using PickKey = std::function<std::string()>;

    ContactBook(SettingsValues& settings, std::vector<TContacts>& contactList, Dialogs& dialogs);

    void SetPickKey(PickKey pickKey) { m_pickKey = std::move(pickKey); }
    void SetContactPresent(ContactPresent contactPresent) { m_contactPresent = std::move(contactPresent); }
    // Rebuilds the main tree keeping its expansion.
    void SetRebuildTree(std::function<void()> rebuildTree) { m_rebuildTree = std::move(rebuildTree); }

    // Adds the contact of key (user name + "_" + id); with an empty key the user picks one in
    // the search dialog first. A contact deleted earlier in the run is revived. Returns the
    // contact index, or -1 when nothing was added (cancelled, or a key without id).
    int AddContact(const std::string& key);
    // Deletes the contact of the selected tree node after asking.
    void DeleteContact(const std::optional<std::string>& selectedNodeText);
    // Flips the alert switch, stores it and returns its new state.
    bool BuddyAlertClick(bool checkedBefore);

private:
    void RebuildTree();

    SettingsValues& m_settings;
    std::vector<TContacts>& m_contactList;
    Dialogs& m_dialogs;
    PickKey m_pickKey;
    ContactPresent m_contactPresent;
    std::function<void()> m_rebuildTree;
};

// The "Contacts" value without the entry of userId (compared without regard to case); the other
// keys keep their spelling. Unchanged when there is no such entry.
std::string RemoveContactKey(const std::string& contacts, const std::string& userId);
