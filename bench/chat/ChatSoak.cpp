// Chat restarts under load: N chat sessions of ours, wired as the main window wires them (presence,
// conversations), on a linked pair of ngircd that check chat tokens through PAM. Each server is
// killed and started again several times; every session whose chat closed comes back the way a
// user does it, by File > Reconnect after a moment's reaction, again while the server is still
// down. Meanwhile the sessions write to contacts they see on-line through their conversation
// windows.
//   bench_chat_soak [--sessions N] [--restarts K] [--down SECONDS]
// Prints, per restart, how long presence took to be whole again; the largest reconnect burst a
// server took (registrations in one second); and the messages a window showed as sent that never
// arrived. Exits 1 when presence did not come back or a message was lost without a word.
#include "app/ContactPresence.h"
#include "chat/ChatSession.h"
#include "chat/IrcServerProcess.h"
#include "chat/ScriptedIrcPeer.h"
#include "contacts/ConversationLines.h"
#include "contacts/InstantMessaging.h"
#include "contacts/Tfrm_IM.h"
#include "markup/TMarkupListBox.h"
#include "platform/DesktopOpener.h"
#include "platform/ScriptedDialogs.h"
#include "sites/ContactKey.h"
#include "support/TempDir.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

class NoDesktop : public DesktopOpener
{
public:
    bool Open(const std::string&) override { return true; }
};

// A user's client: the chat session, presence over the contact list and the conversations.
struct Session
{
    Session(int index, int count, std::string folder, std::function<std::optional<ChatSession::ChatLogin>()> renewLogin)
        : Index(index), UserId(std::to_string(index + 1)), UserName("soak" + std::to_string(index)),
          Chat({[] { return false; },
                [] { return false; },
                [] {},
                {},
                [this] { Presence.Refresh(); },
                std::move(renewLogin),
                [this](const std::string& nick) { Messaging.IRCUndelivered(nick); }}),
          Presence(Chat.IRC().Users, Contacts, [] {}),
          Messaging({Contacts, Chat.IRC(), Dialogs, Desktop, std::move(folder)})
    {
        for (int other = 0; other < count; ++other) {
            if (other != index)
                Contacts.push_back({std::to_string(other + 1), "soak" + std::to_string(other), false, false, nullptr});
        }
        TIrcClient& irc = Chat.IRC();
        irc.OnJoin = [this](const TIrcUser& user, const TIrcChannel*) { Presence.IRCJoin(user.Nick, user.Address); };
        irc.OnPart = [this](const TIrcUser& user, const TIrcChannel*) { Presence.IRCPart(user.Nick, user.Address); };
        irc.OnQuit = [this](const TIrcUser& user) { Presence.IRCPart(user.Nick, user.Address); };
        irc.OnMessage = [this](const TIrcUser& user, const TIrcChannel* channel, const std::string& content) {
            Messaging.IRCMessage(user.Nick, user.Address, channel != nullptr, content);
        };
        Messaging.SetUserName([this] { return UserName; });
        Messaging.SetIrcDisconnected([this] { Chat.IRCDisconnected(); });
        auto connected = irc.OnConnected;
        irc.OnConnected = [this, connected] {
            Welcomes.push_back(Clock::now());
            connected();
        };
    }

    bool Joined() const
    {
        const TIrcChannels::Record channel = Chat.IRC().Channels().Find(ChatSession::Channel);
        return Chat.IRC().GetState() == TIrcClient::State::Connected && channel && channel->Joined;
    }
    bool SeesEveryone() const
    {
        return std::all_of(Contacts.begin(), Contacts.end(), [](const TContacts& c) { return c.Online; });
    }

    int Index;
    std::string UserId;
    std::string UserName;
    std::vector<TContacts> Contacts;
    ScriptedDialogs Dialogs;
    NoDesktop Desktop;
    ChatSession Chat;
    ContactPresence Presence;
    InstantMessaging Messaging;
    std::vector<Clock::time_point> Welcomes;
    // When the user chooses File > Reconnect next; unset while the chat runs.
    std::optional<Clock::time_point> ReconnectAt;
};

struct Options
{
    int sessions = 40;
    int restarts = 3;
    double down = 3;
};

std::optional<Options> ParseOptions(const QStringList& args)
{
    Options options;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == "--sessions")
            options.sessions = value.toInt();
        else if (name == "--restarts")
            options.restarts = value.toInt();
        else if (name == "--down")
            options.down = value.toDouble();
        else
            return std::nullopt;
    }
    if (args.size() % 2 == 0 || options.sessions < 2 || options.restarts < 1)
        return std::nullopt;
    return options;
}

// Own messages and the notices after them, and received messages, in one conversation window.
struct WindowCount
{
    int own = 0;
    int notices = 0;
    int received = 0;
};

WindowCount CountLines(const Tfrm_IM& window)
{
    const std::string ownStart = "<ind x=\"10\"><font color=\"" + ConversationLines::ColorToHex(window.MyColor) + "\">";
    const std::string receivedStart =
        "<ind x=\"10\"><font color=\"" + ConversationLines::ColorToHex(window.ContactColor) + "\">";
    const std::string offline = ConversationLines::Offline(window.MyColor);
    const std::string disconnected = ConversationLines::Disconnected(window.MyColor);
    WindowCount count;
    for (int i = 0; i < window.msgBox->Count(); ++i) {
        const std::string line = window.msgBox->Item(i);
        if (line == offline || line == disconnected)
            ++count.notices;
        else if (line.starts_with(ownStart))
            ++count.own;
        else if (line.starts_with(receivedStart))
            ++count.received;
    }
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Conversation windows come forward on every message; offscreen says it cannot, each time.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    const std::optional<Options> parsed = ParseOptions(app.arguments());
    if (!parsed) {
        std::fprintf(stderr, "usage: bench_chat_soak [--sessions N] [--restarts K] [--down SECONDS]\n");
        return 2;
    }
    const Options options = *parsed;
    const TempDir work;
    const std::string dir = work.Path();
    std::mt19937 random(std::random_device{}());
    const auto between = [&](double low, double high) {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::uniform_real_distribution<double>(low, high)(random)));
    };

    // The pair, linked as the cluster links them, each checking chat tokens through PAM.
    const std::string key = "key-" + IrcServerProcess::RandomPassword();
    const std::string link = IrcServerProcess::RandomPassword();
    IrcServerProcess one(IrcServerProcess::TokenKey{key}, {0, "chat1.soak.local", {"chat2.soak.local"}, link});
    if (!one.Ready()) {
        std::fprintf(stderr, "chat server 1 did not start (PAM needs root or password-less sudo):\n%s\n",
                     one.Log().c_str());
        return 1;
    }
    IrcServerProcess two(IrcServerProcess::TokenKey{key},
                         {0, "chat2.soak.local", {"chat1.soak.local:" + std::to_string(one.Port())}, link});
    if (!two.Ready()) {
        std::fprintf(stderr, "chat server 2 did not start:\n%s\n", two.Log().c_str());
        return 1;
    }
    IrcServerProcess* servers[2] = {&one, &two};
    const char* names[2] = {"chat1", "chat2"};

    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < options.sessions; ++i) {
        IrcServerProcess& server = *servers[i % 2];
        const std::string id = std::to_string(i + 1);
        // Chat tokens are good for an hour here; a longer soak renews them as the client does.
        sessions.push_back(std::make_unique<Session>(i, options.sessions, dir, [&server, id] {
            return ChatSession::ChatLogin{"127.0.0.1", std::to_string(server.Port()), server.PasswordFor(id)};
        }));
        Session& s = *sessions.back();
        s.Chat.StartChat("127.0.0.1", std::to_string(server.Port()), server.PasswordFor(id), s.UserName, s.UserId);
    }
    const auto presenceWhole = [&] {
        return std::all_of(sessions.begin(), sessions.end(),
                           [](const auto& s) { return s->Joined() && s->SeesEveryone(); });
    };

    // One step of the simulated users: reconnect after a reaction when the chat closed, and now
    // and then a message to a contact shown on-line.
    int messageNumber = 0;
    bool writing = true;
    std::vector<Clock::time_point> nextMessage(sessions.size(), Clock::now());
    const auto step = [&] {
        const Clock::time_point at = Clock::now();
        for (size_t i = 0; i < sessions.size(); ++i) {
            Session& s = *sessions[i];
            if (s.Chat.ChatServerStatus() == "Disconnected") {
                if (!s.ReconnectAt)
                    s.ReconnectAt = at + between(1, 5);
                else if (at >= *s.ReconnectAt) {
                    s.ReconnectAt.reset();
                    s.Chat.ReconnectClick();
                }
            } else {
                s.ReconnectAt.reset();
            }
            if (!writing || at < nextMessage[i])
                continue;
            nextMessage[i] = at + between(1, 3);
            std::vector<int> online;
            for (size_t k = 0; k < s.Contacts.size(); ++k) {
                if (s.Contacts[k].Online)
                    online.push_back(static_cast<int>(k));
            }
            if (online.empty())
                continue;
            Tfrm_IM& window = s.Messaging.PrepareWindow(online[random() % online.size()]);
            window.SetInputText("soak message " + std::to_string(++messageNumber));
            s.Messaging.Send(window);
        }
        SpinUntil([] { return false; }, 50);
    };
    const auto runFor = [&](Clock::duration span, const std::function<bool()>& until = {}) {
        const Clock::time_point end = Clock::now() + span;
        while (Clock::now() < end) {
            if (until && until())
                return true;
            step();
        }
        return until && until();
    };

    std::printf("soak: %d sessions on 2 linked ngircd checking chat tokens (PAM), %d restarts of each, %.1f s down, "
                "users reconnect 1 to 5 s after they notice\n",
                options.sessions, options.restarts, options.down);
    if (!runFor(std::chrono::minutes(3), presenceWhole)) {
        std::printf("presence never whole at the start\n");
        return 1;
    }
    std::vector<double> wholeAfter;
    bool failed = false;
    for (int round = 0; round < 2 * options.restarts; ++round) {
        IrcServerProcess& server = *servers[round % 2];
        const auto itsSessionsClosed = [&] {
            for (size_t i = round % 2; i < sessions.size(); i += 2) {
                if (sessions[i]->Chat.ChatServerStatus() != "Disconnected")
                    return false;
            }
            return true;
        };
        const Clock::time_point killed = Clock::now();
        server.Kill();
        runFor(std::chrono::seconds(10), itsSessionsClosed);
        const double noticed = Seconds(Clock::now() - killed);
        runFor(killed + between(options.down, options.down) - Clock::now());
        server.Start();
        if (!server.Ready()) {
            std::printf("%s did not start again:\n%s\n", names[round % 2], server.Log().c_str());
            failed = true;
            break;
        }
        const Clock::time_point back = Clock::now();
        const auto everyoneJoined = [&] {
            return std::all_of(sessions.begin(), sessions.end(), [](const auto& s) { return s->Joined(); });
        };
        runFor(std::chrono::minutes(3), everyoneJoined);
        const double joined = Seconds(Clock::now() - back);
        const bool whole = runFor(std::chrono::minutes(3), presenceWhole);
        const double after = Seconds(Clock::now() - back);
        std::printf("restart %d: %s down %.1f s, its sessions saw the chat close within %.2f s; all sessions in the "
                    "channel again %.1f s and presence %s %.1f s after it came back\n",
                    round + 1, names[round % 2], Seconds(back - killed), noticed, joined, whole ? "whole" : "NOT whole",
                    after);
        if (!whole) {
            failed = true;
            break;
        }
        wholeAfter.push_back(after);
        runFor(std::chrono::seconds(2));
    }
    // Last messages delivered before counting.
    writing = false;
    runFor(std::chrono::seconds(5));

    int burst = 0;
    std::string burstServer;
    for (int n = 0; n < 2; ++n) {
        std::vector<Clock::time_point> welcomes;
        for (size_t i = n; i < sessions.size(); i += 2)
            welcomes.insert(welcomes.end(), sessions[i]->Welcomes.begin(), sessions[i]->Welcomes.end());
        std::sort(welcomes.begin(), welcomes.end());
        for (size_t first = 0, last = 0; last < welcomes.size(); ++last) {
            while (welcomes[last] - welcomes[first] >= std::chrono::seconds(1))
                ++first;
            if (static_cast<int>(last - first + 1) > burst) {
                burst = static_cast<int>(last - first + 1);
                burstServer = names[n];
            }
        }
    }
    int sent = 0, notices = 0, delivered = 0, lost = 0, unexpected = 0;
    for (const auto& s : sessions) {
        for (const TContacts& contact : s->Contacts) {
            if (!contact.Conversation)
                continue;
            const WindowCount mine = CountLines(*contact.Conversation);
            sent += mine.own;
            notices += mine.notices;
            // What the contact's window shows from this session.
            const Session& other = *sessions[static_cast<size_t>(std::stoi(contact.UserId) - 1)];
            int arrived = 0;
            for (const TContacts& back : other.Contacts) {
                if (back.UserId == s->UserId && back.Conversation)
                    arrived = CountLines(*back.Conversation).received;
            }
            delivered += arrived;
            const int shownSent = mine.own - mine.notices;
            lost += std::max(0, shownSent - arrived);
            unexpected += std::max(0, arrived - shownSent);
        }
    }
    std::sort(wholeAfter.begin(), wholeAfter.end());
    if (!wholeAfter.empty())
        std::printf("presence whole after a restart: median %.1f s, worst %.1f s\n", wholeAfter[wholeAfter.size() / 2],
                    wholeAfter.back());
    std::printf("largest reconnect burst: %d registrations within one second (%s)\n", burst, burstServer.c_str());
    std::printf("messages: %d written, %d delivered, %d shown as not sent, %d shown as sent but never delivered, "
                "%d delivered though shown as not sent\n",
                sent, delivered, notices, lost, unexpected);
    return failed || lost > 0 ? 1 : 0;
}
