/*
 * Reads service answers: an XML root with a "size" attribute and that many item children, each
 * holding text elements. The parser leaves entity references undecoded. DecodeEntities turns them
 * into Windows-1252 bytes itself, so attribute and element text come out in that code page.
 * ReadItems ties the steps together: LoadRoot, then ItemCount, then one callback per item until
 * the count or the limit is reached.
 */
#include "service/AnswerXml.h"

#include "platform/Codec1252.h"
#include "service/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace AnswerXml {

pugi::xml_node LoadRoot(pugi::xml_document& document, const std::string& answer)
{
    // Escapes are left in place so that a character reference can be turned into a
    // Windows-1252 byte rather than into UTF-8.
    const unsigned options = pugi::parse_default & ~pugi::parse_escapes;
    // encoding_utf8 fixes how the buffer is read, whatever the document declares; a parse failure
    // returns a null node, which callers test.
    const pugi::xml_parse_result result =
        document.load_buffer(answer.data(), answer.size(), options, pugi::encoding_utf8);
    if (!result)
        return {};
    return document.document_element();
}

std::optional<int32_t> ParseInt(std::string_view text)
{
    // Allows surrounding blanks and one sign: " -42 " gives -42, while "+-5" and "4x" give
    // nothing.
    const std::string trimmed = Trim(text);
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() < '0' || digits.front() > '9')
        return std::nullopt;
    // Parsed into 64 bits so the range check can run after the sign is applied: "-2147483648"
    // parses as 2147483648 and is negated into range, while digits beyond 64 bits fail in
    // from_chars.
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<std::string> Attribute(pugi::xml_node element, const char* name)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        return std::nullopt;
    return DecodeEntities(attribute.value());
}

namespace {
// All text below element, in document order. Walked without recursion: an answer may nest
// elements far deeper than the stack would allow.
void AppendText(pugi::xml_node element, std::string& out)
{
    pugi::xml_node node = element.first_child();
    while (node) {
        switch (node.type()) {
        case pugi::node_pcdata:
            out += DecodeEntities(node.value());
            break;
        // CDATA is taken literally, without entity decoding.
        case pugi::node_cdata:
            out += node.value();
            break;
        case pugi::node_element:
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            break;
        default:
            break;
        }
        // After a leaf, climb until some node below element has a next sibling; reaching element
        // ends the walk. For <a>x<b>y</b></a>, x is added, b is entered and y added, then the
        // climb goes y, b, a and stops, giving "xy".
        while (node != element && !node.next_sibling())
            node = node.parent();
        if (node == element)
            break;
        node = node.next_sibling();
    }
}
} // namespace

std::optional<std::string> ChildText(pugi::xml_node item, const char* name)
{
    const pugi::xml_node element = item.child(name);
    if (!element)
        return std::nullopt;
    std::string text;
    AppendText(element, text);
    return text;
}

std::optional<int32_t> ItemCount(pugi::xml_node root)
{
    const std::optional<std::string> size = Attribute(root, "size");
    if (!size)
        return std::nullopt;
    return ParseInt(*size);
}

namespace {
// Decodes the five predefined names and numeric references such as "#233" or "#xE9"; zero and
// values past 0x10FFFF are refused.
std::optional<std::string> DecodeReference(std::string_view name)
{
    if (name == "amp")
        return "&";
    if (name == "lt")
        return "<";
    if (name == "gt")
        return ">";
    if (name == "quot")
        return "\"";
    if (name == "apos")
        return "'";
    if (name.size() < 2 || name.front() != '#')
        return std::nullopt;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || code == 0 || code > 0x10FFFF)
        return std::nullopt;
    // Latin-1 and Windows-1252 agree outside 0x80-0x9F; the rest goes through the codec.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return std::string(1, static_cast<char>(code));
    // Code points 0x80-0x9F and above 0xFF go through the Qt codec, which gives the Windows-1252
    // byte for a character that code page has, as for the euro sign U+20AC.
    const char32_t character = code;
    return QStringToCp1252(QString::fromUcs4(&character, 1));
}
} // namespace

std::string DecodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const size_t semicolon = text.find(';', amp + 1);
        std::optional<std::string> decoded;
        // A reference is tried only when its ";" lies within 12 characters of the "&". An unknown
        // or malformed one keeps its "&", and scanning resumes just after it, so "&bogus;" passes
        // through unchanged.
        if (semicolon != std::string_view::npos && semicolon - amp <= 12)
            decoded = DecodeReference(text.substr(amp + 1, semicolon - amp - 1));
        if (decoded) {
            out += *decoded;
            i = semicolon + 1;
        } else {
            out += '&';
            i = amp + 1;
        }
    }
    return out;
}

bool ReadItems(const std::string& answer, int32_t maxItems, const std::function<bool(pugi::xml_node item)>& readItem)
{
    pugi::xml_document document;
    const pugi::xml_node root = LoadRoot(document, answer);
    // A missing root and a missing or non-integer size both make the answer incomplete.
    const std::optional<int32_t> count = root ? ItemCount(root) : std::nullopt;
    if (!count)
        return false;
    // At most maxItems are read even when size names more: with size 5 and maxItems 3, three items
    // are read and the answer still counts as complete.
    const int32_t taken = std::min(*count, maxItems);
    pugi::xml_node item = root.first_child();
    // Items are taken by position from the root's children; running out of children before taken
    // is reached, or a callback returning false, ends the walk as incomplete.
    for (int32_t i = 0; i < taken; ++i, item = item.next_sibling())
        if (!item || !readItem(item))
            return false;
    return true;
}

} // namespace AnswerXml
