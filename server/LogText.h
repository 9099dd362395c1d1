#pragma once
#include <string>
#include <string_view>

// text as one safe log field: every byte outside printable ASCII, and the backslash, becomes
// \xHH. Request values land in logs decoded, so a "%0A" would otherwise start a forged line
// and a "%1B" send escape sequences to whoever reads the log in a terminal.
std::string LogText(std::string_view text);
