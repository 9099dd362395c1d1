#pragma once
#include <string>
#include <string_view>

// Escapes text for XML element content and double-quoted attributes. Control characters that
// XML 1.0 cannot carry become blanks.
std::string XmlEscape(std::string_view text);

// Encodes an address for an answer element the client passes through its UrlDecode: letters,
// digits and . - * _ stay, a blank becomes "+", every other byte %XX.
std::string UrlEncodeLink(std::string_view address);
