#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct ParsedUrl
{
    std::string scheme; // lower case
    std::string host;   // without brackets for IPv6 literals
    uint16_t port = 0;
    std::string target; // path and query exactly as written, "/" when absent
};

// Splits "scheme://host[:port][/target]". Only http is spoken; any other scheme, a missing
// host or a bad port gives nothing.
std::optional<ParsedUrl> ParseUrl(const std::string& url);
