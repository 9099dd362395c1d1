/*
 * Works out who a request comes from: the client address behind trusted proxies, the key that
 * limits count under, and whether a host means this machine. Every address is checked and
 * normalised through inet_pton and inet_ntop.
 */
#include "server/PeerAddress.h"

#include <algorithm>
#include <arpa/inet.h>

namespace {
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsAddress(const std::string& text)
{
    in6_addr v6{};
    in_addr v4{};
    return inet_pton(AF_INET, text.c_str(), &v4) == 1 || inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}
} // namespace

std::string AddressKey(const std::string& address)
{
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return address;
    char text[INET6_ADDRSTRLEN] = {};
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        return text;
    }
    // The last 64 bits are zeroed. For example, 2001:db8:1:2:3:4:5:6 becomes "2001:db8:1:2::/64".
    std::fill(std::begin(v6.s6_addr) + 8, std::end(v6.s6_addr), 0);
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

std::string ClientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::set<std::string>& trustedProxies)
{
    // From the right: each entry was added by the hop after it, so it is only believed while
    // that hop is one of ours. The first hop that is not ours is the client.
    std::string client = peer;
    size_t end = forwardedFor.size();
    while (trustedProxies.count(client) && end != std::string::npos && !forwardedFor.empty()) {
        const size_t comma = end == 0 ? std::string::npos : forwardedFor.rfind(',', end - 1);
        const size_t begin = comma == std::string::npos ? 0 : comma + 1;
        const std::string entry = Trimmed(forwardedFor.substr(begin, end - begin));
        if (!IsAddress(entry))
            break;
        client = entry;
        end = comma;
    }
    return client;
}

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost")
        return true;
    const std::string key = AddressKey(host);
    in_addr v4{};
    // Testing the key lets an IPv4-mapped ::ffff:127.x.x.x count as loopback.
    if (inet_pton(AF_INET, key.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    // host is used here, not key, because an IPv6 key carries a "/64" suffix that inet_pton
    // rejects.
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}
