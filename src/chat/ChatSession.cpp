#include "chat/ChatSession.h"

#include "chat/IrcError.h"
#include "chat/IrcLine.h"

#include <charconv>
#include <chrono>
#include <thread>

namespace {

uint16_t PortNumber(const std::string& text)
{
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        throw IrcError("Invalid chat server port: " + text);
    return static_cast<uint16_t>(port);
}

} // namespace

ChatSession::ChatSession(Hooks hooks) : m_hooks(std::move(hooks))
{
    m_irc.OnError = [this](const TIrcUser* user, const std::string& numeric, const std::string& error) {
        IRCError(user, numeric, error);
    };
    m_irc.OnDisconnected = [this] { IRCDisconnected(); };
    m_irc.OnRaw = [this](const TIrcUser& user, const std::string& command, const std::string& content, bool& suppress) {
        IRCRaw(user, command, content, suppress);
    };
    m_irc.OnConnected = [this] { IRCConnected(); };
    m_retryTimer.setSingleShot(true);
    QObject::connect(&m_retryTimer, &QTimer::timeout, &m_retryTimer, [this] { RunRetry(); });
    m_answerDeadline.setSingleShot(true);
    QObject::connect(&m_answerDeadline, &QTimer::timeout, &m_answerDeadline, [this] { AnswerDeadlinePassed(); });
}

std::string ChatSession::ChatNick(const std::string& userName, const std::string& userId)
{
    return userName + "_" + userId;
}

void ChatSession::StartChat(const std::string& server, const std::string& port, const std::string& password,
                            const std::string& userName, const std::string& userId)
{
    m_server = server;
    m_port = port;
    m_password = password;
    m_nick = ChatNick(userName, userId);
    m_userId = userId;
    BeginAttempt();
    try {
        OpenChat();
    } catch (const std::exception&) {
    }
}

void ChatSession::BeginAttempt()
{
    m_retryTimer.stop();
    m_renewed = false;
    m_nickWaitSince.reset();
}

void ChatSession::OpenChat()
{
    m_answerDeadline.stop();
    m_registering = false;
    m_irc.Nick = m_nick;
    m_irc.Username = m_userId;
    m_irc.Host = m_server;
    m_irc.Password = m_password;
    m_irc.Port = PortNumber(m_port);
    // The channel is joined once the server has welcomed the client (IRCConnected): servers
    // need not take commands sent before that.
    m_irc.Connect();
    m_registering = true;
}

void ChatSession::IRCConnected()
{
    m_registering = false;
    m_nickWaitSince.reset();
    try {
        m_irc.JoinChannel(Channel, "");
    } catch (const IrcError&) {
        // Runs inside a received line: a link that cannot take the join shows at the next check.
    }
}

void ChatSession::ReconnectClick()
{
    BeginAttempt();
    ForgetEveryone();
    // The earlier connection ends here by our own hand: its close is no refusal.
    m_registering = false;
    try {
        if (m_irc.Connected()) {
            // A link that cannot take the quit line is dead: reopening it is the point, so its
            // write error must not end the reconnect here.
            try {
                m_irc.SendQuit(QuitMessage);
                if (m_hooks.Wait)
                    m_hooks.Wait(1000);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            } catch (const IrcError&) {
            }
        }
        try {
            m_irc.Disconnect(true);
        } catch (const std::exception&) {
        }
        OpenChat();
    } catch (const std::exception&) {
        ForgetEveryone();
    }
    RebuildContactsView();
}

void ChatSession::KeepAlive()
{
    // Taken before sending: an answer may be read before the send returns.
    const uint64_t mark = m_irc.ReaderProgress();
    try {
        m_irc.SendLine(KeepAliveLine);
    } catch (const IrcError&) {
        ReconnectClick();
        return;
    }
    // An earlier keep-alive's deadline still running stands: it began with less received.
    if (!m_irc.Connected() || m_answerDeadline.isActive())
        return;
    m_answerMark = mark;
    m_answerDeadline.start(m_irc.Net.idleTimeout);
}

void ChatSession::AnswerDeadlinePassed()
{
    if (ShuttingDown() || !m_irc.Connected() || m_irc.ReaderProgress() != m_answerMark)
        return;
    // The reader has sat on a line the GUI thread has not taken (it was busy) and read nothing
    // since: the link has not been heard from, but not proved silent either.
    if (m_irc.LinesWaiting()) {
        m_answerDeadline.start(m_irc.Net.idleTimeout);
        return;
    }
    // Not a byte since the keep-alive: the server, or the way to it, is gone without a close
    // (a suspended laptop, a changed network). Nothing can be sent over it, not even a quit.
    m_registering = false;
    m_irc.Disconnect(true);
}

bool ChatSession::WaitForNick()
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_nickWaitSince)
        m_nickWaitSince = now;
    if (now - *m_nickWaitSince >= NickWaitLimit)
        return false;
    // The server keeps the nick of a connection of ours that vanished until its ping timeout:
    // this attempt steps aside and tries again, instead of giving the chat up.
    m_registering = false;
    try {
        m_irc.SendQuit(QuitMessage);
    } catch (const IrcError&) {
    }
    m_irc.Disconnect(true);
    ScheduleRetry(Retry::Nick, NickRetryInterval);
    return true;
}

void ChatSession::ScheduleRetry(Retry kind, std::chrono::milliseconds delay)
{
    m_retry = kind;
    // From the event loop, not from inside the line or the close that called for it.
    m_retryTimer.start(delay);
}

void ChatSession::RunRetry()
{
    if (ShuttingDown())
        return;
    if (m_retry == Retry::NewLogin) {
        const std::optional<ChatLogin> login = m_hooks.RenewLogin ? m_hooks.RenewLogin() : std::nullopt;
        if (!login || ShuttingDown())
            return;
        m_server = login->server;
        m_port = login->port;
        m_password = login->password;
    }
    try {
        OpenChat();
    } catch (const std::exception&) {
        // A server on its way back up, while the nick is still waited for: try again.
        if (m_nickWaitSince && std::chrono::steady_clock::now() - *m_nickWaitSince < NickWaitLimit)
            ScheduleRetry(Retry::Nick, NickRetryInterval);
    }
}

void ChatSession::QuitAtExit()
{
    try {
        if (m_irc.Connected())
            m_irc.SendQuit(QuitMessage);
    } catch (const std::exception&) {
    }
}

std::string ChatSession::ChatServerStatus()
{
    return m_irc.Connected() ? "Connected" : "Disconnected";
}

void ChatSession::IRCError(const TIrcUser*, const std::string& numeric, const std::string& error)
{
    if (numeric == "401") {
        // me nick :No such nick/channel
        const std::vector<std::string> params = ParseIrcLine(numeric + " " + error).Params;
        if (params.size() >= 2 && m_hooks.Undelivered)
            m_hooks.Undelivered(params[1]);
        return;
    }
    if (numeric != "433" && numeric != "451")
        return;
    // "Not registered" before the welcome answers a line sent too early (a keep-alive, a message
    // typed meanwhile); registration itself goes on.
    if (numeric == "451" && m_irc.GetState() != TIrcClient::State::Connected)
        return;
    if (numeric == "433" && m_registering && m_irc.GetState() == TIrcClient::State::LoggingOn && WaitForNick())
        return;
    // The session ends this attempt itself: the close that follows is no refusal.
    m_registering = false;
    try {
        // A quit line the link cannot take still leaves nobody on-line: the chat is over either way.
        try {
            if (m_irc.Connected())
                m_irc.SendQuit(QuitMessage);
        } catch (const IrcError&) {
        }
        ForgetEveryone();
        RebuildContactsView();
    } catch (const std::exception&) {
    }
}

void ChatSession::IRCDisconnected()
{
    if (ShuttingDown())
        return;
    m_answerDeadline.stop();
    const bool refused = m_registering;
    m_registering = false;
    ForgetEveryone();
    RebuildContactsView();
    // The server closed before its welcome: most often a chat token it no longer takes (tokens
    // expire). One fresh log-in per attempt; a second refusal ends it.
    if (refused && !m_renewed && m_hooks.RenewLogin) {
        m_renewed = true;
        ScheduleRetry(Retry::NewLogin, std::chrono::milliseconds(0));
    }
}

void ChatSession::IRCRaw(const TIrcUser&, const std::string& command, const std::string& content, bool&)
{
    if (command == "366") {
        if (ShuttingDown())
            return;
        const std::vector<std::string> params = ParseIrcLine(command + " " + content).Params;
        if (params.size() >= 2 && IrcEqual(params[1], Channel)) {
            try {
                m_irc.SendLine(std::string("WHO ") + Channel);
            } catch (const IrcError&) {
                // A dead link shows at the next check; the members simply stay unconfirmed.
            }
        }
        PresenceChanged();
        RebuildContactsView();
    } else if (command == "352") {
        // me channel user host server nick flags :hops real-name
        const std::vector<std::string> params = ParseIrcLine(command + " " + content).Params;
        if (params.size() >= 6 && IrcEqual(params[1], Channel)) {
            if (const TIrcUsers::Entry entry = m_irc.Users.Find(params[5]))
                entry->Address = params[2] + "@" + params[3];
        }
    } else if (command == "315" && !ShuttingDown()) {
        PresenceChanged();
        RebuildContactsView();
    }
}

void ChatSession::ForgetEveryone()
{
    m_irc.Users.Clear();
    PresenceChanged();
}

void ChatSession::PresenceChanged()
{
    if (m_hooks.PresenceChanged)
        m_hooks.PresenceChanged();
}

void ChatSession::RebuildContactsView()
{
    if (m_hooks.IsContactsViewShown && m_hooks.IsContactsViewShown() && m_hooks.RebuildTree)
        m_hooks.RebuildTree();
}

bool ChatSession::ShuttingDown() const
{
    return m_hooks.IsShuttingDown && m_hooks.IsShuttingDown();
}
