#pragma once
#include <string>

// Percent-encodes each query value of url; a url without "?" or already holding a "%" is
// returned as it is. Parameters are trimmed, empty ones and ones without "=" dropped, and each
// kept one is followed by "&".
std::string EncodeQueryString(const std::string& url);

// Keeps 0-9, A-Z, a-z; a blank becomes %20 and every other byte %XX (upper-case hex).
std::string UrlEncodeValue(const std::string& value);
