#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

// Shared reading rules of the service's XML answers; used only by the answer readers.
namespace AnswerXml {

// Loads answer as a document with pugixml's default rules (whitespace-only text between
// elements, comments and processing instructions are not nodes), taking the bytes as they
// are: texts stay Windows-1252 and entity references are decoded by Text/Attribute below.
// Returns the root element, or an empty node when the answer is not XML.
pugi::xml_node LoadRoot(pugi::xml_document& document, const std::string& answer);

// An integer in decimal: optional blanks around, an optional sign, digits, within 32 bits.
// Anything else ("12abc", "1.5", "0x1F", "") is not a number.
std::optional<int32_t> ParseInt(std::string_view text);

// The value of the attribute, entity references decoded; nullopt when it is missing.
std::optional<std::string> Attribute(pugi::xml_node element, const char* name);

// The text content (all text below it) of the first child element called name; nullopt when
// there is none.
std::optional<std::string> ChildText(pugi::xml_node item, const char* name);

// The "size" attribute of a list's root as an integer; nullopt when missing or not a number.
std::optional<int32_t> ItemCount(pugi::xml_node root);

// Loads a list answer and hands its first "size" items (the root's child nodes), but never more
// than maxItems, to readItem in order. True when those items were read whole; false when the
// answer is not XML, its size is not a number, it holds fewer items, or readItem refused one.
// Items read before a failure stay read.
bool ReadItems(const std::string& answer, int32_t maxItems, const std::function<bool(pugi::xml_node item)>& readItem);

// Replaces the five predefined entities and character references; a referenced character
// outside Windows-1252 becomes "?", and an unknown or broken reference is kept as written.
std::string DecodeEntities(std::string_view text);

} // namespace AnswerXml
