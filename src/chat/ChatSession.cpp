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
    try {
        OpenChat();
    } catch (const std::exception&) {
    }
}

void ChatSession::OpenChat()
{
    m_irc.Nick = m_nick;
    m_irc.Username = m_userId;
    m_irc.Host = m_server;
    m_irc.Password = m_password;
    m_irc.Port = PortNumber(m_port);
    // The channel is joined once the server has welcomed the client (IRCConnected): servers
    // need not take commands sent before that.
    m_irc.Connect();
}

void ChatSession::IRCConnected()
{
    try {
        m_irc.JoinChannel(Channel, "");
    } catch (const IrcError&) {
        // Runs inside a received line: a link that cannot take the join shows at the next check.
    }
}

void ChatSession::ReconnectClick()
{
    m_irc.Users.Clear();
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
        m_irc.Users.Clear();
    }
    RebuildContactsView();
}

void ChatSession::KeepAlive()
{
    try {
        m_irc.SendLine(KeepAliveLine);
    } catch (const IrcError&) {
        ReconnectClick();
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

void ChatSession::IRCError(const TIrcUser*, const std::string& numeric, const std::string&)
{
    if (numeric != "433" && numeric != "451")
        return;
    // "Not registered" before the welcome answers a line sent too early (a keep-alive, a message
    // typed meanwhile); registration itself goes on.
    if (numeric == "451" && m_irc.GetState() != TIrcClient::State::Connected)
        return;
    try {
        // A quit line the link cannot take still leaves nobody on-line: the chat is over either way.
        try {
            if (m_irc.Connected())
                m_irc.SendQuit(QuitMessage);
        } catch (const IrcError&) {
        }
        m_irc.Users.Clear();
        RebuildContactsView();
    } catch (const std::exception&) {
    }
}

void ChatSession::IRCDisconnected()
{
    if (ShuttingDown())
        return;
    m_irc.Users.Clear();
    RebuildContactsView();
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
        RebuildContactsView();
    } else if (command == "352") {
        // me channel user host server nick flags :hops real-name
        const std::vector<std::string> params = ParseIrcLine(command + " " + content).Params;
        if (params.size() >= 6 && IrcEqual(params[1], Channel)) {
            if (const TIrcUsers::Entry entry = m_irc.Users.Find(params[5]))
                entry->Address = params[2] + "@" + params[3];
        }
    } else if (command == "315" && !ShuttingDown()) {
        RebuildContactsView();
    }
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
