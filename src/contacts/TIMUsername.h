#pragma once
#include <string>

// The two halves of a contact key (user name + "_" + user id).
struct TIMUsername
{
    // "-1" when the key holds no usable id.
    std::string UserId;
    std::string UserName;
};
