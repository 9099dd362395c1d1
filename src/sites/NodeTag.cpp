#include "sites/NodeTag.h"

#include <cctype>

NodeTag ReadNodeTag(const std::string& nodeText)
{
    // "<!-" and "-->" have no letters, so a plain search is already case-blind.
    const size_t p = nodeText.find("<!-");
    const size_t q = nodeText.find("-->");
    if (p == std::string::npos || q == std::string::npos || q < p + 4)
        return {};
    NodeTag tag;
    tag.Kind = static_cast<char>(std::tolower(static_cast<unsigned char>(nodeText[p + 3])));
    tag.ID = nodeText.substr(p + 4, q - (p + 4));
    return tag;
}
