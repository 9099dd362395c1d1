/*
 * Reads the site directory answer into SiteEntry values, all or nothing: each item must carry
 * eight elements, and any failure discards the sites already read.
 */
#include "service/SiteDirectoryAnswer.h"

#include "service/AnswerXml.h"
#include "service/UrlDecode.h"

std::optional<std::vector<SiteEntry>> ReadSiteDirectory(const std::string& answer)
{
    std::vector<SiteEntry> sites;
    const bool complete = AnswerXml::ReadItems(answer, MaxSites, [&sites](pugi::xml_node item) {
        const auto id = AnswerXml::ChildText(item, "ID");
        const auto name = AnswerXml::ChildText(item, "Name");
        const auto siteUrl = AnswerXml::ChildText(item, "SiteURL");
        const auto registerUrl = AnswerXml::ChildText(item, "RegisterURL");
        const auto descriptionUrl = AnswerXml::ChildText(item, "DescriptionURL");
        const auto position = AnswerXml::ChildText(item, "Position");
        const auto imageUrl = AnswerXml::ChildText(item, "ImageURL");
        const auto status = AnswerXml::ChildText(item, "Status");
        // One missing element stops the walk and, through complete, empties the whole result.
        if (!id || !name || !siteUrl || !registerUrl || !descriptionUrl || !position || !imageUrl || !status)
            return false;
        // Only the three page addresses pass through UrlDecode; the name, position, image address
        // and status are kept as written.
        sites.push_back({*id, *name, UrlDecode(*siteUrl), UrlDecode(*registerUrl), UrlDecode(*descriptionUrl),
                         *position, *imageUrl, *status});
        return true;
    });
    // A directory fails as a whole.
    if (!complete)
        return std::nullopt;
    return sites;
}
