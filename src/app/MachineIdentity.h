#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

struct NetworkAdapter
{
    std::string name;
    std::optional<std::array<unsigned char, 6>> hardwareAddress;
    bool loopback = false;
    bool hasIpAddress = false;
};

// "00-0C-29-3A-1B-FF": six upper-case hex pairs joined by "-".
std::string FormatMacAddress(const std::array<unsigned char, 6>& bytes);

// The interface of the default route in /proc/net/route text, or empty.
std::string DefaultRouteInterface(const std::string& routeTable);

// The adapter of the default route when it has a hardware address, else the first
// non-loopback adapter with an IP address and a hardware address.
std::optional<NetworkAdapter> ChoosePrimaryAdapter(const std::vector<NetworkAdapter>& adapters,
                                                   const std::string& defaultRouteInterface);

// The primary adapter's hardware address as text, or "noMAC".
std::string GetMacAddress();
