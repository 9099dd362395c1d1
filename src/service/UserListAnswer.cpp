/*
 * Reads the contact search answer into a UserList; each item needs both username and id, and users
 * read before a broken item are kept.
 */
#include "service/UserListAnswer.h"

#include "service/AnswerXml.h"

UserList ReadUserList(const std::string& answer)
{
    UserList list;
    list.Complete = AnswerXml::ReadItems(answer, MaxUsers, [&list](pugi::xml_node item) {
        auto userName = AnswerXml::ChildText(item, "username");
        auto id = AnswerXml::ChildText(item, "id");
        if (!userName || !id)
            return false;
        list.Users.push_back({std::move(*userName), std::move(*id)});
        return true;
    });
    return list;
}
