#pragma once
#include <string_view>

// The user names the service takes. A name is the start of the user's chat nick (name + "_" +
// id), so it keeps to the characters a nick may hold and leaves room for the id.
bool IsAllowedUserName(std::string_view name);

// What the new-user dialog says about a name the service would refuse.
inline constexpr const char* UserNameRuleMessage =
    "Your username can have 1 to 20 of these characters:\rletters, digits and  - [ ] \\ ` ^ { } |\rIt cannot start "
    "with a digit or -.";
