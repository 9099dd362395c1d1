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
// texts (a pasted page in an edit field). Every match needs only the character before an "@"
// and a domain that ends within a real address's length, so each "@" is searched in a short
// window around it; a window is a part of the text, so any match in it is a match in the text.
constexpr size_t DomainWindow = 256;
} // namespace

bool PassesEmailCheck(const std::string& text)
{
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        if (at == 0)
            continue;
        const size_t begin = at - 1;
        const size_t length = std::min(text.size() - begin, DomainWindow + 2);
        const std::string window = text.substr(begin, length);
        if (std::regex_search(window, EmailPattern()))
            return true;
    }
    return false;
}
