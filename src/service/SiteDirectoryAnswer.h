#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One site of the directory as the service lists it; the three page addresses are already
// decoded. Position stays text: it is compared with "99" and converted where the tree is built.
struct SiteEntry
{
    std::string ID;
    std::string Name;
    std::string SiteURL;
    std::string RegisterURL;
    std::string DescriptionURL;
    std::string Position;
    std::string ImageURL;
    std::string Status;
};

// The first "size" items of the directory (MaxSites at most). The answer fails as a whole (nullopt) when it is
// not XML, "size" is missing or not an integer, there are fewer items than "size", or an item
// lacks one of its eight elements. Items beyond "size" are ignored; a "size" of 0 or below
// gives an empty directory.
// More sites than this in one directory are not read: a service that announces millions must
// not fill the client's memory or its tree.
inline constexpr int32_t MaxSites = 1000;

std::optional<std::vector<SiteEntry>> ReadSiteDirectory(const std::string& answer);
