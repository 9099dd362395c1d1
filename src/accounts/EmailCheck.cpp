#include "accounts/EmailCheck.h"

#include <algorithm>
#include <regex>

namespace {
const std::regex& EmailPattern()
{
    static const std::regex pattern(R"([_a-zA-Z\d\-\.]+@([_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+))");
    return pattern;
}

// The standard library's matcher recurses once per character and overflows the stack on long
// texts (a pasted page in an edit field). A match is one character before an "@", the "@" and a
// domain made only of name characters and dots, so each "@" is searched in that short window
// (cut at a real domain's length); a window is a part of the text, so a match in it is a match
// in the text, and every match of the text lies in some window.
constexpr size_t DomainWindow = 256;

bool IsDomainCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}
} // namespace

bool PassesEmailCheck(const std::string& text)
{
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        if (at == 0 || !IsDomainCharacter(text[at - 1]))
            continue;
        size_t end = at + 1;
        while (end < text.size() && end - at <= DomainWindow && IsDomainCharacter(text[end]))
            ++end;
        if (std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(at - 1),
                              text.begin() + static_cast<std::ptrdiff_t>(end), EmailPattern()))
            return true;
    }
    return false;
}
