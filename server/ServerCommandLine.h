#pragma once
#include "server/PasswordHasher.h"
#include "server/ServiceLog.h"
#include "server/ServiceSettings.h"
#include "server/WebServer.h"
#include "server/console/ConsoleSettings.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

// Everything "daubmate-server --db FILE ..." is told on its command line.
struct ServerConfig
{
    std::string db;            // a SQLite file or a postgresql:// address
    size_t dbConnections = 16; // PostgreSQL connections of this instance at most
    int port = 8080;
    std::string host = "127.0.0.1";
    bool seedDemo = false;
    bool checkDatabase = false; // check the database's integrity and end
    PasswordHasher::Cost hashCost = PasswordHasher::Cost::Interactive;
    int hashSlots = PasswordHasher::DefaultSlots();
    std::chrono::milliseconds hashWait{250};
    ServiceSettings settings = DefaultSettings();
    WebServerOptions web;
    bool accessLog = false; // a log line per request
    LogFormat logFormat = LogFormat::Text;
    // Peers that may read /metrics (never through a front of --trust-proxy).
    std::set<std::string> metricsFrom;
    // The operator's console: off while the port is unset.
    std::optional<int> consolePort;
    std::string consoleHost = "127.0.0.1";
    ConsoleSettings console;
    int chatCensusSeconds = 60; // 0: the console does not count chat members

    static ServiceSettings DefaultSettings()
    {
        ServiceSettings settings;
        settings.chatServers = {{"127.0.0.1", "6667"}};
        return settings;
    }
};

// The configuration, or the reason the command line cannot be used. Reads the secret files it
// names (chat password, chat token key).
std::variant<ServerConfig, std::string> ParseServerCommandLine(const std::vector<std::string>& args);

// The options with their defaults, for --help.
std::string ServerOptionsHelp();

// "HOST:PORT,HOST:PORT..." as chat server addresses; nothing when an entry is not one.
std::optional<std::vector<ChatServerAddress>> ParseChatServers(const std::string& list);

// The first line of a file, without its line end: secrets stay off the command line.
std::optional<std::string> ReadSecretFile(const std::string& fileName);

// Whoever holds the chat token key can be anyone on the chat: a key that is short, or that
// others than the file's owner and group may read or change, is refused.
inline constexpr size_t MinChatTokenKeyLength = 16;
struct ChatTokenKeyFile
{
    std::string key;
    std::string problem; // why the key cannot be used; empty when it can
};
ChatTokenKeyFile ReadChatTokenKey(const std::string& fileName);
