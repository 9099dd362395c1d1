#pragma once
#include <string>

class Tfrm_IM;

// One contact of the contact list; its index in the list identifies it for the whole run.
struct TContacts
{
    std::string UserId;
    std::string UserName;
    // The contact's nick is in the chat channel (refreshed by RebuildTree and the chat events).
    bool Online = false;
    // Deleted during this run: hidden, and ignored as a message sender.
    bool Deleted = false;
    // The conversation window once opened; owned by the application, kept until exit.
    Tfrm_IM* Conversation = nullptr;
};
