#pragma once
#include "platform/NetworkAdapters.h"

#include <optional>
#include <string>
#include <vector>

// "00-0C-29-3A-1B-FF": six upper-case hex pairs joined by "-".
std::string FormatMacAddress(const HardwareAddress& bytes);

// The adapter of the default route when it has a hardware address, else the first
// non-loopback adapter with an IP address and a hardware address.
std::optional<NetworkAdapter> ChoosePrimaryAdapter(const std::vector<NetworkAdapter>& adapters,
                                                   const std::string& defaultRouteInterface);

// The machine's hardware address as text: the one NetBIOS reports where it answers, else the
// primary adapter's; "noMAC" when there is none.
std::string GetMacAddress();
