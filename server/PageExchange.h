#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

// A file sent with a multipart form (the console's logo upload).
struct UploadedFile
{
    std::string fileName;
    std::string contentType;
    std::string content;
};

// One request to the service as the pages see it, with the query already decoded.
struct PageRequest
{
    std::string path;                               // e.g. "/sys/dmt_login.jsp"
    std::multimap<std::string, std::string> params; // decoded query values
    std::string host;                               // the Host header, as received
    std::string remoteAddress;                      // the client's IP address (behind a trusted front: as it says)
    std::string peerAddress = {};                   // the connection's own peer (the front, when there is one)
    std::string method = "GET";
    std::multimap<std::string, std::string> form = {}; // decoded fields of a POST body
    std::map<std::string, UploadedFile> files = {};    // files of a multipart POST body, by field name
    std::string cookie = {};                           // the Cookie header, as received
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
    // Which limit a 429 comes from ("login", "new-accounts"...), for the metrics.
    std::string throttledBy = {};
    // Further header lines (Set-Cookie, Location, security headers).
    std::vector<std::pair<std::string, std::string>> headers = {};
};

// An HTML page in the service's character set.
inline PageResponse HtmlResponse(std::string body)
{
    return {200, "text/html; charset=windows-1252", std::move(body)};
}
