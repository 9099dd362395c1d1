#pragma once
#include <string>
#include <string_view>

// Undoes the escaping of addresses in service answers: "%" and the two characters after it
// become the byte those two read as hexadecimal (either case; a final "H" of the pair is
// ignored, and a pair that is not hexadecimal gives byte 0), "+" becomes a blank, everything
// else is copied. A "%" with fewer than two characters after it is copied as it stands.
std::string UrlDecode(std::string_view text);
