#pragma once
#include <string>

// Run-time settings of the pages; none of them is built in.
struct ServiceSettings
{
    std::string dataDir;      // logo/, update/ and help.html; empty: those answers are 404
    std::string chatHost;     // handed out at log-in as IRCServer
    std::string chatPort;     // IRCPort, decimal
    std::string chatPassword; // IRCPassword; may be empty
    std::string boundAddress; // host:port the server listens on, for absolute links when the
                              // request's Host header cannot be used
};
