/*
 * Parses and builds the name_id contact keys, reads the stored contact list and the alert switch
 * from settings, and extracts the index embedded in a contacts-view node's text.
 */
#include "contacts/ContactKey.h"

#include "platform/SettingsValues.h"
#include "service/Text.h"

#include <charconv>

TIMUsername SplitNick(const std::string& key)
{
    const size_t first = key.find('_');
    if (Trim(key).size() < 3 || first == std::string::npos || first == 0)
        return {"-1", key};
    const size_t last = key.rfind('_');
    // The last "_" separates, so "a_b_12" gives UserId "12" and UserName "a_b", while "ab_" gives
    // an empty UserId.
    return {key.substr(last + 1), key.substr(0, last)};
}

std::string ContactNick(const TContacts& contact)
{
    return contact.UserName + "_" + contact.UserId;
}

bool LoadContacts(SettingsValues& settings, std::vector<TContacts>& contactList)
{
    const bool alertOn = settings.ReadValue("ContactsAlert").empty();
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

int ContactIndexOfNode(const std::string& nodeText)
{
    const size_t marker = nodeText.find("*^*");
    if (marker == std::string::npos)
        return -1;
    const size_t begin = marker + 3;
    const size_t end = nodeText.find("-->", begin);
    if (end == std::string::npos || end == begin)
        return -1;
    int index = -1;
    const char* first = nodeText.data() + begin;
    const char* last = nodeText.data() + end;
    // from_chars must consume every character between the markers, so "*^*3-->" gives 3 while
    // "*^*3x-->" or "*^*-1-->" give -1.
    const auto [ptr, ec] = std::from_chars(first, last, index);
    if (ec != std::errc() || ptr != last || index < 0)
        return -1;
    return index;
}
