#pragma once
#include "sites/TSite.h"

#include <string>
#include <vector>

// A site with the given ID and position, named after its ID.
inline TSite MakeSite(const std::string& id, const std::string& position, const std::string& status = "")
{
    TSite site;
    site.ID = id;
    site.Name = "Site " + id;
    site.Position = position;
    site.Status = status;
    site.SiteURL = "http://sites.example/" + id;
    site.RegisterURL = "http://sites.example/register?id=" + id;
    site.DescriptionURL = "http://sites.example/about/" + id;
    site.ImageURL = "http://sites.example/" + id + ".gif";
    return site;
}

// Sites "1", "2", ... with the positions given, in order.
inline std::vector<TSite> SitesAt(const std::vector<std::string>& positions)
{
    std::vector<TSite> sites;
    for (size_t i = 0; i < positions.size(); ++i)
        sites.push_back(MakeSite(std::to_string(i + 1), positions[i]));
    return sites;
}
