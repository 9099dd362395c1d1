#pragma once
#include "server/AttemptLimits.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Run-time settings of the pages; none of them is built in.
struct ServiceSettings
{
    std::string dataDir;      // logo/, update/ and help.html; empty: those answers are 404
    std::string chatHost;     // handed out at log-in as IRCServer
    std::string chatPort;     // IRCPort, decimal
    std::string chatPassword; // IRCPassword when chat identities are not bound; may be empty
    std::string boundAddress; // host:port the server listens on, for absolute links when the
                              // request's Host header cannot be used
    // When set, IRCPassword is a chat token for the user, signed with this key.
    std::string chatTokenKey = {};
    int64_t chatTokenLifetime = 30LL * 24 * 3600; // seconds
    AttemptLimits attempts = {};
    size_t minPasswordLength = 8; // for new passwords; existing ones keep working
    bool chatTls = false;         // the chat port speaks TLS only; the log-in answer says IRCTLS="1"
};
