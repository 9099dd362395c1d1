#pragma once
#include "server/AttemptLimits.h"

#include <cstdint>
#include <string>

// Run-time settings of the operator's console.
struct ConsoleSettings
{
    int64_t idleTimeout = 15 * 60;       // seconds without a request after which a session ends
    int64_t sessionLifetime = 12 * 3600; // seconds after which a session ends anyway
    AttemptLimits attempts = {};         // back-off for failed console log-ins
    std::string dataDir;                 // the service's data folder, where logos are kept
};
