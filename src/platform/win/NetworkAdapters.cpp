/*
 * Answers the network questions through the IP Helper API and NetBIOS. AdapterList fetches the
 * system's adapter records into one buffer, with flags that trim the address lists each caller
 * does not need, and callers walk the records through their Next links. Adapter names are the
 * system's adapter identifiers, so DefaultRouteAdapter's result matches names from
 * ListNetworkAdapters.
 */
#include "platform/NetworkAdapters.h"

#include "platform/Sockets.h"
#include "platform/win/WindowsText.h"

#include <cstring>
#include <iphlpapi.h>
#include <memory>
#include <nb30.h>

namespace {
// The system's adapter list, grown until it fits.
std::unique_ptr<char[]> AdapterList(ULONG flags)
{
    // On overflow, GetAdaptersAddresses writes the size it needs back into size, so each retry
    // allocates that much. After four attempts or any other error the result is null, and First
    // then gives an empty walk.
    ULONG size = 16 * 1024;
    for (int attempt = 0; attempt < 4; ++attempt) {
        auto buffer = std::make_unique<char[]>(size);
        const ULONG result = ::GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                                    reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
        if (result == NO_ERROR)
            return buffer;
        if (result != ERROR_BUFFER_OVERFLOW)
            break;
    }
    return nullptr;
}

const IP_ADAPTER_ADDRESSES* First(const std::unique_ptr<char[]>& list)
{
    return reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(list.get());
}
} // namespace

std::vector<NetworkAdapter> ListNetworkAdapters()
{
    std::vector<NetworkAdapter> adapters;
    const auto list = AdapterList(GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER);
    for (const IP_ADAPTER_ADDRESSES* a = First(list); a != nullptr; a = a->Next) {
        NetworkAdapter adapter;
        adapter.name = a->AdapterName;
        // Only the software loopback interface type counts as loopback.
        adapter.loopback = a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        // Any unicast address, IPv4 or IPv6, counts.
        adapter.hasIpAddress = a->FirstUnicastAddress != nullptr;
        // Only physical adapters count: tunnels and the like carry no hardware address of six bytes.
        if (a->PhysicalAddressLength == 6) {
            HardwareAddress mac{};
            std::memcpy(mac.data(), a->PhysicalAddress, 6);
            if (mac != HardwareAddress{})
                adapter.hardwareAddress = mac;
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

std::string DefaultRouteAdapter()
{
    DWORD index = 0;
    if (::GetBestInterface(0, &index) != NO_ERROR) // the route towards 0.0.0.0: the default one
        return {};
    // Unicast addresses are skipped because only the interface index is compared.
    const auto list =
        AdapterList(GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER);
    for (const IP_ADAPTER_ADDRESSES* a = First(list); a != nullptr; a = a->Next)
        if (a->IfIndex == index)
            return a->AdapterName;
    return {};
}

std::optional<HardwareAddress> NetBiosAdapterAddress()
{
    // Enumerate the LAN adapters NetBIOS knows, reset the first, and ask for its status: the
    // answer starts with the adapter's address.
    NCB command{};
    // Any failing step gives no address, and only the first LAN adapter number is used.
    LANA_ENUM lanas{};
    command.ncb_command = NCBENUM;
    command.ncb_buffer = reinterpret_cast<UCHAR*>(&lanas);
    command.ncb_length = sizeof lanas;
    if (::Netbios(&command) != NRC_GOODRET || lanas.length == 0)
        return std::nullopt;
    command = NCB{};
    command.ncb_command = NCBRESET;
    command.ncb_lana_num = lanas.lana[0];
    if (::Netbios(&command) != NRC_GOODRET)
        return std::nullopt;
    // Room for the status plus up to 30 name entries that the query may return after it.
    struct
    {
        ADAPTER_STATUS status;
        NAME_BUFFER names[30];
    } answer{};
    command = NCB{};
    command.ncb_command = NCBASTAT;
    command.ncb_lana_num = lanas.lana[0];
    command.ncb_callname[0] = '*'; // the rest stays zero
    command.ncb_buffer = reinterpret_cast<UCHAR*>(&answer);
    command.ncb_length = sizeof answer;
    if (::Netbios(&command) != NRC_GOODRET)
        return std::nullopt;
    HardwareAddress mac{};
    std::memcpy(mac.data(), answer.status.adapter_address, 6);
    // An all-zero address is treated as none.
    if (mac == HardwareAddress{})
        return std::nullopt;
    return mac;
}

std::string FirstLocalIpv4Address()
{
    const auto list = AdapterList(GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER);
    for (const IP_ADAPTER_ADDRESSES* a = First(list); a != nullptr; a = a->Next) {
        if (a->IfType == IF_TYPE_SOFTWARE_LOOPBACK || a->OperStatus != IfOperStatusUp)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr; u = u->Next)
            if (u->Address.lpSockaddr->sa_family == AF_INET)
                return AddressText(u->Address.lpSockaddr);
    }
    return "127.0.0.1";
}
