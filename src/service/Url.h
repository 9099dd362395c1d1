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
    bool Secure() const { return scheme == "https"; }
};

// Splits "scheme://host[:port][/target]". Only http and https are spoken (ports 80 and 443 by
// default); any other scheme, a missing host or a bad port gives nothing, and so does an address
// holding a blank or a control character anywhere: addresses come from service answers, and such
// bytes would let them write requests of their own onto the wire.
std::optional<ParsedUrl> ParseUrl(const std::string& url);
