// daubmate-server: the Daubmate web service, and its admin commands on the same database.
#include "server/AdminCommands.h"
#include "server/CommandLineOptions.h"
#include "server/DemoSeed.h"
#include "server/InputRules.h"
#include "server/PasswordHasher.h"
#include "server/ServerPages.h"
#include "server/SqliteStorage.h"
#include "server/WebServer.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>

namespace {
constexpr const char* Usage =
    "usage: daubmate-server --db FILE [--port N] [--host ADDRESS] [--data-dir DIR]\n"
    "                       [--chat-host HOST] [--chat-port N] [--chat-password-file FILE | --chat-password TEXT]\n"
    "                       [--seed demo] [--hash-cost interactive|min] [--access-log]\n"
    "       daubmate-server admin --db FILE COMMAND [OPTIONS]   (see the admin commands' list)\n";

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Fail(const std::string& message)
{
    std::cerr << "daubmate-server: " << message << "\n" << Usage;
    return 2;
}

int RunAdmin(std::vector<std::string> args)
{
    std::string db;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--db") {
            db = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
    }
    if (db.empty())
        return Fail("admin needs --db FILE");
    // A mistyped name would otherwise become a new, empty database.
    if (!std::filesystem::exists(db))
        return Fail("no database " + db + " (the server creates it on its first start)");
    SqliteStorage storage(db);
    return AdminCommands(storage, std::cout, std::cerr, Now()).Run(args);
}

// The first line of a file, without its line end: secrets stay off the command line.
std::optional<std::string> ReadSecretFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

int RunServer(const std::vector<std::string>& args)
{
    CommandLineOptions options({"port", "host", "db", "data-dir", "chat-host", "chat-port", "chat-password",
                                "chat-password-file", "seed", "hash-cost"},
                               {"access-log"});
    if (!options.Parse(args))
        return Fail(options.Error());
    if (!options.Positionals().empty())
        return Fail("unexpected argument " + options.Positionals()[0]);
    const auto db = options.Value("db");
    if (!db || db->empty())
        return Fail("--db FILE is needed");
    const auto port = ParseInteger(options.Value("port").value_or("8080"), 0, 65535);
    if (!port)
        return Fail("--port takes 0 to 65535");
    const std::string host = options.Value("host").value_or("127.0.0.1");
    const std::string hashCost = options.Value("hash-cost").value_or("interactive");
    if (hashCost != "interactive" && hashCost != "min")
        return Fail("--hash-cost takes interactive or min");
    const auto seed = options.Value("seed");
    if (seed && *seed != "demo")
        return Fail("--seed takes demo");

    ServiceSettings settings;
    settings.dataDir = options.Value("data-dir").value_or("");
    settings.chatHost = options.Value("chat-host").value_or("127.0.0.1");
    settings.chatPort = options.Value("chat-port").value_or("6667");
    if (!ParseInteger(settings.chatPort, 1, 65535))
        return Fail("--chat-port takes 1 to 65535");
    if (options.Has("chat-password") && options.Has("chat-password-file"))
        return Fail("give --chat-password or --chat-password-file, not both");
    if (const auto file = options.Value("chat-password-file")) {
        const auto password = ReadSecretFile(*file);
        if (!password)
            return Fail("cannot read the chat password file " + *file);
        settings.chatPassword = *password;
    } else {
        settings.chatPassword = options.Value("chat-password").value_or("");
    }

    SqliteStorage storage(*db);
    const PasswordHasher hasher(hashCost == "min" ? PasswordHasher::Cost::Minimum : PasswordHasher::Cost::Interactive);

    // Signals are taken by one thread that stops the server; every other thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ServerPages pages(storage, hasher, settings, Now);
    WebServer server(pages, options.Has("access-log"));
    const int boundPort = server.Bind(host, static_cast<int>(*port));
    if (boundPort < 0)
        return Fail("cannot listen on " + host + ":" + std::to_string(*port));
    // An IPv6 address takes brackets in host:port form and in links.
    const std::string hostPart = host.find(':') == std::string::npos ? host : "[" + host + "]";
    const std::string boundAddress = hostPart + ":" + std::to_string(boundPort);
    pages.SetBoundAddress(boundAddress);

    if (seed)
        SeedDemo(storage, hasher, Now(), "http://" + boundAddress + "/help", std::cerr);

    std::thread signalThread([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.Stop();
    });
    std::cout << "listening on " << boundAddress << std::endl;
    const bool served = server.Run();
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
    std::cerr << "daubmate-server stopped" << std::endl;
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
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            std::cout << Usage;
            return 0;
        }
        return RunServer(args);
    } catch (const std::exception& error) {
        std::cerr << "daubmate-server: " << error.what() << std::endl;
        return 1;
    }
}
