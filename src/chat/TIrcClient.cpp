/*
 * Runs one chat session on the GUI thread. Connect or ConnectToSink empties the channel list and
 * user registry, holds a registry entry for the own nick and sends registration. After that, each
 * received line goes through DispatchLine, which parses it, offers it to OnRaw and passes it to
 * one Act method per command. Outgoing text passes Send, which checks the link, and then Write,
 * which flattens line breaks and writes to the reader's stream or the sink. A generation counter
 * rises at every open and close, so lines and later steps that belong to a connection a handler
 * has closed or replaced are dropped.
 */
#include "chat/TIrcClient.h"

#include "chat/IrcCtcp.h"
#include "chat/IrcError.h"
#include "net/NetStream.h"
#include "platform/Codec1252.h"
#include "platform/NetworkAdapters.h"
#include "platform/Sockets.h"

#include <BuildConfig.h>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <algorithm>

namespace {

// A line sent must stay within the protocol's 510 bytes even after the server puts the sender's
// prefix in front of it for the recipient; texts longer than this go out in pieces.
constexpr size_t MaxOutgoingLine = 400;

// Only a non-empty, all-digit command counts as a numeric, so std::stoi in DispatchLine never sees
// a sign, a letter or an empty string.
bool IsDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A missing parameter yields a reference to a static empty string, so callers can test the text
// without checking the count first.
const std::string& LastParam(const IrcLine& line)
{
    static const std::string empty;
    return line.Params.empty() ? empty : line.Params.back();
}

const std::string& Param(const IrcLine& line, size_t index)
{
    static const std::string empty;
    return index < line.Params.size() ? line.Params[index] : empty;
}

} // namespace

TIrcClient::TIrcClient() : Version(std::string("Daubmate ") + BuildConfig::ProjectVersion), m_context(new QObject) {}

TIrcClient::~TIrcClient()
{
    // Readers first: once they are joined nothing posts to the context any more, and deleting
    // the context drops lines still queued for it.
    if (m_reader)
        m_reader->Stop();
    for (auto& reader : m_retiredReaders)
        reader->Stop();
    m_reader.reset();
    m_retiredReaders.clear();
    m_context.reset();
}

void TIrcClient::Connect()
{
    if (Connected())
        Disconnect(true);
    // Readers retired by earlier closes that have since left their loop are destroyed here; any
    // still inside a hand-off stay retired.
    ReapFinishedReaders();
    m_channels.Clear();
    Users.Clear();
    m_ownEntry = Users.Acquire(Nick, "");
    m_currentNick = Nick;
    m_state = State::Connecting;
    const auto giveUp = [this] {
        Users.Release(m_ownEntry);
        m_ownEntry.reset();
        m_state = State::Disconnected;
    };

    NetStream::Opened opened = NetStream::Open({Host, Port, UseTls}, Net);
    if (!opened.stream) {
        giveUp();
        throw IrcError(opened.error);
    }
    m_state = State::LoggingOn;
    // Best effort: a system that refuses it still has the keep-alive's answer deadline.
    opened.stream->KeepAlive(KeepAlive);
    // Each reader's callbacks carry the generation they were created under, so once a later close
    // bumps m_generation, whatever that reader still delivers is ignored.
    const uint64_t generation = ++m_generation;
    m_reader = std::make_unique<TIrcReadThread>(
        std::move(opened.stream), m_context.get(),
        [this, generation](const std::string& line) { OnLineFromReader(generation, line); },
        [this, generation] { OnReaderEnded(generation); });
    m_open = true;

    // CloseLink raises no events, so a failed registration ends with the exception alone and no
    // OnDisconnected.
    try {
        SendRegistration();
    } catch (const IrcError&) {
        CloseLink();
        giveUp();
        throw IrcError("IRC Connect Failed");
    }
}

void TIrcClient::ConnectToSink(std::function<void(const std::string& bytes)> sink)
{
    if (Connected())
        Disconnect(true);
    m_channels.Clear();
    Users.Clear();
    m_ownEntry = Users.Acquire(Nick, "");
    m_currentNick = Nick;
    m_state = State::LoggingOn;
    ++m_generation;
    m_sink = std::move(sink);
    m_open = true;
    SendRegistration();
}

std::string TIrcClient::LocalAddress()
{
    return FirstLocalIpv4Address();
}

void TIrcClient::SendRegistration()
{
    if (!Password.empty())
        Write("PASS " + Password);
    Write("NICK " + Nick);
    const std::string local = FirstLocalIpv4Address();
    // With no server name learned yet, the local address fills both middle fields; a name taken
    // from an earlier 001-004 reply replaces the third field.
    Write("USER " + Username + " " + local + " " + (m_serverName.empty() ? local : m_serverName) + " :" + RealName);
}

void TIrcClient::Disconnect(bool force)
{
    // Without force, only a registered session is closed; Connect and the peer-closed path pass
    // force so that a link still logging on is closed too.
    if (m_state != State::Connected && !force)
        return;
    Users.Release(m_ownEntry);
    m_ownEntry.reset();
    m_state = State::Disconnecting;
    const bool wasOpen = m_open;
    CloseLink();
    // The state is final before the event, so a handler that reconnects is not undone here.
    m_state = State::Disconnected;
    if (wasOpen && OnDisconnected)
        OnDisconnected();
}

bool TIrcClient::Connected()
{
    if (!m_open)
        return false;
    // A reader that saw the peer close turns this check into a forced disconnect, with
    // OnDisconnected raised from inside the check; Send and OnReaderEnded depend on that.
    if (m_reader && m_reader->PeerClosed()) {
        Disconnect(true);
        return false;
    }
    return true;
}

uint64_t TIrcClient::ReaderProgress() const
{
    return m_open && m_reader ? m_reader->Progress() : 0;
}

bool TIrcClient::LinesWaiting() const
{
    return m_open && m_reader && m_reader->HandingOver();
}

void TIrcClient::JoinChannel(const std::string& channel, const std::string& key)
{
    Send(key.empty() ? "JOIN " + channel : "JOIN " + channel + " " + key);
}

void TIrcClient::SendPrivMsg(const std::string& target, const std::string& text)
{
    SendInPieces("PRIVMSG " + target + " :", text);
}

void TIrcClient::SendNotice(const std::string& target, const std::string& text)
{
    SendInPieces("NOTICE " + target + " :", text);
}

void TIrcClient::SendInPieces(const std::string& head, const std::string& text)
{
    // With head "PRIVMSG #c :" (12 bytes), room is 388, so a 1000-byte text goes out as pieces of
    // 388, 388 and 224 bytes; a head of 400 bytes or more leaves one byte per piece.
    const size_t room = head.size() < MaxOutgoingLine ? MaxOutgoingLine - head.size() : 1;
    size_t at = 0;
    // The do-while sends the head once even for an empty text; a failed connection check that
    // cleared m_open stops the loop, and a failed write ends it by exception.
    do {
        Send(head + text.substr(at, room));
        at += room;
    } while (at < text.size() && m_open);
}

void TIrcClient::SendQuit(const std::string& message)
{
    Send("QUIT :" + message);
}

void TIrcClient::SendLine(const std::string& line)
{
    Send(line);
}

void TIrcClient::ChangeNick(const std::string& nick)
{
    Nick = nick;
    if (Connected())
        Send("NICK " + nick);
}

void TIrcClient::Send(const std::string& line)
{
    if (!Connected()) {
        if (OnError)
            OnError(nullptr, "", "Not connected to server.");
        return;
    }
    Write(line);
}

void TIrcClient::Write(const std::string& line)
{
    // Texts from other users reach outgoing lines (CTCP replies, quoted messages): a line break
    // inside them must not start a second command.
    std::string bytes;
    bytes.reserve(line.size() + 4);
    // CR and LF become spaces and NUL bytes are dropped, so "hi\r\nQUIT" goes out as "hi  QUIT"
    // within one command.
    for (char c : line) {
        if (c == '\r' || c == '\n')
            bytes.push_back(' ');
        else if (c != '\0')
            bytes.push_back(c);
    }
    bytes += "\r\n\r\n";
    if (m_sink) {
        m_sink(bytes);
        return;
    }
    // A server that stops reading holds a write up for the idle deadline at most.
    const NetFailure failure = m_reader->Stream().SendAll(bytes, Net.idleTimeout);
    // A timeout maps to the timed-out socket text and any other failure to the broken-connection
    // text, both thrown as IrcError.
    if (failure != NetFailure::None)
        throw IrcError(SocketErrorText(failure == NetFailure::TimedOut ? SocketTimedOutError() : SocketBrokenError()));
}

void TIrcClient::CloseLink()
{
    // The stopped reader is not destroyed here, because destroying it joins its thread; it waits
    // in m_retiredReaders until ReapFinishedReaders finds it finished.
    if (m_reader) {
        m_reader->Stop();
        m_retiredReaders.push_back(std::move(m_reader));
    }
    m_sink = nullptr;
    m_open = false;
    // The bump makes lines still queued from the closed reader, and the remaining steps of a line
    // being dispatched, fall away at their generation checks.
    ++m_generation;
    ReapFinishedReaders();
}

void TIrcClient::ReapFinishedReaders()
{
    // Only readers that have left their loop: waiting for one that has not could mean waiting
    // inside the very line it is handing over.
    std::erase_if(m_retiredReaders, [](const std::unique_ptr<TIrcReadThread>& reader) { return reader->Finished(); });
}

void TIrcClient::OnLineFromReader(uint64_t generation, const std::string& line)
{
    if (generation == m_generation)
        DispatchLine(line);
}

void TIrcClient::OnReaderEnded(uint64_t generation)
{
    // Runs after the reader's last line; Connected() sees PeerClosed and runs the forced
    // disconnect with its OnDisconnected event.
    if (generation == m_generation)
        Connected();
}

void TIrcClient::SetConnectedState()
{
    // A logon brings both 001-004 and 375; OnConnected is raised only on the first of them.
    const bool wasConnected = m_state == State::Connected;
    m_state = State::Connected;
    if (!wasConnected && OnConnected)
        OnConnected();
}

void TIrcClient::ReplyQuietly(const std::string& line)
{
    try {
        Send(line);
    } catch (const IrcError&) {
    }
}

void TIrcClient::DispatchLine(const std::string& text)
{
    if (m_state == State::Disconnected)
        return;
    // Captured before any handler runs: if OnRaw or an Act method closes or reopens the
    // connection, the later steps see a different m_generation and stop.
    const uint64_t generation = m_generation;
    const IrcLine line = ParseIrcLine(text);
    // Held for the whole line, so handlers may delete the registry entry or empty the registry.
    const TIrcUsers::Entry sender = Users.Acquire(line.Nick, line.Address);
    bool suppress = false;
    if (OnRaw)
        OnRaw(*sender, line.Command, line.Content, suppress);

    if (!suppress && generation == m_generation) {
        const std::string& command = line.Command;
        // A numeric longer than four digits is ignored, which also keeps std::stoi within int
        // range.
        if (IsDigits(command)) {
            if (command.size() <= 4)
                ActNumeric(sender, line, std::stoi(command), generation);
        } else if (command == "PRIVMSG") {
            ActPrivMsg(sender, line);
        } else if (command == "NOTICE") {
            // A text framed by 0x01 is a CTCP reply; this client asks nothing, so drops it.
            if (!LastParam(line).starts_with('\x01') && OnNotice)
                OnNotice(*sender, LastParam(line));
        } else if (command == "JOIN") {
            ActJoin(sender, line, generation);
        } else if (command == "PART") {
            ActPart(sender, line);
        } else if (command == "QUIT") {
            ActQuit(sender, line, generation);
        } else if (command == "NICK") {
            ActNick(sender, line);
        } else if (command == "PING") {
            ReplyQuietly("PONG :" + Param(line, 0));
        }
    }
    // Balances the Acquire above: a sender with no earlier entry is removed again unless something
    // else took a count on it meanwhile.
    Users.Release(sender);
}

void TIrcClient::ActPrivMsg(const TIrcUsers::Entry& sender, const IrcLine& line)
{
    const std::string& text = LastParam(line);
    if (text.starts_with('\x01')) {
        ActCtcp(sender, text);
        return;
    }
    TIrcChannels::Record channel = m_channels.Find(Param(line, 0));
    // A target that is not a joined channel, such as our own nick, gives a null channel, which
    // OnMessage treats as a private message.
    if (channel && !channel->Joined)
        channel.reset();
    if (OnMessage)
        OnMessage(*sender, channel.get(), text);
}

void TIrcClient::ActCtcp(const TIrcUsers::Entry& sender, const std::string& text)
{
    const auto query = ParseCtcpQuery(text);
    std::string reply;
    // Each known query gets a fixed text, and PING gets its own argument back; any other command,
    // ACTION included, gets no reply.
    if (query->Command == "PING") {
        reply = query->Argument;
    } else if (query->Command == "FINGER") {
        reply = Finger;
    } else if (query->Command == "USERINFO") {
        reply = UserInfo;
    } else if (query->Command == "VERSION") {
        reply = Version;
    } else if (query->Command == "CLIENTINFO") {
        reply = ClientInfo;
    } else if (query->Command == "TIME") {
        reply = "Local time is " +
                QStringToCp1252(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    } else {
        return;
    }
    // A sender without a nick, such as a server prefix, gets no reply.
    if (!sender->Nick.empty())
        ReplyQuietly("NOTICE " + sender->Nick + " :\x01" + query->Command + " " + reply + "\x01");
}

void TIrcClient::ActJoin(const TIrcUsers::Entry& sender, const IrcLine& line, uint64_t generation)
{
    const std::string& name = Param(line, 0);
    if (name.empty())
        return;
    if (IrcEqual(sender->Nick, m_currentNick)) {
        const TIrcChannels::Record channel = m_channels.Add(name);
        channel->Joined = true;
        ReplyQuietly("MODE " + name + " ");
        // The MODE write may find the link closed and disconnect, which bumps the generation, and
        // OnJoined is then skipped.
        if (generation == m_generation && OnJoined)
            OnJoined(*channel);
        return;
    }
    const TIrcChannels::Record channel = m_channels.Find(name);
    if (channel)
        channel->AddName({sender->Nick});
    if (OnJoin)
        OnJoin(*sender, channel.get());
}

void TIrcClient::ActPart(const TIrcUsers::Entry& sender, const IrcLine& line)
{
    const std::string& name = Param(line, 0);
    const TIrcChannels::Record channel = m_channels.Find(name);
    // Our own PART drops the channel record and raises no event.
    if (IrcEqual(sender->Nick, m_currentNick)) {
        if (channel) {
            channel->Joined = false;
            m_channels.Remove(name);
        }
        return;
    }
    // The reason follows the channel; a PART without one leaves no reason, not the channel name.
    sender->Reason = Param(line, 1);
    if (channel)
        channel->RemoveName(sender->Nick);
    if (OnPart)
        OnPart(*sender, channel.get());
}

void TIrcClient::ActQuit(const TIrcUsers::Entry& sender, const IrcLine& line, uint64_t generation)
{
    // OnQuit runs before the names are removed, so its handler still finds the user in the channel
    // lists.
    sender->Reason = Param(line, 0);
    if (OnQuit)
        OnQuit(*sender);
    if (generation != m_generation)
        return;
    for (int i = 0; i < m_channels.Count(); ++i)
        m_channels.At(i)->RemoveName(sender->Nick);
}

void TIrcClient::ActNick(const TIrcUsers::Entry& sender, const IrcLine& line)
{
    const std::string& newNick = Param(line, 0);
    if (newNick.empty())
        return;
    // Our own change only moves m_currentNick; anyone else is renamed in every channel and in the
    // registry.
    if (IrcEqual(sender->Nick, m_currentNick)) {
        m_currentNick = newNick;
    } else {
        for (int i = 0; i < m_channels.Count(); ++i)
            m_channels.At(i)->RenameName(sender->Nick, newNick);
        Users.Rename(sender, newNick);
    }
    if (OnNickChange)
        OnNickChange(*sender, newNick);
}

void TIrcClient::ActNumeric(const TIrcUsers::Entry& sender, const IrcLine& line, int numeric, uint64_t generation)
{
    if (numeric >= 1 && numeric <= 4) {
        // A prefix with nick n and address a gives "n!a"; one with only an address gives the
        // address alone.
        m_serverName = line.Nick.empty() ? line.Address : line.Nick + "!" + line.Address;
        SetConnectedState();
    } else if (numeric == 375) {
        SetConnectedState();
    } else if (numeric == 353) {
        // In a 353 reply, the third parameter is the channel and the fourth holds the
        // space-separated names; replies for unknown or left channels are ignored.
        const TIrcChannels::Record channel = m_channels.Find(Param(line, 2));
        if (!channel || !channel->Joined)
            return;
        const std::string& names = Param(line, 3);
        size_t at = 0;
        while (at < names.size()) {
            // A last name with no trailing space ends at names.size(); at then passes the size and
            // the loop stops.
            const size_t end = std::min(names.find(' ', at), names.size());
            std::string_view name(names.data() + at, end - at);
            at = end + 1;
            TIrcChannel::Member member;
            // "@+" is tested before "@" so that "@+alice" yields operator and voice with nick
            // "alice", not nick "+alice".
            if (name.starts_with("@+")) {
                member.Operator = member.Voice = true;
                name.remove_prefix(2);
            } else if (name.starts_with('@')) {
                member.Operator = true;
                name.remove_prefix(1);
            } else if (name.starts_with('+')) {
                member.Voice = true;
                name.remove_prefix(1);
            }
            // Doubled spaces or a lone prefix leave an empty name, which is skipped.
            if (name.empty())
                continue;
            member.Nick = name;
            if (channel->AddName(member))
                Users.Acquire(member.Nick, "");
        }
    } else if (numeric == 366) {
        const TIrcChannels::Record channel = m_channels.Find(Param(line, 1));
        if (OnNames)
            OnNames(channel.get());
    } else if (numeric >= 401 && numeric <= 502) {
        if (OnError)
            OnError(sender.get(), line.Command, line.Content);
        // A nick refusal during logon switches to AltNick once; a second refusal while on AltNick
        // disconnects, and a current nick matching neither is left alone.
        const bool nickRefused = numeric == 431 || numeric == 432 || numeric == 433;
        if (!nickRefused || generation != m_generation || m_state != State::LoggingOn)
            return;
        if (m_currentNick == AltNick) {
            Disconnect(true);
        } else if (m_currentNick == Nick) {
            m_currentNick = AltNick;
            ReplyQuietly("NICK " + AltNick);
        }
    }
}
