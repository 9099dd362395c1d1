#include "service/UserListAnswer.h"

#include "service/AnswerXml.h"

UserList ReadUserList(const std::string& answer)
{
    UserList list;
    pugi::xml_document document;
    const pugi::xml_node root = AnswerXml::LoadRoot(document, answer);
    const std::optional<int32_t> count = root ? AnswerXml::ItemCount(root) : std::nullopt;
    if (!count)
        return list;
    pugi::xml_node item = root.first_child();
    for (int32_t i = 0; i < *count; ++i, item = item.next_sibling()) {
        if (!item)
            return list;
        auto userName = AnswerXml::ChildText(item, "username");
        auto id = AnswerXml::ChildText(item, "id");
        if (!userName || !id)
            return list;
        list.Users.push_back({std::move(*userName), std::move(*id)});
    }
    list.Complete = true;
    return list;
}
