#include "sites/NodeTag.h"

#include <cctype>
#include <charconv>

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

int ContactIndexOfNode(const std::string& nodeText)
{
    const size_t marker = nodeText.find("*^*");
    if (marker == std::string::npos)
        return -1;
    const size_t begin = marker + 3;
    const size_t end = nodeText.find("-->", begin);
    if (end == std::string::npos || end == begin)
        return -1;
    int index = -1;
    const char* first = nodeText.data() + begin;
    const char* last = nodeText.data() + end;
    const auto [ptr, ec] = std::from_chars(first, last, index);
    if (ec != std::errc() || ptr != last || index < 0)
        return -1;
    return index;
}
