#pragma once
#include <set>
#include <string>

// Who a request comes from, for logs and limits.

// The key an address is counted under: an IPv6 address by its /64 network (one subscriber holds
// all of it), an IPv4-mapped one as plain IPv4, anything else as it is.
std::string AddressKey(const std::string& address);

// The client's address: the peer's own, unless the peer is one of trustedProxies. Then
// forwardedFor (every X-Forwarded-For line of the request, joined by commas) is read from the
// right, each entry being the address the hop after it took the connection from: the first
// entry that is not a trusted proxy is the client. Entries further left are whatever the client
// claimed; an entry that is no address stops the walk at the hop that wrote it.
std::string ClientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::set<std::string>& trustedProxies);

// Whether host (an address or a name) means this machine only: 127.0.0.0/8, ::1, "localhost".
bool IsLoopbackHost(const std::string& host);
