// Chat restarts under load: N clients of ours (bench_chat_soak_client, one process each, wired as
// the main window wires the chat) on a linked pair of ngircd that check chat tokens through PAM.
// Each server is killed and started again several times; every client whose chat closed comes
// back the way a user does it, by File > Reconnect 1 to 5 s after it noticed (again while the
// server is still down). Meanwhile every client writes every 1 to 3 s to a contact it shows
// on-line, through its conversation window.
//   bench_chat_soak [--sessions N] [--restarts K] [--down SECONDS]
// Prints, per restart, how long the clients took to notice, to be back in the channel and to show
// presence whole again; the largest reconnect burst a server took (registrations within one
// second); and the messages a window showed as sent that never arrived, each with when it was
// written, and what the chat servers logged about their link then. Exits 1 when presence did not
// come back or a message was lost without a word.
#include "chat/IrcServerProcess.h"
#include "chat/ScriptedIrcPeer.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

// One message, as its window showed it and as its recipient got it.
struct Message
{
    size_t from = 0;
    size_t to = 0;
    Clock::time_point at;
    // The window said it did not go out, at once or when the server answered that nobody has the
    // nick any more.
    bool noticed = false;
    bool arrived = false;
};

// A client process and what it last reported.
struct Client
{
    size_t index = 0;
    QProcess process;
    std::string pending;
    bool connected = false;
    bool joined = false;
    int online = 0;
    std::vector<Clock::time_point> welcomes;
    std::optional<Clock::time_point> reconnectAt;
    Clock::time_point nextMessage;

    void Command(const std::string& line) { process.write((line + "\n").c_str()); }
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
        if (args[i] == "--sessions")
            options.sessions = args[i + 1].toInt();
        else if (args[i] == "--restarts")
            options.restarts = args[i + 1].toInt();
        else if (args[i] == "--down")
            options.down = args[i + 1].toDouble();
        else
            return std::nullopt;
    }
    if (args.size() % 2 == 0 || options.sessions < 2 || options.restarts < 1)
        return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> parsed = ParseOptions(app.arguments());
    if (!parsed) {
        std::fprintf(stderr, "usage: bench_chat_soak [--sessions N] [--restarts K] [--down SECONDS]\n");
        return 2;
    }
    const Options options = *parsed;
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

    std::map<std::string, Message> messages;
    std::vector<std::string> errors;
    std::vector<std::string> order;
    std::vector<std::unique_ptr<Client>> clients;
    const auto heard = [&](Client& client, const std::string& line) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        const std::string rest = line.size() > what.size() ? line.substr(what.size() + 1) : std::string();
        if (what == "state") {
            words >> client.connected >> client.joined >> client.online;
        } else if (what == "welcome") {
            client.welcomes.push_back(Clock::now());
        } else if (what == "received") {
            // May come before the sender's report.
            messages[rest].arrived = true;
        } else if (what == "sent") {
            // "sent soak message K TO NOTICED"
            std::string text, word;
            std::vector<std::string> parts;
            while (words >> word)
                parts.push_back(word);
            if (parts.size() < 4)
                return;
            for (size_t i = 0; i + 2 < parts.size(); ++i)
                text += (i ? " " : "") + parts[i];
            Message& message = messages[text];
            message.from = client.index;
            message.to = std::stoul(parts[parts.size() - 2]);
            message.at = Clock::now();
            message.noticed = parts.back() == "1";
            order.push_back(text);
        } else if (what == "error") {
            errors.push_back(rest);
        } else if (what == "undelivered") {
            // The last message from this client to the user of that nick.
            for (auto it = order.rbegin(); it != order.rend(); ++it) {
                Message& message = messages[*it];
                if (message.from == client.index &&
                    rest == "soak" + std::to_string(message.to) + "_" + std::to_string(message.to + 1)) {
                    message.noticed = true;
                    break;
                }
            }
        }
    };
    const QString program = QCoreApplication::applicationDirPath() + "/bench_chat_soak_client";
    for (int i = 0; i < options.sessions; ++i) {
        clients.push_back(std::make_unique<Client>());
        Client& client = *clients.back();
        client.index = static_cast<size_t>(i);
        QObject::connect(&client.process, &QProcess::readyReadStandardOutput, [&client, &heard] {
            client.pending += client.process.readAllStandardOutput().toStdString();
            for (size_t end; (end = client.pending.find('\n')) != std::string::npos; client.pending.erase(0, end + 1))
                heard(client, client.pending.substr(0, end));
        });
        client.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.process.start(program,
                             {"--index", QString::number(i), "--count", QString::number(options.sessions), "--port",
                              QString::number(servers[i % 2]->Port()), "--key", QString::fromStdString(key)});
    }
    const auto presenceWhole = [&] {
        return std::all_of(clients.begin(), clients.end(),
                           [&](const auto& c) { return c->joined && c->online == options.sessions - 1; });
    };

    // One step of the users: Reconnect a moment after the chat closed; now and then a message.
    int written = 0;
    bool writing = true;
    const auto step = [&] {
        const Clock::time_point at = Clock::now();
        for (const auto& client : clients) {
            if (client->connected) {
                client->reconnectAt.reset();
            } else if (!client->reconnectAt) {
                client->reconnectAt = at + between(1, 5);
            } else if (at >= *client->reconnectAt) {
                client->reconnectAt.reset();
                client->Command("reconnect");
                // Its next report says whether it is back.
                client->connected = true;
            }
            if (writing && at >= client->nextMessage) {
                client->nextMessage = at + between(1, 3);
                client->Command("send soak message " + std::to_string(++written));
            }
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

    std::printf("soak: %d clients, one process each, on 2 linked ngircd checking chat tokens (PAM); each server "
                "killed %d times and down %.1f s; users reconnect 1 to 5 s after they notice\n",
                options.sessions, options.restarts, options.down);
    if (!runFor(std::chrono::minutes(3), presenceWhole)) {
        std::printf("presence never whole at the start\n");
        return 1;
    }
    // Reconnects count from here: the first registrations are the start.
    const Clock::time_point soakStart = Clock::now();
    std::vector<Clock::time_point> kills;
    std::vector<double> wholeAfter;
    bool failed = false;
    for (int round = 0; round < 2 * options.restarts; ++round) {
        IrcServerProcess& server = *servers[round % 2];
        const auto itsClientsClosed = [&] {
            for (size_t i = round % 2; i < clients.size(); i += 2) {
                if (clients[i]->connected)
                    return false;
            }
            return true;
        };
        const Clock::time_point killed = Clock::now();
        kills.push_back(killed);
        server.Kill();
        runFor(std::chrono::seconds(10), itsClientsClosed);
        const double noticed = Seconds(Clock::now() - killed);
        runFor(killed + between(options.down, options.down) - Clock::now());
        server.Start();
        if (!server.Ready()) {
            std::printf("%s did not start again:\n%s\n", names[round % 2], server.Log().c_str());
            failed = true;
            break;
        }
        const Clock::time_point back = Clock::now();
        runFor(std::chrono::minutes(3),
               [&] { return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->joined; }); });
        const double joined = Seconds(Clock::now() - back);
        const bool whole = runFor(std::chrono::minutes(3), presenceWhole);
        const double after = Seconds(Clock::now() - back);
        std::printf("restart %d: %s down %.1f s, its clients saw the chat close within %.2f s; all clients in the "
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
    // The last messages delivered before counting.
    writing = false;
    runFor(std::chrono::seconds(5));
    for (const auto& client : clients)
        client->process.closeWriteChannel();
    for (const auto& client : clients)
        client->process.waitForFinished(10000);

    int burst = 0;
    const char* burstServer = "";
    for (size_t n = 0; n < 2; ++n) {
        std::vector<Clock::time_point> welcomes;
        for (size_t i = n; i < clients.size(); i += 2)
            std::copy_if(clients[i]->welcomes.begin(), clients[i]->welcomes.end(), std::back_inserter(welcomes),
                         [&](Clock::time_point at) { return at > soakStart; });
        std::sort(welcomes.begin(), welcomes.end());
        for (size_t earliest = 0, last = 0; last < welcomes.size(); ++last) {
            while (welcomes[last] - welcomes[earliest] >= std::chrono::seconds(1))
                ++earliest;
            if (static_cast<int>(last - earliest + 1) > burst) {
                burst = static_cast<int>(last - earliest + 1);
                burstServer = names[n];
            }
        }
    }
    int delivered = 0, notices = 0, lost = 0, unexpected = 0;
    std::vector<std::string> lostTold;
    for (const std::string& text : order) {
        const Message& message = messages[text];
        delivered += message.arrived;
        notices += message.noticed;
        unexpected += message.arrived && message.noticed;
        if (message.arrived || message.noticed)
            continue;
        ++lost;
        const auto kill =
            std::find_if(kills.rbegin(), kills.rend(), [&](Clock::time_point k) { return k <= message.at; });
        std::ostringstream told;
        told << "  " << text << " from a client of " << names[message.from % 2] << " to one of "
             << names[message.to % 2] << ", ";
        if (kill == kills.rend())
            told << "before any kill";
        else
            told << Seconds(message.at - *kill) << " s after "
                 << names[static_cast<size_t>(std::distance(kills.begin(), kill.base()) - 1) % 2] << " was killed";
        lostTold.push_back(told.str());
    }
    std::sort(wholeAfter.begin(), wholeAfter.end());
    if (!wholeAfter.empty())
        std::printf("presence whole after a restart: median %.1f s, worst %.1f s\n", wholeAfter[wholeAfter.size() / 2],
                    wholeAfter.back());
    std::printf("largest reconnect burst: %d registrations within one second (%s), of %zu clients on each server\n",
                burst, burstServer, clients.size() / 2);
    std::printf("messages: %zu written, %d delivered, %d shown as not sent, %d shown as sent but never delivered, "
                "%d delivered though shown as not sent\n",
                order.size(), delivered, notices, lost, unexpected);
    for (const std::string& line : lostTold)
        std::printf("%s\n", line.c_str());
    std::map<std::string, int> errorCounts;
    for (const std::string& error : errors)
        ++errorCounts[error.substr(0, 3)];
    for (const auto& entry : errorCounts) {
        const std::string& numeric = entry.first;
        std::printf("error replies %s: %d (for example: %s)\n", numeric.c_str(), entry.second,
                    std::find_if(errors.begin(), errors.end(), [&](const std::string& e) {
                        return e.starts_with(numeric);
                    })->c_str());
    }
    // What the servers said about their link (only the running instances' logs are at hand).
    if (lost > 0) {
        for (IrcServerProcess* server : servers) {
            std::istringstream log(server->Log());
            for (std::string line; std::getline(log, line);) {
                if (line.find("ompression error") != std::string::npos ||
                    (line.find("Server \"") != std::string::npos && line.find("unregistered") != std::string::npos))
                    std::printf("  %s\n", line.c_str());
            }
        }
    }
    return failed || lost > 0 ? 1 : 0;
}
