/*
 * Converts contacts between their stored key form, name and ID joined by an underscore, and
 * TContacts records, and loads the contact list from settings.
 */
#include "sites/ContactKey.h"

#include "service/Text.h"
#include "sites/SettingsValues.h"

TIMUsername SplitNick(const std::string& key)
{
    // A key that is shorter than three characters after trimming, has no underscore, or starts
    // with one yields ID "-1" with the whole key as the name.
    const size_t first = key.find('_');
    if (Trim(key).size() < 3 || first == std::string::npos || first == 0)
        return {"-1", key};
    // Splitting at the last underscore lets names contain underscores: "ann_b_42" yields ID "42"
    // and name "ann_b", the inverse of ContactNick.
    const size_t last = key.rfind('_');
    return {key.substr(last + 1), key.substr(0, last)};
}

std::string ContactNick(const TContacts& contact)
{
    return contact.UserName + "_" + contact.UserId;
}

bool LoadContacts(SettingsValues& settings, std::vector<TContacts>& contactList)
{
    // Alerts count as on only while the "ContactsAlert" value is empty.
    const bool alertOn = settings.ReadValue("ContactsAlert").empty();
    // The list is replaced, not appended to. Each ';'-separated piece becomes one contact with
    // Online left at its default.
    contactList.clear();
    for (const std::string& piece : SplitString(settings.ReadValue("Contacts"), ';')) {
        TIMUsername parts = SplitNick(piece);
        TContacts contact;
        contact.UserId = std::move(parts.UserId);
        contact.UserName = std::move(parts.UserName);
        contactList.push_back(std::move(contact));
    }
    return alertOn;
}
