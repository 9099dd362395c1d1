// daubmate-server: the Daubmate web service, its admin commands on the same database, and the
// chat server's check of chat tokens.
#include "platform/ProgramInfo.h"
#include "server/AdminCommands.h"
#include "server/ChatToken.h"
#include "server/CommandLineOptions.h"
#include "server/DemoSeed.h"
#include "server/MeteredStorage.h"
#include "server/OpenStorage.h"
#include "server/PeerAddress.h"
#include "server/ServerCommandLine.h"
#include "server/ServerPages.h"
#include "server/ServiceLog.h"
#include "server/ServiceMetrics.h"
#include "server/WebServer.h"
#include "server/console/ChatCensus.h"
#include "server/console/ConsolePages.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr const char* Usage = "usage: daubmate-server --db FILE|URL [OPTIONS]          serve (options below)\n"
                              "       daubmate-server --db FILE|URL --check-db         check the database and end\n"
                              "       daubmate-server admin --db FILE|URL COMMAND ...  operator commands (see README)\n"
                              "           FILE: a SQLite file; URL: postgresql://USER@HOST:PORT/NAME\n"
                              "       daubmate-server chat-auth --chat-token-key-file FILE [--db FILE|URL]\n"
                              "           for the chat server's PAM (pam_exec expose_authtok): succeeds when the\n"
                              "           token on stdin is good for the account id in PAM_USER (with --db: and\n"
                              "           not from before the account's last password change)\n";

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Fail(const std::string& message)
{
    std::cerr << "daubmate-server: " << message << "\n" << Usage << "(--help lists the options)\n";
    return 2;
}

// A failure of a well-formed command: the usage text would only hide the reason.
int Refuse(const std::string& message)
{
    std::cerr << "daubmate-server: " << message << std::endl;
    return 1;
}

// The system account that runs an admin command, for the audit log (the one sudo was run from
// when there is one).
std::string SystemUser()
{
    if (const char* sudoUser = std::getenv("SUDO_USER"); sudoUser != nullptr && *sudoUser != '\0')
        return sudoUser;
    if (const passwd* entry = ::getpwuid(::getuid()))
        return entry->pw_name;
    return "uid " + std::to_string(::getuid());
}

// Takes "--name VALUE" out of args; empty when it is not there.
std::string TakeOption(std::vector<std::string>& args, const std::string& name)
{
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) {
            std::string value = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            return value;
        }
    }
    return {};
}

int RunAdmin(std::vector<std::string> args)
{
    const std::string db = TakeOption(args, "--db");
    const std::string dataDir = TakeOption(args, "--data-dir");
    if (db.empty())
        return Fail("admin needs --db FILE or --db postgresql://...");
    // A mistyped name would otherwise become a new, empty database.
    if (!IsPostgresUrl(db) && !std::filesystem::exists(db))
        return Fail("no database " + db + " (the server creates it on its first start)");
    const std::unique_ptr<Storage> storage = OpenStorage(db, 1);
    const PasswordHasher hasher;
    return AdminCommands(*storage, hasher, std::cin, std::cout, std::cerr, Now(), dataDir, SystemUser()).Run(args);
}

// Run by pam_exec for every chat registration: the account id is the USER name the chat client
// sent, the token its PASS. The exit code is the answer; only a key it cannot use is reported
// (the chat server's log shows it), never anything of the token.
int RunChatAuth(const std::vector<std::string>& args)
{
    CommandLineOptions options({"chat-token-key-file", "db"}, {});
    if (!options.Parse(args) || !options.Positionals().empty() || !options.Has("chat-token-key-file"))
        return Fail("chat-auth takes --chat-token-key-file FILE [--db FILE|URL]");
    const ChatTokenKeyFile key = ReadChatTokenKey(*options.Value("chat-token-key-file"));
    if (!key.problem.empty())
        return Refuse(key.problem);
    const char* user = std::getenv("PAM_USER");
    if (user == nullptr)
        return 1;
    std::string token;
    char c;
    while (token.size() < 1024 && std::cin.get(c) && c != '\0' && c != '\n' && c != '\r')
        token += c;
    std::unique_ptr<Storage> accounts;
    if (const auto db = options.Value("db"))
        accounts = OpenStorage(*db, 1);
    return IsValidChatToken(key.key, user, token, Now(), accounts.get()) ? 0 : 1;
}

// Log-ins carry passwords in the query and answer with the chat token: on a network, plain
// connections give both to whoever listens.
void WarnAboutPlainText(const ServerConfig& config, ServiceLog& log)
{
    const bool handsOutChatSecrets = !config.settings.chatTokenKey.empty() || !config.settings.chatPassword.empty();
    if (config.web.tlsCertificateFile.empty() && !IsLoopbackHost(config.host))
        log.Warning("serving plain HTTP on " + config.host +
                    ": passwords and chat tokens travel in clear; serve HTTPS (--tls-cert, --tls-key) or listen "
                    "on 127.0.0.1 behind a front that does (docs/open-network.md)");
    if (!handsOutChatSecrets || config.settings.chatTls)
        return;
    for (const ChatServerAddress& chat : config.settings.chatServers) {
        if (!IsLoopbackHost(chat.host))
            log.Warning("the chat server " + chat.host + ":" + chat.port +
                        " is handed out without TLS: chat passwords travel in clear; give the chat server a TLS "
                        "port and start with --chat-tls");
    }
}

// An IPv6 address takes brackets in host:port form and in links.
std::string HostAndPort(const std::string& host, int port)
{
    return (host.find(':') == std::string::npos ? host : "[" + host + "]") + ":" + std::to_string(port);
}

// The census registers like a client: with a chat token of its own account (which no player has,
// so no contact list ever shows it) or with the shared chat password.
ChatCensusTarget CensusTarget(const ServiceSettings& settings)
{
    const ChatServerAddress& server = settings.chatServers.front();
    ChatCensusTarget target{server.host, server.port, settings.chatPassword};
    if (!settings.chatTokenKey.empty())
        target.password = MakeChatToken(settings.chatTokenKey, ChatCensusAccount, Now() + 3600);
    return target;
}

int CheckDatabase(const std::string& db)
{
    if (!IsPostgresUrl(db) && !std::filesystem::exists(db))
        return Fail("no database " + db);
    const std::unique_ptr<Storage> storage = OpenStorage(db, 1);
    const auto problems = storage->IntegrityProblems();
    // A PostgreSQL address may carry a password: name the database only by its kind.
    const std::string name = IsPostgresUrl(db) ? "database" : db;
    for (const std::string& problem : problems)
        std::cout << name << ": " << problem << "\n";
    if (problems.empty())
        std::cout << name << ": ok" << std::endl;
    return problems.empty() ? 0 : 1;
}

int RunServer(const std::vector<std::string>& args)
{
    auto parsed = ParseServerCommandLine(args);
    if (const auto* error = std::get_if<std::string>(&parsed))
        return Fail(*error);
    ServerConfig& config = std::get<ServerConfig>(parsed);
    if (config.checkDatabase)
        return CheckDatabase(config.db);

    ServiceMetrics metrics;
    ServiceLog log(std::cerr, config.logFormat, config.accessLog);
    const std::unique_ptr<Storage> database =
        OpenStorage(config.db, std::min(config.dbConnections, config.web.limits.maxConnections));
    MeteredStorage storage(*database, metrics.StorageCalls());
    metrics.WatchStorage(*database);
    PasswordHasher hasher(config.hashCost, config.hashSlots, config.hashWait);
    hasher.SetSlotWaitObserver([&metrics](double seconds, bool gotSlot) { metrics.HashSlotWait(seconds, gotSlot); });

    // Signals are taken by one thread that stops the server; every other thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ServerPages pages(storage, hasher, config.settings, Now, &metrics);
    WebServer server(
        [&](const PageRequest& request) {
            if (request.path == "/metrics")
                return MetricsAnswer(metrics, request, config.metricsFrom, config.web.trustedProxies);
            return pages.Handle(request);
        },
        config.web, log, &metrics, ServicePageLabel);
    const int boundPort = server.Bind(config.host, config.port);
    if (boundPort < 0)
        return Refuse("cannot listen on " + config.host + ":" + std::to_string(config.port) + ": " +
                      server.BindError());
    const std::string boundAddress = HostAndPort(config.host, boundPort);
    pages.SetBoundAddress(boundAddress);

    // The operator's console: a listener of its own, so that it can stay on an inner address.
    std::unique_ptr<ConsolePages> console;
    std::unique_ptr<WebServer> consoleServer;
    std::unique_ptr<ChatCensus> census;
    std::string consoleAddress;
    if (config.consolePort) {
        console = std::make_unique<ConsolePages>(storage, hasher, config.console, Now, &metrics);
        WebServerOptions consoleWeb = config.web;
        consoleWeb.acceptForms = true;
        consoleWeb.limits.maxBodyBytes = 1024 * 1024; // a logo and its form
        consoleServer =
            std::make_unique<WebServer>([&](const PageRequest& request) { return console->Handle(request); },
                                        consoleWeb, log, &metrics, ConsolePageLabel);
        const int consolePort = consoleServer->Bind(config.consoleHost, *config.consolePort);
        if (consolePort < 0)
            return Refuse("cannot listen on " + config.consoleHost + ":" + std::to_string(*config.consolePort) + ": " +
                          consoleServer->BindError());
        consoleAddress = HostAndPort(config.consoleHost, consolePort);
        if (config.chatCensusSeconds > 0 && !config.settings.chatTls && !config.settings.chatServers.empty()) {
            census = std::make_unique<ChatCensus>(
                storage, [&config] { return CensusTarget(config.settings); },
                std::chrono::seconds(config.chatCensusSeconds), Now);
            metrics.WatchChatMembers([&census] { return census->Latest(); });
        }
    }

    if (config.seedDemo) {
        std::ostringstream said;
        SeedDemo(storage, hasher, Now(), said);
        std::istringstream lines(said.str());
        for (std::string line; std::getline(lines, line);)
            log.Info(line);
    }
    WarnAboutPlainText(config, log);

    std::thread signalThread([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.Stop();
        if (consoleServer)
            consoleServer->Stop();
    });
    std::cout << "listening on " << boundAddress << std::endl;
    std::thread consoleThread;
    if (consoleServer) {
        std::cout << "console listening on " << consoleAddress << std::endl;
        consoleThread = std::thread([&] { consoleServer->Run(); });
        if (census)
            census->Start();
    }
    const bool served = server.Run();
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
    if (consoleThread.joinable())
        consoleThread.join();
    if (census)
        census->Stop();
    log.Info("daubmate-server stopped");
    return served ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The database holds password hashes and e-mail addresses: files it creates are owner-only.
    ::umask(077);
    try {
        if (!args.empty() && args[0] == "admin")
            return RunAdmin(std::vector<std::string>(args.begin() + 1, args.end()));
        if (!args.empty() && args[0] == "chat-auth")
            return RunChatAuth(std::vector<std::string>(args.begin() + 1, args.end()));
        if (!args.empty() && args[0] == "-h")
            args[0] = "--help";
        const std::string help = std::string(Usage) + "\noptions:\n" + ServerOptionsHelp() +
                                 "  --version                             print the version and end\n"
                                 "  --help                                print this text and end\n";
        if (const auto answer = StandardOptionAnswer(args, "daubmate-server", help)) {
            std::cout << *answer;
            return 0;
        }
        return RunServer(args);
    } catch (const std::exception& error) {
        std::cerr << "daubmate-server: " << error.what() << std::endl;
        return 1;
    }
}
