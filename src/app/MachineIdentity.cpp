#include "app/MachineIdentity.h"

#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sstream>

std::string FormatMacAddress(const std::array<unsigned char, 6>& bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += '-';
        text += Hex[bytes[i] >> 4];
        text += Hex[bytes[i] & 0x0F];
    }
    return text;
}

std::string DefaultRouteInterface(const std::string& routeTable)
{
    std::istringstream lines(routeTable);
    std::string line;
    std::getline(lines, line); // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask))
            continue;
        if (destination == "00000000" && mask == "00000000")
            return iface;
    }
    return {};
}

std::optional<NetworkAdapter> ChoosePrimaryAdapter(const std::vector<NetworkAdapter>& adapters,
                                                   const std::string& defaultRouteInterface)
{
    for (const auto& a : adapters)
        if (!defaultRouteInterface.empty() && a.name == defaultRouteInterface && a.hardwareAddress)
            return a;
    for (const auto& a : adapters)
        if (!a.loopback && a.hasIpAddress && a.hardwareAddress)
            return a;
    return std::nullopt;
}

namespace {
std::vector<NetworkAdapter> ListAdapters()
{
    std::vector<NetworkAdapter> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return adapters;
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
        a.loopback = a.loopback || (i->ifa_flags & IFF_LOOPBACK) != 0;
        const int family = i->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6) {
            a.hasIpAddress = true;
        } else if (family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            if (ll->sll_halen == 6) {
                std::array<unsigned char, 6> mac{};
                std::copy(ll->sll_addr, ll->sll_addr + 6, mac.begin());
                if (mac != std::array<unsigned char, 6>{})
                    a.hardwareAddress = mac;
            }
        }
    }
    ::freeifaddrs(list);
    return adapters;
}
} // namespace

std::string GetMacAddress()
{
    std::ifstream route("/proc/net/route");
    std::stringstream table;
    table << route.rdbuf();
    const auto adapter = ChoosePrimaryAdapter(ListAdapters(), DefaultRouteInterface(table.str()));
    return adapter ? FormatMacAddress(*adapter->hardwareAddress) : "noMAC";
}
