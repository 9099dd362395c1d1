/*
 * Turns hardware addresses into text and picks the adapter that stands for the machine. It tries
 * NetBIOS's answer first, then the default-route adapter, then the first suitable adapter in list
 * order.
 */
#include "app/MachineIdentity.h"

std::string FormatMacAddress(const HardwareAddress& bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += '-';
        // Each byte gives two digits, high nibble first, e.g. 0x0C gives "0C"; an empty address
        // gives an empty string.
        text += Hex[bytes[i] >> 4];
        text += Hex[bytes[i] & 0x0F];
    }
    return text;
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

std::string GetMacAddress()
{
    if (const auto netBios = NetBiosAdapterAddress())
        return FormatMacAddress(*netBios);
    const auto adapter = ChoosePrimaryAdapter(ListNetworkAdapters(), DefaultRouteAdapter());
    return adapter ? FormatMacAddress(*adapter->hardwareAddress) : "noMAC";
}
