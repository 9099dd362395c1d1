#pragma once
#include <string>

// The session record: who is logged in and where the chat server is. One instance lives in the
// main window for the whole run; the start-up sequence and the account dialogs fill it.
struct TDaubmate
{
    std::string UserId;
    std::string UserName;
    std::string UserPassword;
    std::string UserEmail;
    std::string IRCServer;
    std::string IRCPort;
    std::string IRCPassword;
    // The chat server is reached over TLS.
    bool IRCTLS = false;
};
