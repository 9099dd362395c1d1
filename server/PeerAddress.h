#pragma once
#include <set>
#include <string>

// Who a request comes from, for logs and limits.

// The key an address is counted under: an IPv6 address by its /64 network (one subscriber holds
// all of it), an IPv4-mapped one as plain IPv4, anything else as it is.
std::string AddressKey(const std::string& address);

// The client's address: the peer's own, unless the peer is one of trustedProxies and names the
// client as the last entry of its X-Forwarded-For header (a front that appends the address it
// took the connection from; entries before it are whatever the client claimed).
std::string ClientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::set<std::string>& trustedProxies);
