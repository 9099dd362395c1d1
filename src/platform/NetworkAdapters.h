#pragma once
// The machine's network adapters, as far as the client's identity and the chat need them.
#include <array>
#include <optional>
#include <string>
#include <vector>

using HardwareAddress = std::array<unsigned char, 6>;

struct NetworkAdapter
{
    std::string name;
    std::optional<HardwareAddress> hardwareAddress;
    bool loopback = false;
    bool hasIpAddress = false;
};

// Every adapter the system lists, in its order.
std::vector<NetworkAdapter> ListNetworkAdapters();

// The name of the adapter that carries the default route, or empty when there is none.
std::string DefaultRouteAdapter();

// The interface of the default route in the text of /proc/net/route, or empty.
std::string DefaultRouteInterface(const std::string& routeTable);

// The adapter address that NetBIOS reports for the first LAN adapter where NetBIOS answers;
// nothing where it does not (always on systems without NetBIOS).
std::optional<HardwareAddress> NetBiosAdapterAddress();

// The first IPv4 address of a non-loopback adapter, dotted; "127.0.0.1" when there is none.
std::string FirstLocalIpv4Address();
