#pragma once
#include "contacts/TContacts.h"
#include "contacts/TIMUsername.h"

#include <string>
#include <vector>

class SettingsValues;

// Cuts a contact key at its last "_". A key shorter than 3 characters once trimmed, without "_"
// or starting with "_" gives UserId "-1" and the whole (untrimmed) text as UserName.
TIMUsername SplitNick(const std::string& key);

// The chat nick of a contact: UserName + "_" + UserId.
std::string ContactNick(const TContacts& contact);

// Fills contactList from the "Contacts" value (keys each ending with ";"; blanks around a key and
// empty pieces are ignored). Returns whether buddy alerts are on: "ContactsAlert" empty or absent.
bool LoadContacts(SettingsValues& settings, std::vector<TContacts>& contactList);

// The contact index in a contacts-view node ("*^*" + index + "-->"), or -1.
int ContactIndexOfNode(const std::string& nodeText);
