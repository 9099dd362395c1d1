#include "service/SiteDirectoryAnswer.h"

#include "service/AnswerXml.h"
#include "service/UrlDecode.h"

std::optional<std::vector<SiteEntry>> ReadSiteDirectory(const std::string& answer)
{
    pugi::xml_document document;
    const pugi::xml_node root = AnswerXml::LoadRoot(document, answer);
    const std::optional<int32_t> count = root ? AnswerXml::ItemCount(root) : std::nullopt;
    if (!count)
        return std::nullopt;
    std::vector<SiteEntry> sites;
    pugi::xml_node item = root.first_child();
    for (int32_t i = 0; i < *count; ++i, item = item.next_sibling()) {
        if (!item)
            return std::nullopt;
        const auto id = AnswerXml::ChildText(item, "ID");
        const auto name = AnswerXml::ChildText(item, "Name");
        const auto siteUrl = AnswerXml::ChildText(item, "SiteURL");
        const auto registerUrl = AnswerXml::ChildText(item, "RegisterURL");
        const auto descriptionUrl = AnswerXml::ChildText(item, "DescriptionURL");
        const auto position = AnswerXml::ChildText(item, "Position");
        const auto imageUrl = AnswerXml::ChildText(item, "ImageURL");
        const auto status = AnswerXml::ChildText(item, "Status");
        if (!id || !name || !siteUrl || !registerUrl || !descriptionUrl || !position || !imageUrl || !status)
            return std::nullopt;
        sites.push_back({*id, *name, UrlDecode(*siteUrl), UrlDecode(*registerUrl), UrlDecode(*descriptionUrl),
                         *position, *imageUrl, *status});
    }
    return sites;
}
