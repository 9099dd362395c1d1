#pragma once
#include "server/AttemptLimits.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ChatServerAddress
{
    std::string host; // handed out at log-in as IRCServer
    std::string port; // IRCPort, decimal
};

// Run-time settings of the pages; none of them is built in.
struct ServiceSettings
{
    std::string dataDir; // logo/, update/ and help.html; empty: those answers are 404
    // The linked chat servers of one chat network; each user is handed one (ChatServerFor).
    std::vector<ChatServerAddress> chatServers;
    std::string chatPassword; // IRCPassword when chat identities are not bound; may be empty
    std::string boundAddress; // host:port the server listens on, for absolute links when the
                              // request's Host header cannot be used
    // When set, IRCPassword is a chat token for the user, signed with this key.
    std::string chatTokenKey = {};
    int64_t chatTokenLifetime = 30LL * 24 * 3600; // seconds
    AttemptLimits attempts = {};
    size_t minPasswordLength = 8; // for new passwords; existing ones keep working
    int64_t maxOutbox = 10000;    // invitations waiting for the mailer; more are refused
    bool chatTls = false;         // the chat port speaks TLS only; the log-in answer says IRCTLS="1"

    // Entry (id mod count) of the list: every instance given the same list hands a user the same
    // server, and consecutive account ids spread evenly. Empty when no server is configured.
    ChatServerAddress ChatServerFor(int64_t userId) const
    {
        if (chatServers.empty())
            return {};
        const int64_t count = static_cast<int64_t>(chatServers.size());
        return chatServers[static_cast<size_t>(((userId % count) + count) % count)];
    }
};
