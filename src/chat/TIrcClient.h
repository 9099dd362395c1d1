#pragma once
#include "chat/IrcLine.h"
#include "chat/TIrcChannels.h"
#include "chat/TIrcReadThread.h"
#include "chat/TIrcUsers.h"
#include "net/NetSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

// The client's one connection to the chat server: registers a nick, joins channels, sends
// private messages, answers pings and CTCP queries, keeps the registry of users it has seen and
// reports what it receives through the On... events. Lives on the GUI thread; every event runs
// there. Sends are blocking writes; a failed write on an open connection throws IrcError.
class TIrcClient
{
public:
    enum class State
    {
        Disconnected,
        Connecting,
        LoggingOn,
        Connected,
        Disconnecting,
    };

    TIrcClient();
    ~TIrcClient();
    TIrcClient(const TIrcClient&) = delete;
    TIrcClient& operator=(const TIrcClient&) = delete;

    // Settings; the chat session sets Nick, Host, Port and Password before every Connect.
    std::string Nick;
    std::string AltNick = "OtherNick";
    std::string Username = "username";
    std::string RealName = "Real name";
    std::string Password;
    std::string Host;
    uint16_t Port = 6667;
    // Whether the connection runs inside TLS (the certificate checked for Host), and the
    // deadlines of connecting and writing.
    bool UseTls = false;
    NetSettings Net;
    // The kernel's watch over an idle connection, so that a peer gone without a word (a suspended
    // laptop, a changed network) ends it in minutes rather than hours.
    NetKeepAlive KeepAlive;
    // CTCP replies.
    std::string Version;
    std::string ClientInfo = "ACTION PING FINGER USERINFO VERSION CLIENTINFO TIME";
    std::string Finger;
    std::string UserInfo;

    TIrcUsers Users;

    // Opens the connection and registers. Throws IrcError with the socket error when the
    // server cannot be reached in time or its certificate is not good, with "IRC Connect
    // Failed" when registration cannot be sent.
    void Connect();
    // Closes the connection when registered or when force is set; sends nothing.
    void Disconnect(bool force);
    void JoinChannel(const std::string& channel, const std::string& key);
    // Long texts go out as several messages, since the server drops a client whose line is
    // longer than the protocol allows.
    void SendPrivMsg(const std::string& target, const std::string& text);
    void SendNotice(const std::string& target, const std::string& text);
    // Leaves the connection open; the server closes it.
    void SendQuit(const std::string& message);
    // Sends the line as it is (there is no client-side command syntax).
    void SendLine(const std::string& line);
    void ChangeNick(const std::string& nick);
    // True while the connection is open. Finding it closed by the server closes the socket and
    // raises OnDisconnected first; the reader also has it checked as soon as the server closes.
    bool Connected();
    // Grows while the current connection's reader receives bytes or hands lines over (0 without
    // a connection).
    uint64_t ReaderProgress() const;
    // A received line waits for the GUI thread, and the reader does not read meanwhile: silence
    // on the connection then proves nothing.
    bool LinesWaiting() const;

    State GetState() const { return m_state; }
    const std::string& CurrentNick() const { return m_currentNick; }
    const std::string& ServerName() const { return m_serverName; }
    const TIrcChannels& Channels() const { return m_channels; }
    // The address this client gives in its USER line.
    static std::string LocalAddress();

    // Runs a session over a caller-provided byte sink instead of a socket: the caller feeds
    // received lines through DispatchLine. For tests, benchmarks and fuzzing.
    void ConnectToSink(std::function<void(const std::string& bytes)> sink);
    // Acts on one received line (without its line end).
    void DispatchLine(const std::string& line);

    using UserRef = const TIrcUser&;
    using ChannelRef = const TIrcChannel*;
    std::function<void(UserRef user, const std::string& command, const std::string& content, bool& suppress)> OnRaw;
    // channel is null for a private message.
    std::function<void(UserRef user, ChannelRef channel, const std::string& content)> OnMessage;
    std::function<void(UserRef user, const std::string& content)> OnNotice;
    // channel is null when the joined channel is not one of ours.
    std::function<void(UserRef user, ChannelRef channel)> OnJoin;
    std::function<void(const TIrcChannel& channel)> OnJoined;
    std::function<void(UserRef user, ChannelRef channel)> OnPart;
    std::function<void(UserRef user)> OnQuit;
    std::function<void(UserRef user, const std::string& newNick)> OnNickChange;
    // user is null for the local "Not connected to server." report.
    std::function<void(const TIrcUser* user, const std::string& numeric, const std::string& error)> OnError;
    std::function<void(ChannelRef channel)> OnNames;
    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;

private:
    // Sends head + text in lines the server accepts (MaxOutgoingLine bytes at most each).
    void SendInPieces(const std::string& head, const std::string& text);
    void Send(const std::string& line);
    void SendRegistration();
    void Write(const std::string& line);
    // Closes the current link (socket or sink) without events; its reader finishes on its own.
    void CloseLink();
    void ReapFinishedReaders();
    void OnLineFromReader(uint64_t generation, const std::string& line);
    void OnReaderEnded(uint64_t generation);
    void SetConnectedState();

    // One action per command; each returns after raising its events.
    void ActPrivMsg(const TIrcUsers::Entry& sender, const IrcLine& line);
    void ActJoin(const TIrcUsers::Entry& sender, const IrcLine& line, uint64_t generation);
    void ActPart(const TIrcUsers::Entry& sender, const IrcLine& line);
    void ActQuit(const TIrcUsers::Entry& sender, const IrcLine& line, uint64_t generation);
    void ActNick(const TIrcUsers::Entry& sender, const IrcLine& line);
    void ActNumeric(const TIrcUsers::Entry& sender, const IrcLine& line, int numeric, uint64_t generation);
    void ActCtcp(const TIrcUsers::Entry& sender, const std::string& text);
    // Sends from inside a dispatched line: a failed write there has no caller to report to;
    // the dead connection shows at the next check.
    void ReplyQuietly(const std::string& line);

    State m_state = State::Disconnected;
    std::string m_currentNick;
    std::string m_serverName;
    TIrcChannels m_channels;
    TIrcUsers::Entry m_ownEntry;
    bool m_open = false;
    // Bumped whenever a connection opens or closes; lines and actions of an older connection
    // are dropped.
    uint64_t m_generation = 0;
    std::unique_ptr<TIrcReadThread> m_reader;
    std::vector<std::unique_ptr<TIrcReadThread>> m_retiredReaders;
    std::function<void(const std::string& bytes)> m_sink;
    std::unique_ptr<QObject> m_context;
};
