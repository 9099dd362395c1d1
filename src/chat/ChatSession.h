#pragma once
#include "chat/TIrcClient.h"

#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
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
//
// It never reconnects after losing a running session; what it does by itself belongs to the one
// attempt the start-up or Reconnect began: a refused registration is tried once more with a fresh
// log-in (the chat token may have expired), and a nick the server still holds for a connection of
// ours that vanished is waited for.
class ChatSession
{
public:
    static constexpr const char* Channel = "#daubmate";
    static constexpr const char* KeepAliveLine = "/ping #daubmate";
    static constexpr const char* QuitMessage = "Bye";

    // Where the chat server is and the password it takes, as a log-in answer hands them out.
    struct ChatLogin
    {
        std::string server;
        std::string port;
        std::string password;
    };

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
        // The registry changed as a whole (emptied, or a names or WHO reply ended): every
        // contact's mark is read from it again, whichever view is shown.
        std::function<void()> PresenceChanged;
        // Logs in again for fresh chat server data; nullopt when the service gives none. Runs
        // when the chat server ended a registration before welcoming the client.
        std::function<std::optional<ChatLogin>()> RenewLogin;
        // The server knows no user of this nick: a message just sent to it went nowhere.
        std::function<void(const std::string& nick)> Undelivered;
    };

    explicit ChatSession(Hooks hooks);

    TIrcClient& IRC() { return m_irc; }
    const TIrcClient& IRC() const { return m_irc; }

    // How long an attempt waits for the server to let go of the nick (it does at its ping
    // timeout, a few minutes at most), and how often it tries meanwhile.
    std::chrono::milliseconds NickWaitLimit{std::chrono::minutes(5)};
    std::chrono::milliseconds NickRetryInterval{std::chrono::seconds(10)};

    // Nick of a user: user name + "_" + id.
    static std::string ChatNick(const std::string& userName, const std::string& userId);

    // Start-up step: keeps the server data for later reconnects and connects; the common channel
    // is joined when the server welcomes the client. Failures are swallowed; the chat then stays
    // closed until Reconnect.
    void StartChat(const std::string& server, const std::string& port, const std::string& password,
                   const std::string& userName, const std::string& userId);
    // File > Reconnect, also run when the keep-alive cannot be written.
    void ReconnectClick();
    // Called by the one-minute poll after its alert requests. The server must answer within the
    // connection's idle deadline; a server that stays silent is taken for gone.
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
    enum class Retry
    {
        Nick,     // the same data again, once the server may have let go of the nick
        NewLogin, // a fresh log-in's data first
    };

    // StartChat's steps without the swallowing: throws on any failure.
    void OpenChat();
    // A new attempt from the start-up or the menu: nothing of an earlier one carries over.
    void BeginAttempt();
    // 433 while registering: true when the attempt steps aside to try the nick again later.
    bool WaitForNick();
    void ScheduleRetry(Retry kind, std::chrono::milliseconds delay);
    void RunRetry();
    void AnswerDeadlinePassed();
    // Empties the registry and takes every contact off-line; the caller rebuilds.
    void ForgetEveryone();
    void PresenceChanged();
    void RebuildContactsView();
    bool ShuttingDown() const;

    Hooks m_hooks;
    TIrcClient m_irc;
    std::string m_server;
    std::string m_port;
    std::string m_password;
    std::string m_nick;
    std::string m_userId;

    // Registration sent, no welcome yet: a close now is the server refusing the client.
    bool m_registering = false;
    // This attempt has logged in again already; a second refusal ends it.
    bool m_renewed = false;
    std::optional<std::chrono::steady_clock::time_point> m_nickWaitSince;
    QTimer m_retryTimer;
    Retry m_retry = Retry::Nick;
    // The reader's progress before the keep-alive went out; the deadline finds out whether the
    // server said anything since.
    uint64_t m_answerMark = 0;
    QTimer m_answerDeadline;
};
