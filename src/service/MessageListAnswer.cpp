/*
 * Turns the service's system-message answer into a MessageList: ReadItems walks the items, each
 * one goes through ReadMessage, and the entries are appended until one fails.
 */
#include "service/MessageListAnswer.h"

#include "service/AnswerXml.h"

#include <optional>

namespace {
// Gives nullopt when id, msg, url or ttl is absent, or when id or ttl does not parse as an
// integer; the id text is kept beside its value.
std::optional<MessageEntry> ReadMessage(pugi::xml_node item)
{
    std::optional<std::string> id = AnswerXml::ChildText(item, "id");
    const std::optional<int32_t> idValue = id ? AnswerXml::ParseInt(*id) : std::nullopt;
    std::optional<std::string> msg = AnswerXml::ChildText(item, "msg");
    std::optional<std::string> url = AnswerXml::ChildText(item, "url");
    const std::optional<std::string> ttlText = AnswerXml::ChildText(item, "ttl");
    const std::optional<int32_t> ttl = ttlText ? AnswerXml::ParseInt(*ttlText) : std::nullopt;
    if (!idValue || !msg || !url || !ttl)
        return std::nullopt;
    return MessageEntry{std::move(*id), *idValue, std::move(*msg), std::move(*url), *ttl};
}
} // namespace

MessageList ReadMessageList(const std::string& answer)
{
    MessageList list;
    // A false return from the callback ends the walk with Complete false.
    list.Complete = AnswerXml::ReadItems(answer, MaxMessages, [&list](pugi::xml_node item) {
        std::optional<MessageEntry> message = ReadMessage(item);
        if (!message)
            return false;
        list.Messages.push_back(std::move(*message));
        return true;
    });
    return list;
}
