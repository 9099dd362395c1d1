/*
 * Splits an http or https address into scheme, host, port and target for the client's own
 * requests. It first rejects blanks and control bytes, then cuts at "://" and finds where the
 * target begins. Last, it parses the authority as a bracketed IPv6 host or a plain host, each with
 * an optional port.
 */
#include "service/Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

std::optional<ParsedUrl> ParseUrl(const std::string& url)
{
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; }))
        return std::nullopt;
    const size_t sep = url.find("://");
    if (sep == std::string::npos)
        return std::nullopt;
    ParsedUrl parsed;
    parsed.scheme = url.substr(0, sep);
    std::transform(parsed.scheme.begin(), parsed.scheme.end(), parsed.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (parsed.scheme != "http" && parsed.scheme != "https")
        return std::nullopt;

    const size_t authorityStart = sep + 3;
    size_t targetStart = url.find_first_of("/?", authorityStart);
    if (targetStart == std::string::npos)
        targetStart = url.size();
    const std::string authority = url.substr(authorityStart, targetStart - authorityStart);
    // Built by appending: prepending the "/" makes GCC 12 at -O3 see a possible overlapping copy.
    if (targetStart == url.size() || url[targetStart] != '/')
        parsed.target = '/';
    parsed.target.append(url, targetStart);

    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        parsed.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return std::nullopt;
            portText = authority.substr(close + 2);
        }
    } else {
        // Without a colon, rfind gives npos and the whole authority becomes the host; "h:81" gives
        // host "h" and port 81.
        const size_t colon = authority.rfind(':');
        parsed.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portText = authority.substr(colon + 1);
    }
    if (parsed.host.empty())
        return std::nullopt;

    // An empty port text, as in "h:", keeps the scheme's default.
    parsed.port = parsed.Secure() ? 443 : 80;
    if (!portText.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // The whole text must be digits and the value must be between 1 and 65535: "0", "80x" and
        // "70000" all fail.
        if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535)
            return std::nullopt;
        parsed.port = static_cast<uint16_t>(value);
    }
    return parsed;
}
