/*
 * Edits the stored contact list and the in-memory one together. The "Contacts" setting holds
 * name_id keys, each ended by ";", while the vector only grows, with entries revived or marked
 * deleted. Adding or deleting rewrites the setting only when it changes, updates the entry and
 * asks the tree to rebuild. RemoveContactKey cuts one key out of the setting text by its id,
 * matched without regard to case.
 */
#include "contacts/ContactBook.h"

#include "contacts/ContactKey.h"
#include "platform/Dialogs.h"
#include "platform/SettingsValues.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text)
{
    // Each byte goes through unsigned char, since std::tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

ContactBook::ContactBook(SettingsValues& settings, std::vector<TContacts>& contactList, Dialogs& dialogs)
    : m_settings(settings), m_contactList(contactList), m_dialogs(dialogs)
{}

int ContactBook::AddContact(const std::string& key)
{
    std::string chosen = key;
    if (chosen.empty() && m_pickKey)
        chosen = m_pickKey();
    // For "ann_12" this gives UserId "12" and UserName "ann".
    const TIMUsername parts = SplitNick(chosen);
    // A key without id, or one that would break the stored list apart, is not a contact.
    if (parts.UserId == "-1" || parts.UserId.empty() || chosen.find(';') != std::string::npos)
        return -1;

    const std::string stored = m_settings.ReadValue("Contacts");
    // The setting is appended to only when no key there ends in "_" + id + ";", so the same id is
    // not stored twice, even in another case.
    if (Lower(stored).find(Lower("_" + parts.UserId + ";")) == std::string::npos)
        m_settings.WriteValue("Contacts", stored + chosen + ";");

    int index = -1;
    for (size_t i = 0; i < m_contactList.size(); ++i) {
        if (m_contactList[i].UserId == parts.UserId) {
            m_contactList[i].Deleted = false;
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) {
        TContacts contact;
        contact.UserId = parts.UserId;
        contact.UserName = parts.UserName;
        m_contactList.push_back(std::move(contact));
        index = static_cast<int>(m_contactList.size()) - 1;
    }
    if (m_contactPresent && m_contactPresent(chosen, parts.UserId))
        m_contactList[static_cast<size_t>(index)].Online = true;
    RebuildTree();
    return index;
}

void ContactBook::DeleteContact(const std::optional<std::string>& selectedNodeText)
{
    if (!selectedNodeText)
        return;
    const int k = ContactIndexOfNode(*selectedNodeText);
    if (k < 0 || k >= static_cast<int>(m_contactList.size())) {
        m_dialogs.Error("There is no Buddy selected!");
        return;
    }
    TContacts& contact = m_contactList[static_cast<size_t>(k)];
    if (!m_dialogs.Confirm("Do you really want to delete \"" + contact.UserName + "\" from your list?"))
        return;
    const std::string stored = m_settings.ReadValue("Contacts");
    const std::string remaining = RemoveContactKey(stored, contact.UserId);
    if (remaining != stored)
        m_settings.WriteValue("Contacts", remaining);
    contact.Deleted = true;
    RebuildTree();
}

bool ContactBook::BuddyAlertClick(bool checkedBefore)
{
    const bool checked = !checkedBefore;
    // An empty value means on, which is how LoadContacts reads it.
    m_settings.WriteValue("ContactsAlert", checked ? "" : "off");
    return checked;
}

void ContactBook::RebuildTree()
{
    if (m_rebuildTree)
        m_rebuildTree();
}

std::string RemoveContactKey(const std::string& contacts, const std::string& userId)
{
    // Example: in "bob_7;ann_12;" with id 12, the match is at 9 and end is 13; the previous ";" is
    // at 5, so start is 6 and "bob_7;" remains.
    const size_t at = Lower(contacts).find(Lower("_" + userId + ";"));
    if (at == std::string::npos)
        return contacts;
    const size_t end = contacts.find(';', at) + 1;
    const size_t before = at == 0 ? std::string::npos : contacts.rfind(';', at - 1);
    const size_t start = before == std::string::npos ? 0 : before + 1;
    return contacts.substr(0, start) + contacts.substr(end);
}
