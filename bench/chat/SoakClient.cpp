// One user's client for bench_chat_soak, in a process of its own as a real client is: the chat
// session, presence over a contact list that holds every other soak user, and conversation
// windows, wired as the main window wires them. The soak drives it by lines on stdin; it reports
// on stdout.
//   bench_chat_soak_client --index I --count N --port P --key KEY
// In:  "reconnect" (File > Reconnect); "send TEXT" (to a contact shown on-line, picked at random).
// Out: "state CONNECTED JOINED ONLINE" whenever one of them changes (0/1, 0/1, contacts on-line);
//      "welcome"; "received TEXT"; "sent TEXT CONTACT NOTICED" (the contact's index among the soak
//      users; NOTICED 1 when the window said the message did not go out); "nosend TEXT" when no
//      contact is on-line; "undelivered NICK" when the server said a message found nobody;
//      "error NUMERIC TEXT" for every error reply but the keep-alive's.
// Ends when stdin closes.
#include "chat/ChatSession.h"
#include "contacts/ContactPresence.h"
#include "contacts/ConversationLines.h"
#include "contacts/InstantMessaging.h"
#include "contacts/Tfrm_IM.h"
#include "markup/TMarkupListBox.h"
#include "platform/DesktopOpener.h"
#include "platform/ScriptedDialogs.h"
#include "server/ChatToken.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

class NoDesktop : public DesktopOpener
{
public:
    bool Open(const std::string&) override { return true; }
};

void Report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

struct Client
{
    Client(int index, int count, std::string port, std::string key, std::string folder)
        : UserId(std::to_string(index + 1)), UserName("soak" + std::to_string(index)), Port(std::move(port)),
          Key(std::move(key)), Chat({[] { return false; },
                                     [] { return false; },
                                     [] {},
                                     {},
                                     [this] { Presence.Refresh(); },
                                     [this] {
                                         return ChatSession::ChatLogin{"127.0.0.1", Port, Token()};
                                     },
                                     [this](const std::string& nick) {
                                         Messaging.IRCUndelivered(nick);
                                         Report("undelivered " + nick);
                                     }}),
          Presence(Chat.IRC().Users, Contacts, [] {}), Messaging({Contacts, Chat.IRC(), Dialogs, Desktop, folder})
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
            Report("received " + content);
            Messaging.IRCMessage(user.Nick, user.Address, channel != nullptr, content);
        };
        Messaging.SetUserName([this] { return UserName; });
        Messaging.SetIrcDisconnected([this] { Chat.IRCDisconnected(); });
        auto raw = irc.OnRaw;
        irc.OnRaw = [raw](const TIrcUser& user, const std::string& command, const std::string& content,
                          bool& suppress) {
            if (command.size() == 3 && (command[0] == '4' || command[0] == '5') && command != "421")
                Report("error " + command + " " + content);
            raw(user, command, content, suppress);
        };
        auto connected = irc.OnConnected;
        irc.OnConnected = [connected] {
            Report("welcome");
            connected();
        };
    }

    // A chat token for an hour, as the service hands them out; renewed as the client renews them.
    std::string Token() const
    {
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
        return MakeChatToken(Key, std::stoll(UserId), now.count() + 3600);
    }

    void Start() { Chat.StartChat("127.0.0.1", Port, Token(), UserName, UserId); }

    void Send(const std::string& text)
    {
        std::vector<size_t> online;
        for (size_t k = 0; k < Contacts.size(); ++k) {
            if (Contacts[k].Online)
                online.push_back(k);
        }
        if (online.empty()) {
            Report("nosend " + text);
            return;
        }
        const size_t k = online[m_random() % online.size()];
        Tfrm_IM& window = Messaging.PrepareWindow(static_cast<int>(k));
        window.SetInputText(text);
        Messaging.Send(window);
        const std::string last = window.msgBox->Item(window.msgBox->Count() - 1);
        const bool noticed = last == ConversationLines::Offline(window.MyColor) ||
                             last == ConversationLines::Disconnected(window.MyColor);
        Report("sent " + text + " " + std::to_string(std::stoi(Contacts[k].UserId) - 1) + " " + (noticed ? "1" : "0"));
    }

    void ReportState()
    {
        const TIrcChannels::Record channel = Chat.IRC().Channels().Find(ChatSession::Channel);
        const bool connected = Chat.ChatServerStatus() == "Connected";
        const bool joined =
            connected && Chat.IRC().GetState() == TIrcClient::State::Connected && channel && channel->Joined;
        int onlineCount = 0;
        for (const TContacts& contact : Contacts)
            onlineCount += contact.Online;
        const std::string state =
            "state " + std::to_string(connected) + " " + std::to_string(joined) + " " + std::to_string(onlineCount);
        if (state != m_lastState)
            Report(state);
        m_lastState = state;
    }

    void ForgetState() { m_lastState.clear(); }

    std::string UserId;
    std::string UserName;
    std::string Port;
    std::string Key;
    std::vector<TContacts> Contacts;
    ScriptedDialogs Dialogs;
    NoDesktop Desktop;
    ChatSession Chat;
    ContactPresence Presence;
    InstantMessaging Messaging;

private:
    std::mt19937 m_random{std::random_device{}()};
    std::string m_lastState;
};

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
    const QStringList args = app.arguments();
    QString index, count, port, key;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        (args[i] == "--index" ? index : args[i] == "--count" ? count : args[i] == "--port" ? port : key) = args[i + 1];
    }
    if (index.isEmpty() || count.isEmpty() || port.isEmpty() || key.isEmpty()) {
        std::fprintf(stderr, "usage: bench_chat_soak_client --index I --count N --port P --key KEY\n");
        return 2;
    }
    QTemporaryDir folder;
    Client client(index.toInt(), count.toInt(), port.toStdString(), key.toStdString(), folder.path().toStdString());
    client.Start();

    QTimer state;
    QObject::connect(&state, &QTimer::timeout, [&] { client.ReportState(); });
    state.start(20);
    std::string input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        input.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            const std::string line = input.substr(0, end);
            if (line == "reconnect") {
                client.Chat.ReconnectClick();
                // Said again even when unchanged: the soak waits to hear whether it is back.
                client.ForgetState();
            } else if (line.starts_with("send "))
                client.Send(line.substr(5));
        }
    });
    return app.exec();
}
