/*
 * Builds an XML document from three strings, the root name, its attribute text and its item
 * elements, which are joined only when Text is called.
 */
#include "server/XmlDocumentWriter.h"

#include "server/AnswerText.h"

XmlDocumentWriter::XmlDocumentWriter(std::string rootName) : m_rootName(std::move(rootName)) {}

void XmlDocumentWriter::SetAttribute(const std::string& name, const std::string& value)
{
    // Attributes pile up in call order; a name set twice appears twice.
    m_attributes += ' ' + name + "=\"" + XmlEscape(value) + '"';
}

void XmlDocumentWriter::AddItem(const std::string& itemName, const Elements& elements)
{
    m_items += '<' + itemName + '>';
    for (const auto& [name, text] : elements)
        m_items += '<' + name + '>' + XmlEscape(text) + "</" + name + '>';
    m_items += "</" + itemName + '>';
}

std::string XmlDocumentWriter::Text() const
{
    // The texts are Windows-1252 bytes, and the declaration says so.
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<" + m_rootName + m_attributes;
    // With no items the root closes itself, as in <root a="1"/>.
    if (m_items.empty())
        return text + "/>";
    return text + '>' + m_items + "</" + m_rootName + '>';
}
