/*
 * Turns the server's arguments into a ServerConfig using one static table of Option entries. Each
 * entry pairs a name, a value placeholder, help text, an optional default printer and an Apply
 * callback that checks the text and writes it into the config, or returns a message.
 * ParseServerCommandLine sorts the table into valued options and flags for CommandLineOptions. It
 * rejects conflicting combinations, applies the given options in table order, and then checks
 * rules that span options. ServerOptionsHelp walks the same table against a default ServerConfig,
 * so every option that can be parsed is also listed. The helpers read secret files and chat server
 * lists; the chat token key is also checked for permissions and length.
 */
#include "server/ServerCommandLine.h"

#include "server/CommandLineOptions.h"
#include "server/InputRules.h"
#include "server/PeerAddress.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {
// Splits on commas and drops empty pieces, so "a,,b," gives {a, b} and an empty value gives an
// empty set. Entries are neither trimmed nor checked, and duplicates collapse in the set.
std::set<std::string> AddressList(const std::string& list)
{
    std::set<std::string> addresses;
    std::istringstream entries(list);
    std::string address;
    while (std::getline(entries, address, ','))
        if (!address.empty())
            addresses.insert(address);
    return addresses;
}

using Apply = std::function<std::optional<std::string>(const std::string& value, ServerConfig& config)>;

// The value placeholder also sets the kind of option: an empty string marks a flag, and anything
// else makes an option that takes a value.
struct Option
{
    const char* name;
    const char* value; // empty for a flag
    const char* help;
    std::function<std::string(const ServerConfig&)> shownDefault; // none: no default to show
    Apply apply;
};

// A text option stored through set as it is.
template <typename Set> Apply Store(Set set)
{
    // Under Apply, nullopt means the value was accepted and a string is the message reported to
    // the user. This wrapper never fails, so any text, including an empty one, is stored; flags
    // ignore the text.
    return [=](const std::string& value, ServerConfig& config) -> std::optional<std::string> {
        set(config, value);
        return std::nullopt;
    };
}

// An integer option in [min, max] stored through set.
template <typename Set> Apply Integer(const char* name, int64_t min, int64_t max, Set set)
{
    // Every integer option goes through here, and the option name is captured for the message.
    return [=](const std::string& value, ServerConfig& config) -> std::optional<std::string> {
        const auto number = ParseInteger(value, min, max);
        // A failed parse names the range, e.g. "--port takes 0 to 65535".
        if (!number)
            return std::string("--") + name + " takes " + std::to_string(min) + " to " + std::to_string(max);
        set(config, *number);
        return std::nullopt;
    };
}

// One of the attempt limits, with its default shown.
Option AttemptOption(const char* name, const char* value, const char* help, int64_t AttemptLimits::*member, int64_t min,
                     int64_t max)
{
    // The pointer to member lets one helper serve every AttemptLimits field. The default printer
    // reads settings.attempts.*member, and the setter writes the same field after the range check.
    return {name, value, help, [member](const ServerConfig& c) { return std::to_string(c.settings.attempts.*member); },
            Integer(name, min, max, [member](ServerConfig& c, int64_t v) { c.settings.attempts.*member = v; })};
}

// The vector is a function-local static, built once on first call and then shared by parsing and
// help. Its order is the order of the --help lines and the order in which options are applied.
const std::vector<Option>& Options()
{
    static const std::vector<Option> options = {
        {"db",
         "FILE|URL",
         "a SQLite file (created with its schema on first start) or a PostgreSQL database, "
         "postgresql://USER@HOST:PORT/NAME (its schema created on first start)",
         {},
         Store([](ServerConfig& c, const std::string& v) { c.db = v; })},
        {"db-connections", "N", "PostgreSQL connections at most; a request holds one only while it reads or writes",
         [](auto& c) { return std::to_string(c.dbConnections); },
         Integer("db-connections", 1, 1000,
                 [](ServerConfig& c, int64_t v) { c.dbConnections = static_cast<size_t>(v); })},
        {"port", "N", "port to listen on; 0 picks a free one", [](auto& c) { return std::to_string(c.port); },
         Integer("port", 0, 65535, [](ServerConfig& c, int64_t v) { c.port = static_cast<int>(v); })},
        {"host", "ADDRESS", "address to listen on", [](auto& c) { return c.host; },
         Store([](ServerConfig& c, const std::string& v) { c.host = v; })},
        {"data-dir", "DIR", "logo/, update/ and help.html", {}, Store([](ServerConfig& c, const std::string& v) {
             c.settings.dataDir = v;
         })},
        {"tls-cert",
         "FILE",
         "serve HTTPS with this PEM certificate chain (needs --tls-key)",
         {},
         Store([](ServerConfig& c, const std::string& v) { c.web.tlsCertificateFile = v; })},
        {"tls-key", "FILE", "the certificate's PEM private key", {}, Store([](ServerConfig& c, const std::string& v) {
             c.web.tlsKeyFile = v;
         })},
        {"chat-host", "HOST", "chat server handed out at log-in",
         [](auto& c) { return c.settings.chatServers[0].host; },
         Store([](ServerConfig& c, const std::string& v) { c.settings.chatServers[0].host = v; })},
        {"chat-port", "N", "its port", [](auto& c) { return c.settings.chatServers[0].port; },
         Integer("chat-port", 1, 65535,
                 [](ServerConfig& c, int64_t v) { c.settings.chatServers[0].port = std::to_string(v); })},
        {"chat-servers",
         "HOST:PORT[,HOST:PORT...]",
         "the linked chat servers of one network, instead of --chat-host and --chat-port: a user is handed "
         "entry (account id mod count), so list them in the same order on every instance",
         {},
         [](const std::string& v, ServerConfig& c) -> std::optional<std::string> {
             // Replaces the whole chatServers vector, including the default entry that --chat-host
             // and --chat-port edit. Any bad entry makes the whole parse fail.
             auto servers = ParseChatServers(v);
             if (!servers)
                 return "--chat-servers takes HOST:PORT entries separated by commas";
             c.settings.chatServers = std::move(*servers);
             return std::nullopt;
         }},
        {"chat-tls",
         "",
         "the chat server takes TLS connections only: the log-in answer tells clients so (IRCTLS=\"1\")",
         {},
         Store([](ServerConfig& c, const std::string&) { c.settings.chatTls = true; })},
        {"chat-password-file",
         "FILE",
         "first line: the one chat password handed out to every user",
         {},
         [](const std::string& v, ServerConfig& c) -> std::optional<std::string> {
             // A file that cannot be opened, or that has no line at all, is refused here.
             const auto password = ReadSecretFile(v);
             if (!password)
                 return "cannot read the chat password file " + v;
             c.settings.chatPassword = *password;
             return std::nullopt;
         }},
        {"chat-password", "TEXT", "the same, given directly", {}, Store([](ServerConfig& c, const std::string& v) {
             c.settings.chatPassword = v;
         })},
        {"chat-token-key-file",
         "FILE",
         "first line: key of per-user chat tokens handed out instead of a chat password (the chat server checks "
         "them with \"daubmate-server chat-auth\")",
         {},
         [](const std::string& v, ServerConfig& c) -> std::optional<std::string> {
             // The problem text from ReadChatTokenKey becomes the parse error unchanged.
             ChatTokenKeyFile read = ReadChatTokenKey(v);
             if (!read.problem.empty())
                 return read.problem;
             c.settings.chatTokenKey = std::move(read.key);
             return std::nullopt;
         }},
        {"chat-token-days", "N", "how long a chat token is good for",
         [](auto& c) { return std::to_string(c.settings.chatTokenLifetime / 86400); },
         Integer("chat-token-days", 1, 366,
                 [](ServerConfig& c, int64_t v) { c.settings.chatTokenLifetime = v * 86400; })},
        {"seed",
         "demo",
         "fill an empty database with the demo data",
         {},
         [](const std::string& v, ServerConfig& c) -> std::optional<std::string> {
             // Only the word demo is accepted.
             if (v != "demo")
                 return "--seed takes demo";
             c.seedDemo = true;
             return std::nullopt;
         }},
        {"hash-cost", "interactive|min", "Argon2id limits; min is for tests only", [](auto&) { return "interactive"; },
         [](const std::string& v, ServerConfig& c) -> std::optional<std::string> {
             if (v != "interactive" && v != "min")
                 return "--hash-cost takes interactive or min";
             // After the check above only two words remain, and everything but min selects
             // Interactive. The shown default is the fixed text "interactive", whatever the config
             // holds.
             c.hashCost = v == "min" ? PasswordHasher::Cost::Minimum : PasswordHasher::Cost::Interactive;
             return std::nullopt;
         }},
        {"hash-slots", "N", "password hashes at once (half the cores)",
         [](auto& c) { return std::to_string(c.hashSlots); },
         Integer("hash-slots", 1, 256, [](ServerConfig& c, int64_t v) { c.hashSlots = static_cast<int>(v); })},
        {"hash-wait-ms", "N", "longest wait for a hashing slot before the answer is \"busy\"",
         [](auto& c) { return std::to_string(c.hashWait.count()); },
         Integer("hash-wait-ms", 0, 60000,
                 [](ServerConfig& c, int64_t v) { c.hashWait = std::chrono::milliseconds(v); })},
        {"max-connections", "N", "open connections; more are answered \"busy\"",
         [](auto& c) { return std::to_string(c.web.limits.maxConnections); },
         Integer("max-connections", 1, 100000,
                 [](ServerConfig& c, int64_t v) { c.web.limits.maxConnections = static_cast<size_t>(v); })},
        {"max-connections-per-address", "N", "open connections of one address (trusted proxies not counted)",
         [](auto& c) { return std::to_string(c.web.limits.maxConnectionsPerAddress); },
         Integer("max-connections-per-address", 1, 100000,
                 [](ServerConfig& c, int64_t v) { c.web.limits.maxConnectionsPerAddress = static_cast<size_t>(v); })},
        {"request-timeout", "SECONDS", "a request must arrive, and its answer be taken, within this time",
         [](auto& c) { return std::to_string(c.web.limits.requestTimeout.count()); },
         Integer("request-timeout", 1, 3600,
                 [](ServerConfig& c, int64_t v) { c.web.limits.requestTimeout = std::chrono::seconds(v); })},
        {"keep-alive-timeout", "SECONDS", "how long an open connection may wait for its next request",
         [](auto& c) { return std::to_string(c.web.limits.keepAliveTimeout.count()); },
         Integer("keep-alive-timeout", 1, 3600,
                 [](ServerConfig& c, int64_t v) { c.web.limits.keepAliveTimeout = std::chrono::seconds(v); })},
        {"drain-time", "SECONDS", "on SIGTERM, requests already begun get this long",
         [](auto& c) { return std::to_string(c.web.limits.drainTime.count()); },
         Integer("drain-time", 0, 60,
                 [](ServerConfig& c, int64_t v) { c.web.limits.drainTime = std::chrono::seconds(v); })},
        {"trust-proxy",
         "ADDRESS[,ADDRESS...]",
         "fronts whose X-Forwarded-For names the client",
         {},
         [](const std::string& v, ServerConfig& c) -> std::optional<std::string> {
             // The trusted set is replaced by the listed addresses, split by AddressList without
             // further checking.
             c.web.trustedProxies = AddressList(v);
             return std::nullopt;
         }},
        AttemptOption("login-free-failures-per-address", "N", "failed log-ins of an address before it waits",
                      &AttemptLimits::freeFailuresPerAddress, 1, 1000000),
        AttemptOption("login-free-failures-per-account", "N", "failed log-ins of an account before it waits",
                      &AttemptLimits::freeFailuresPerAccount, 1, 1000000),
        AttemptOption("login-max-wait-per-address", "SECONDS",
                      "longest wait of an address (each wait doubles the last)", &AttemptLimits::maxWaitPerAddress, 1,
                      86400),
        AttemptOption("login-max-wait-per-account", "SECONDS",
                      "longest wait of an account, except from its holder's addresses",
                      &AttemptLimits::maxWaitPerAccount, 1, 86400),
        AttemptOption("login-failure-memory", "SECONDS", "quiet time after which failures are forgotten",
                      &AttemptLimits::failureMemory, 1, 30 * 86400),
        AttemptOption("accounts-per-address", "N", "new accounts of an address, then an hour without one",
                      &AttemptLimits::accountsPerAddress, 1, 1000000),
        AttemptOption("invitations-per-address", "N", "invitations recorded per hour from one address",
                      &AttemptLimits::invitationsPerAddress, 1, 1000000),
        AttemptOption("invitations-per-account", "N", "invitations recorded per hour in one account's name",
                      &AttemptLimits::invitationsPerAccount, 1, 1000000),
        AttemptOption("clicks-per-address", "N", "site and message clicks recorded per hour from one address",
                      &AttemptLimits::clicksPerAddress, 1, 1000000),
        {"max-outbox", "N", "invitations waiting for the mailer; more are refused until it takes them",
         [](auto& c) { return std::to_string(c.settings.maxOutbox); },
         Integer("max-outbox", 1, 100000000, [](ServerConfig& c, int64_t v) { c.settings.maxOutbox = v; })},
        {"min-password-length", "N", "for new passwords",
         [](auto& c) { return std::to_string(c.settings.minPasswordLength); },
         Integer("min-password-length", 1, 128,
                 [](ServerConfig& c, int64_t v) { c.settings.minPasswordLength = static_cast<size_t>(v); })},
        {"access-log",
         "",
         "one stderr line per request: address, method, path, status (with --log-format json also the request id "
         "and duration)",
         {},
         Store([](ServerConfig& c, const std::string&) { c.accessLog = true; })},
        {"log-format", "text|json", "stderr lines as text, or as one JSON object each",
         [](auto& c) { return c.logFormat == LogFormat::Json ? "json" : "text"; },
         [](const std::string& v, ServerConfig& c) -> std::optional<std::string> {
             if (v != "text" && v != "json")
                 return "--log-format takes text or json";
             c.logFormat = v == "json" ? LogFormat::Json : LogFormat::Text;
             return std::nullopt;
         }},
        {"metrics-from",
         "ADDRESS[,ADDRESS...]",
         "peers that may read /metrics (Prometheus text format); never answered through a --trust-proxy front",
         {},
         [](const std::string& v, ServerConfig& c) -> std::optional<std::string> {
             // Parsed like --trust-proxy. An empty value leaves an empty set.
             c.metricsFrom = AddressList(v);
             return std::nullopt;
         }},
        {"console-port",
         "N",
         "serve the operator's web console (/admin/) on this port; off without it; 0 picks a "
         "free one",
         {},
         Integer("console-port", 0, 65535, [](ServerConfig& c, int64_t v) { c.consolePort = static_cast<int>(v); })},
        {"console-host", "ADDRESS", "address of the console; other than loopback only with --tls-cert",
         [](auto& c) { return c.consoleHost; },
         Store([](ServerConfig& c, const std::string& v) { c.consoleHost = v; })},
        {"console-idle-minutes", "N", "a console session ends after this long without a request",
         [](auto& c) { return std::to_string(c.console.idleTimeout / 60); },
         Integer("console-idle-minutes", 1, 24 * 60,
                 [](ServerConfig& c, int64_t v) { c.console.idleTimeout = v * 60; })},
        {"chat-census-seconds", "N", "with the console: how often the chat channel's members are counted; 0 never",
         [](auto& c) { return std::to_string(c.chatCensusSeconds); },
         Integer("chat-census-seconds", 0, 86400,
                 [](ServerConfig& c, int64_t v) { c.chatCensusSeconds = static_cast<int>(v); })},
        {"check-db",
         "",
         "check the database's integrity, print the result and end",
         {},
         Store([](ServerConfig& c, const std::string&) { c.checkDatabase = true; })},
    };
    return options;
}
} // namespace

std::optional<std::vector<ChatServerAddress>> ParseChatServers(const std::string& list)
{
    std::vector<ChatServerAddress> servers;
    std::istringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        // The last colon splits host from port, so "[::1]:6667" keeps the inner colons in its
        // host. An entry with no colon, or nothing before it, fails the whole list; a trailing
        // comma gives such an empty entry.
        const size_t colon = entry.rfind(':');
        if (colon == std::string::npos || colon == 0)
            return std::nullopt;
        // "[]" is too short to be unwrapped, so it keeps its brackets and the character check
        // below refuses it.
        std::string host = entry.substr(0, colon);
        // An IPv6 address comes in brackets, as in URLs; the log-in answer carries it bare.
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        const auto port = ParseInteger(entry.substr(colon + 1), 1, 65535);
        // A host with a stray bracket, such as "[fe80::1", is refused here. So is a host with a
        // space, tab, quote, angle bracket or ampersand.
        if (!port || host.find_first_of(" \t\"<>&[]") != std::string::npos)
            return std::nullopt;
        // The port is stored as the text of the parsed number, since ChatServerAddress holds it as
        // a string.
        servers.push_back({host, std::to_string(*port)});
    }
    // An empty list string yields no entry at all, because getline reads nothing from an empty
    // stream.
    if (servers.empty())
        return std::nullopt;
    return servers;
}

std::optional<std::string> ReadSecretFile(const std::string& fileName)
{
    // Binary mode keeps a CR before the line end so that the loop below can strip it.
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    // Trailing CR, LF and spaces are removed, so a file saved with CRLF line ends or a trailing
    // space gives the same secret. Leading spaces and inner text are kept.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

ChatTokenKeyFile ReadChatTokenKey(const std::string& fileName)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code overload does not throw. A missing file sets error, which the check below
    // reports together with a failed read.
    const fs::perms perms = fs::status(fileName, error).permissions();
    const auto key = ReadSecretFile(fileName);
    if (error || !key)
        return {{}, "cannot read the chat token key from " + fileName};
    // Group read is the only bit allowed beyond the owner's. Any permission for others, or group
    // write, is refused: 640 passes, while 644 and 660 fail.
    if ((perms & (fs::perms::others_all | fs::perms::group_write)) != fs::perms::none)
        return {{},
                "the chat token key " + fileName +
                    " is open to other users: make it readable by its owner "
                    "(and the chat server's group) only, e.g. chmod 640"};
    // size() counts bytes after trimming, so a 15-character key is refused.
    if (key->size() < MinChatTokenKeyLength)
        return {{},
                "the chat token key in " + fileName + " is shorter than " + std::to_string(MinChatTokenKeyLength) +
                    " characters"};
    return {*key, {}};
}

std::variant<ServerConfig, std::string> ParseServerCommandLine(const std::vector<std::string>& args)
{
    // Sorted by whether the placeholder is empty: chat-tls, access-log and check-db become flags,
    // and every other option takes a value.
    std::set<std::string> valued;
    std::set<std::string> flags;
    for (const Option& option : Options())
        (*option.value ? valued : flags).insert(option.name);
    CommandLineOptions parsed(valued, flags);
    if (!parsed.Parse(args))
        return parsed.Error();
    if (!parsed.Positionals().empty())
        return "unexpected argument " + parsed.Positionals()[0];
    // These conflicts are refused before any option is applied. For example, the chat password
    // file is never read when --chat-password is also given.
    if (parsed.Has("chat-password") && parsed.Has("chat-password-file"))
        return std::string("give --chat-password or --chat-password-file, not both");
    if (parsed.Has("chat-servers") && (parsed.Has("chat-host") || parsed.Has("chat-port")))
        return std::string("give --chat-servers or --chat-host and --chat-port, not both");
    // Comparing the two presences refuses exactly one of them being given; neither and both pass.
    if (parsed.Has("tls-cert") != parsed.Has("tls-key"))
        return std::string("give both --tls-cert and --tls-key");
    ServerConfig config;
    // Options are applied in table order, not command-line order, and the first failing one ends
    // the parse with its message. --chat-host and --chat-port write chatServers[0], which exists
    // because DefaultSettings gives one entry and --chat-servers cannot be combined with them.
    for (const Option& option : Options()) {
        if (const auto value = parsed.Value(option.name)) {
            if (auto error = option.apply(*value, config))
                return *error;
        }
    }
    if (config.db.empty())
        return std::string("--db FILE or --db postgresql://... is needed");
    // Operators' passwords and session cookies must not cross a network in clear.
    if (config.consolePort && !IsLoopbackHost(config.consoleHost) && config.web.tlsCertificateFile.empty())
        return std::string("the console takes passwords: serve it on a loopback address (behind an HTTPS front) or "
                           "give --tls-cert and --tls-key");
    // The copies are taken after every option is applied, so the console sees the values given on
    // the command line.
    config.console.attempts = config.settings.attempts;
    config.console.dataDir = config.settings.dataDir;
    return config;
}

std::string ServerOptionsHelp()
{
    // The shown defaults are a default-built ServerConfig's initial values. The hash-slots default
    // is whatever DefaultSlots() returns when help is built.
    const ServerConfig defaults;
    std::ostringstream help;
    for (const Option& option : Options()) {
        std::string left = std::string("  --") + option.name;
        if (*option.value)
            left += std::string(" ") + option.value;
        help << left;
        // Pads the left column to 40 characters, or to a single space when it is already 40 or
        // longer. "  --port N" is 10 characters and gets 30 spaces.
        help << std::string(left.size() < 40 ? 40 - left.size() : 1, ' ') << option.help;
        // An entry whose shownDefault is empty prints no "(default ...)".
        if (option.shownDefault)
            help << " (default " << option.shownDefault(defaults) << ")";
        help << "\n";
    }
    return help.str();
}
