#pragma once
#include <string>
#include <utility>
#include <vector>

// Writes one answer document: the declaration, a root element with attributes and the items as
// the root's only children, with no whitespace between them (the client counts the root's child
// nodes as items). Values are escaped here; callers pass raw single-byte texts.
class XmlDocumentWriter
{
public:
    using Elements = std::vector<std::pair<std::string, std::string>>;

    explicit XmlDocumentWriter(std::string rootName);

    void SetAttribute(const std::string& name, const std::string& value);
    // An item element holding one child element per (name, text) pair, in the order given.
    void AddItem(const std::string& itemName, const Elements& elements);

    std::string Text() const;

private:
    std::string m_rootName;
    std::string m_attributes;
    std::string m_items;
};
