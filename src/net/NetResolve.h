#pragma once
#include "net/NetSettings.h"
#include "net/NetWait.h"
#include "platform/Sockets.h"

#include <cstdint>
#include <memory>
#include <string>

// The addresses of host for a TCP connection to port, looked up before deadline. Address
// literals need no lookup; a name lookup runs on a thread of its own so that a resolver that
// hangs costs the caller no more than the deadline (the lookup then finishes unseen). Empty on
// failure, with failure and error saying why.
std::shared_ptr<addrinfo> ResolveHost(const std::string& host, uint16_t port, NetClock::time_point deadline,
                                      NetFailure& failure, std::string& error);
