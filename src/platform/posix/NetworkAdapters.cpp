/*
 * Reports the machine's network interfaces from getifaddrs, which yields one entry per interface
 * and address family, so entries that share a name are merged into one NetworkAdapter. The
 * default-route interface comes from the kernel's route table text, which DefaultRouteInterface
 * parses. NetBIOS has no counterpart here, so its address is always empty.
 */
#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sstream>

std::vector<NetworkAdapter> ListNetworkAdapters()
{
    std::vector<NetworkAdapter> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return adapters;
    // Finds the adapter already collected under this name, or appends one with no hardware address
    // and both flags false. The returned reference is used only before the next call, because a
    // later push_back may move the vector.
    auto entry = [&](const char* name) -> NetworkAdapter& {
        for (auto& a : adapters)
            if (a.name == name)
                return a;
        adapters.push_back({name, std::nullopt, false, false});
        return adapters.back();
    };
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_name == nullptr || i->ifa_addr == nullptr)
            continue;
        NetworkAdapter& a = entry(i->ifa_name);
        // OR-ed, so a loopback flag seen on any entry of the interface sticks.
        a.loopback = a.loopback || (i->ifa_flags & IFF_LOOPBACK) != 0;
        const int family = i->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6) {
            a.hasIpAddress = true;
        } else if (family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            // Only six-byte link addresses are taken, and an all-zero one is left out.
            if (ll->sll_halen == 6) {
                HardwareAddress mac{};
                std::copy(ll->sll_addr, ll->sll_addr + 6, mac.begin());
                if (mac != HardwareAddress{})
                    a.hardwareAddress = mac;
            }
        }
    }
    ::freeifaddrs(list);
    return adapters;
}

std::string DefaultRouteAdapter()
{
    std::ifstream route("/proc/net/route");
    std::stringstream table;
    table << route.rdbuf();
    return DefaultRouteInterface(table.str());
}

std::optional<HardwareAddress> NetBiosAdapterAddress()
{
    return std::nullopt;
}

std::string FirstLocalIpv4Address()
{
    // Returned when getifaddrs fails or no non-loopback IPv4 address is found.
    std::string address = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return address;
    for (ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* inet = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
        if ((ntohl(inet->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text) != nullptr) {
            address = text;
            break;
        }
    }
    ::freeifaddrs(list);
    return address;
}
