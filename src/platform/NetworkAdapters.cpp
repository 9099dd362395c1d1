/*
 * Finds the default route's interface by reading route-table text line by line after the header
 * line.
 */
#include "platform/NetworkAdapters.h"

#include <sstream>

std::string DefaultRouteInterface(const std::string& routeTable)
{
    std::istringstream lines(routeTable);
    std::string line;
    std::getline(lines, line); // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
        // Lines with fewer than eight fields are skipped.
        if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask))
            continue;
        // The first line with both destination and mask zero wins: a line "eth0 00000000 ..." with
        // mask 00000000 returns "eth0".
        if (destination == "00000000" && mask == "00000000")
            return iface;
    }
    return {};
}
