#pragma once
#include <map>
#include <string>

// One request to the service as the pages see it, with the query already decoded.
struct PageRequest
{
    std::string path;                               // e.g. "/sys/dmt_login.jsp"
    std::multimap<std::string, std::string> params; // decoded query values
    std::string host;                               // the Host header, as received
    std::string remoteAddress;                      // the peer's IP address
};

struct PageResponse
{
    int status = 200;
    std::string contentType = "text/plain; charset=windows-1252";
    std::string body;
    int retryAfterSeconds = 0; // sent as Retry-After when above 0
    // The answer is held back this long: a throttled caller then costs a sleeping connection
    // instead of a loop of cheap refusals.
    int holdMilliseconds = 0;
};

// An HTML page in the service's character set.
inline PageResponse HtmlResponse(std::string body)
{
    return {200, "text/html; charset=windows-1252", std::move(body)};
}
