// Chat restarts under load: N chat sessions of ours, wired as the main window wires them (presence,
// conversations), on a linked pair of ngircd that check chat tokens through PAM. Each server is
// killed and started again several times; every session whose chat closed comes back the way a
// user does it, by File > Reconnect after a moment's reaction, again while the server is still
// down. Meanwhile the sessions write to contacts they see on-line through their conversation
// windows.
//   bench_chat_soak --source DIR --server PROGRAM [--sessions N] [--restarts K] [--down SECONDS]
// Prints, per restart, how long presence took to be whole again; the largest reconnect burst a
// server took (registrations in one second); and the messages a window showed as sent that never
// arrived. Exits 1 when presence did not come back or a message was lost without a word.
#include "app/ContactPresence.h"
#include "chat/ChatSession.h"
#include "contacts/ConversationLines.h"
#include "contacts/InstantMessaging.h"
#include "contacts/Tfrm_IM.h"
#include "markup/TMarkupListBox.h"
#include "platform/DesktopOpener.h"
#include "platform/ScriptedDialogs.h"
#include "server/ChatToken.h"
#include "sites/ContactKey.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

void Spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Accepts(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

uint16_t FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class NoDesktop : public DesktopOpener
{
public:
    bool Open(const std::string&) override { return true; }
};

// One chat server of the pair, run by the project's start script.
struct ChatServer
{
    QStringList arguments;
    uint16_t port = 0;
    std::string name;
    QProcess process;

    bool Start()
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("bash", arguments);
        QElapsedTimer waited;
        waited.start();
        while (!Accepts(port)) {
            if (process.state() == QProcess::NotRunning || waited.elapsed() > 30000)
                return false;
            Spin(20);
        }
        return true;
    }
    // As a crash would: the kernel closes its connections, the server says nothing.
    void Kill()
    {
        const auto script = static_cast<pid_t>(process.processId());
        std::ifstream children("/proc/" + std::to_string(script) + "/task/" + std::to_string(script) + "/children");
        pid_t ngircd = 0;
        children >> ngircd;
        if (ngircd > 0)
            ::kill(ngircd, SIGKILL);
        process.waitForFinished(10000);
    }
    void Stop()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
};

// A user's client: the chat session, presence over the contact list and the conversations.
struct Session
{
    Session(int index, int count, std::string folder)
        : Index(index), UserId(std::to_string(index + 1)), UserName("soak" + std::to_string(index)),
          Chat({[] { return false; },
                [] { return false; },
                [] {},
                {},
                [this] { Presence.Refresh(); },
                {},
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
        return channel && channel->Joined;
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
    std::string source;
    std::string server;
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
        if (name == "--source")
            options.source = value.toStdString();
        else if (name == "--server")
            options.server = value.toStdString();
        else if (name == "--sessions")
            options.sessions = value.toInt();
        else if (name == "--restarts")
            options.restarts = value.toInt();
        else if (name == "--down")
            options.down = value.toDouble();
        else
            return std::nullopt;
    }
    if (args.size() % 2 == 0 || options.source.empty() || options.server.empty() || options.sessions < 2 ||
        options.restarts < 1)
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
    QApplication app(argc, argv);
    const std::optional<Options> parsed = ParseOptions(app.arguments());
    if (!parsed) {
        std::fprintf(stderr, "usage: bench_chat_soak --source DIR --server PROGRAM [--sessions N] [--restarts K] "
                             "[--down SECONDS]\n");
        return 2;
    }
    const Options options = *parsed;
    QTemporaryDir work;
    const std::string dir = work.path().toStdString();
    std::mt19937 random(std::random_device{}());
    const auto between = [&](double low, double high) {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::uniform_real_distribution<double>(low, high)(random)));
    };

    // The pair, linked as the cluster links them, each checking chat tokens through PAM.
    std::string key;
    for (int i = 0; i < 32; ++i)
        key += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    std::ofstream(dir + "/key") << key << "\n";
    std::ofstream(dir + "/link") << "link" << key << "\n";
    ChatServer servers[2];
    for (int n = 0; n < 2; ++n) {
        servers[n].port = FreePort();
        servers[n].name = "chat" + std::to_string(n + 1) + ".soak.local";
    }
    for (int n = 0; n < 2; ++n) {
        const QString peer = n == 0 ? QString::fromStdString(servers[1].name)
                                    : QString::fromStdString(servers[0].name + ":" + std::to_string(servers[0].port));
        servers[n].arguments = {QString::fromStdString(options.source + "/scripts/start-ngircd.sh"),
                                "--name",
                                QString::fromStdString(servers[n].name),
                                "--link-password-file",
                                QString::fromStdString(dir + "/link"),
                                "--peer",
                                peer,
                                "--chat-auth",
                                QString::fromStdString(options.server),
                                QString::fromStdString(dir + "/key"),
                                QString::fromStdString(dir + "/chat" + std::to_string(n + 1)),
                                QString::number(servers[n].port)};
        if (!servers[n].Start()) {
            std::fprintf(stderr, "chat server %d did not start (PAM needs root or password-less sudo):\n%s\n", n + 1,
                         servers[n].process.readAll().constData());
            return 1;
        }
    }

    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < options.sessions; ++i) {
        sessions.push_back(std::make_unique<Session>(i, options.sessions, dir));
        Session& s = *sessions.back();
        s.Chat.StartChat("127.0.0.1", std::to_string(servers[i % 2].port), MakeChatToken(key, i + 1, now() + 86400),
                         s.UserName, s.UserId);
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
        Spin(50);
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
        ChatServer& server = servers[round % 2];
        const Clock::time_point killed = Clock::now();
        server.Kill();
        runFor(between(options.down, options.down));
        if (!server.Start()) {
            std::printf("%s did not start again\n", server.name.c_str());
            failed = true;
            break;
        }
        const Clock::time_point back = Clock::now();
        const bool whole = runFor(std::chrono::minutes(3), presenceWhole);
        const double after = Seconds(Clock::now() - back);
        std::printf("restart %d: %s down %.1f s; presence %s %.1f s after it came back\n", round + 1,
                    server.name.c_str(), Seconds(back - killed), whole ? "whole" : "NOT whole", after);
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
                burstServer = servers[n].name;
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
    for (ChatServer& server : servers)
        server.Stop();
    return failed || lost > 0 ? 1 : 0;
}
