/*
 * A test client that wires a ChatSession's IRC handlers the way the main window does. Joins
 * acquire the joiner in Users; parts and quits delete the entry; messages are recorded as
 * "nick@channel: text"; every raw command and disconnect is counted before the handlers already
 * installed run. Start derives the log-on name from the part of Nick before the last underscore
 * and the id from the part after it. Sees, Got and AddressOf read this recorded state for the
 * tests' checks.
 */
#pragma once
#include "chat/ChatSession.h"
#include "chat/IrcServerProcess.h"

#include <algorithm>
#include <string>
#include <vector>

// One client as the main window wires it: presence kept in Users, messages and raw lines
// recorded.
struct ChatTestClient
{
    explicit ChatTestClient(std::string name) : Nick(name)
    {
        TIrcClient& irc = Session.IRC();
        // Each JOIN acquires the joiner in Users, keeping the address the line carried.
        irc.OnJoin = [&irc](const TIrcUser& user, const TIrcChannel*) { irc.Users.Acquire(user.Nick, user.Address); };
        auto forget = [&irc](const TIrcUser& user) {
            const int index = irc.Users.FindNick(user.Nick);
            if (index >= 0)
                irc.Users.DeleteAt(index);
        };
        // Part and quit both delete the entry outright, whatever its reference count; a nick not
        // in Users is ignored.
        irc.OnPart = [forget](const TIrcUser& user, const TIrcChannel*) { forget(user); };
        irc.OnQuit = forget;
        irc.OnMessage = [this](const TIrcUser& user, const TIrcChannel* channel, const std::string& text) {
            Messages.push_back(user.Nick + (channel ? "@" + channel->Name : std::string()) + ": " + text);
        };
        // The handler already on the session's client is captured and called after recording, so
        // the session still sees every raw line; OnDisconnected is chained the same way below.
        auto raw = irc.OnRaw;
        irc.OnRaw = [this, raw](const TIrcUser& user, const std::string& command, const std::string& content,
                                bool& suppress) {
            Commands.push_back(command);
            raw(user, command, content, suppress);
        };
        auto disconnected = irc.OnDisconnected;
        irc.OnDisconnected = [this, disconnected] {
            ++Disconnects;
            disconnected();
        };
    }

    void Start(uint16_t port, const std::string& password)
    {
        // A nick of "alice_1" logs on as "alice" with id "1".
        Session.StartChat("127.0.0.1", std::to_string(port), password, Nick.substr(0, Nick.rfind('_')), Id());
    }
    void Start(const IrcServerProcess& server, const std::string& password) { Start(server.Port(), password); }
    // With the password the server expects from this account.
    void Start(const IrcServerProcess& server) { Start(server, server.PasswordFor(Id())); }

    // Without an underscore, rfind gives npos, npos + 1 wraps to 0, and the whole nick becomes the
    // id.
    std::string Id() const { return Nick.substr(Nick.rfind('_') + 1); }
    // The address the client knows for a member of the channel; empty when it knows none.
    std::string AddressOf(const std::string& nick)
    {
        const TIrcUsers::Entry entry = Session.IRC().Users.Find(nick);
        return entry ? entry->Address : std::string();
    }

    bool Sees(const std::string& nick) { return Session.IRC().Users.FindNick(nick) >= 0; }
    bool Got(const std::string& command)
    {
        return std::find(Commands.begin(), Commands.end(), command) != Commands.end();
    }

    std::string Nick;
    // Of these callbacks, only the third has an effect the tests read: it counts Rebuilds.
    ChatSession Session{{[] { return false; }, [] { return true; }, [this] { ++Rebuilds; }, [](int) {}, {}, {}, {}}};
    std::vector<std::string> Messages;
    std::vector<std::string> Commands;
    int Disconnects = 0;
    int Rebuilds = 0;
};
