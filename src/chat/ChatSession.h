#pragma once
#include "chat/TIrcClient.h"

#include <functional>
#include <string>

// The main window's use of the chat connection: connects with the log-in answer's server data,
// joins the common channel, keeps the connection alive from the one-minute poll, reconnects on
// demand and turns errors and disconnections into "everyone off-line".
//
// It owns the connection and handles its OnConnected, OnError, OnDisconnected and OnRaw events;
// the window sets the presence (OnJoin, OnPart, OnQuit) and message (OnMessage) handlers on IRC().
//
// The client registers with its account id as USER name, which the chat server checks against the
// chat token (the log-in answer's IRCPassword). Members already in the channel when it joins come
// in the names reply as bare nicks, so it asks WHO for their user fields (ChatIdentity.h).
class ChatSession
{
public:
    static constexpr const char* Channel = "#daubmate";
    static constexpr const char* KeepAliveLine = "/ping #daubmate";
    static constexpr const char* QuitMessage = "Bye";

    struct Hooks
    {
        // The shutdown marker is set (closing has begun): disconnections are then ignored.
        std::function<bool()> IsShuttingDown;
        // The contacts view is showing (tb_Contact down).
        std::function<bool()> IsContactsViewShown;
        // Rebuilds the tree keeping its expansion states.
        std::function<void()> RebuildTree;
        // Blocks the GUI thread for the given milliseconds (Reconnect's pause after QUIT);
        // a plain sleep when not set.
        std::function<void(int milliseconds)> Wait;
    };

    explicit ChatSession(Hooks hooks);

    TIrcClient& IRC() { return m_irc; }
    const TIrcClient& IRC() const { return m_irc; }

    // Nick of a user: user name + "_" + id.
    static std::string ChatNick(const std::string& userName, const std::string& userId);

    // Start-up step: keeps the server data for later reconnects and connects; the common channel
    // is joined when the server welcomes the client. Failures are swallowed; the chat then stays
    // closed until Reconnect.
    void StartChat(const std::string& server, const std::string& port, const std::string& password,
                   const std::string& userName, const std::string& userId);
    // File > Reconnect, also run when the keep-alive cannot be written.
    void ReconnectClick();
    // Called by the one-minute poll after its alert requests.
    void KeepAlive();
    // CloseSession's chat step: "QUIT :Bye" when connected. Errors are swallowed.
    void QuitAtExit();
    // "Connected" or "Disconnected", for the About box's chat status line.
    std::string ChatServerStatus();

    // Event handlers, public so that a conversation window whose send failed can run
    // IRCDisconnected as well.
    void IRCConnected();
    void IRCError(const TIrcUser* user, const std::string& numeric, const std::string& error);
    void IRCDisconnected();
    void IRCRaw(const TIrcUser& user, const std::string& command, const std::string& content, bool& suppress);

private:
    // StartChat's steps without the swallowing: throws on any failure.
    void OpenChat();
    void RebuildContactsView();
    bool ShuttingDown() const;

    Hooks m_hooks;
    TIrcClient m_irc;
    std::string m_server;
    std::string m_port;
    std::string m_password;
    std::string m_nick;
    std::string m_userId;
};
