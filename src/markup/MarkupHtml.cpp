#include "markup/MarkupHtml.h"

#include "markup/MarkupColor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The named entities the markup engine turns into characters; HTML knows them by the same names.
constexpr std::array<std::string_view, 12> KnownEntities = {"amp",  "quot",  "sect", "permil", "reg", "copy",
                                                            "para", "trade", "euro", "nbsp",   "lt",  "gt"};

// Font sizes 1 to 5 of the markup, in points; larger numbers are points themselves.
constexpr std::array<int, 5> HtmlFontSizes = {8, 10, 12, 14, 16};
// A text meant for a 210-pixel popup has no use for more; it keeps the page readable.
constexpr int MaxFontPoints = 72;

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return Lower(a) == Lower(b); });
}

std::string_view TrimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void AppendEscaped(std::string& out, char c)
{
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    case '"':
        out += "&quot;";
        break;
    case '\'':
        out += "&#39;";
        break;
    default:
        out += c;
    }
}

// The first double-quoted value after keyword (searched without regard to case; an empty
// keyword searches from the start), as the engine reads attributes; none without keyword or quotes.
std::optional<std::string_view> QuotedValue(std::string_view tag, std::string_view keyword)
{
    size_t from = 0;
    if (!keyword.empty()) {
        std::string upper(tag);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        const size_t at = upper.find(keyword);
        if (at == std::string::npos)
            return std::nullopt;
        from = at + keyword.size();
    }
    const size_t open = tag.find('"', from);
    const size_t close = open == std::string_view::npos ? open : tag.find('"', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return tag.substr(open + 1, close - open - 1);
}

// Texts here are built by appending: GCC 12 at -O3 warns that "literal" + a temporary string
// may copy overlapping memory.
std::string FontStyle(std::string_view tag)
{
    std::string style;
    if (const auto value = QuotedValue(tag, " COLOR")) {
        const MarkupColor color = ParseMarkupColor(*value);
        // Desktop element colours have no fixed value on a web page; the text keeps the page's.
        if (color.Type == MarkupColor::Kind::Rgb) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02X%02X%02X", color.Red, color.Green, color.Blue);
            style.append("color:").append(hex).append(";");
        }
    }
    if (const auto value = QuotedValue(tag, "SIZE")) {
        int points = 0;
        for (size_t i = 0; i < value->size() && std::isdigit(static_cast<unsigned char>((*value)[i])) && points < 1000;
             ++i)
            points = points * 10 + ((*value)[i] - '0');
        if (points >= 1 && points <= 5)
            points = HtmlFontSizes[points - 1];
        if (points > 0)
            style.append("font-size:").append(std::to_string(std::min(points, MaxFontPoints))).append("pt;");
    }
    return style;
}

// The HTML written so far and the elements still open, innermost last.
class HtmlWriter
{
public:
    std::string& Out() { return m_out; }

    void Open(std::string_view markupName, std::string_view html, std::string_view closer)
    {
        m_out += html;
        m_open.push_back({std::string(markupName), std::string(closer)});
    }

    bool IsOpen(std::string_view markupName) const
    {
        return std::any_of(m_open.begin(), m_open.end(), [&](const Element& e) { return e.name == markupName; });
    }

    // Closes the innermost open element of that name and every element opened inside it; a
    // closing tag with nothing to close does nothing.
    void Close(std::string_view markupName)
    {
        if (!IsOpen(markupName))
            return;
        while (!m_open.empty()) {
            const Element element = m_open.back();
            m_open.pop_back();
            m_out += element.closer;
            if (element.name == markupName)
                return;
        }
    }

    std::string Finish()
    {
        while (!m_open.empty()) {
            m_out += m_open.back().closer;
            m_open.pop_back();
        }
        return std::move(m_out);
    }

private:
    struct Element
    {
        std::string name;
        std::string closer;
    };
    std::string m_out;
    std::vector<Element> m_open;
};

// Writes the tag (the text between "<" and ">") when it is one of the allowed ones; false
// otherwise, and the tag is then shown as text.
bool WriteTag(std::string_view tag, HtmlWriter& writer)
{
    const bool closing = tag.starts_with('/');
    if (closing)
        tag.remove_prefix(1);
    size_t nameLength = 0;
    while (nameLength < tag.size() && std::isalpha(static_cast<unsigned char>(tag[nameLength])))
        ++nameLength;
    std::string name(tag.substr(0, nameLength));
    std::transform(name.begin(), name.end(), name.begin(), Lower);
    const std::string_view rest = tag.substr(nameLength);

    const std::string_view attributes = TrimBlanks(rest);
    const bool style = name == "b" || name == "i" || name == "u";
    if (closing) {
        // A closing tag with nothing open to close does nothing.
        if (!attributes.empty() || !(style || name == "font" || name == "a"))
            return false;
        writer.Close(name);
        return true;
    }
    if (style) {
        if (!attributes.empty())
            return false;
        writer.Open(name, "<" + name + ">", "</" + name + ">");
        return true;
    }
    if (name == "br") {
        if (!(attributes.empty() || attributes == "/"))
            return false;
        writer.Out() += "<br>";
        return true;
    }
    // Attributes must be set off by a blank, so "<fontx>" or "<a.b>" are no tags of ours.
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t')
        return false;
    if (name == "font") {
        const std::string css = FontStyle(tag);
        writer.Open(name, css.empty() ? "<span>" : "<span style=\"" + css + "\">", "</span>");
        return true;
    }
    if (name == "a") {
        // The anchor's target is the tag's first quoted value, as the popup reads it.
        const auto target = QuotedValue(tag, "");
        if (!target || !(StartsWithNoCase(*target, "http://") || StartsWithNoCase(*target, "https://")))
            return false;
        writer.Close(name); // anchors do not nest
        writer.Open(name, std::string("<a href=\"").append(HtmlEscape(*target)).append("\">"), "</a>");
        return true;
    }
    return false;
}

} // namespace

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        AppendEscaped(out, c);
    return out;
}

std::string MarkupToHtml(std::string_view markup)
{
    HtmlWriter writer;
    std::string& out = writer.Out();
    out.reserve(markup.size() + 16);
    size_t at = 0;
    while (at < markup.size()) {
        const char c = markup[at];
        if (c == '<') {
            const size_t end = markup.find('>', at + 1);
            if (end != std::string_view::npos && WriteTag(markup.substr(at + 1, end - at - 1), writer)) {
                at = end + 1;
                continue;
            }
        } else if (c == '&') {
            // The longest known name is six letters; no need to look further for its ";".
            const size_t semicolon = markup.substr(at + 1, 8).find(';');
            const size_t end = semicolon == std::string_view::npos ? semicolon : at + 1 + semicolon;
            const std::string_view entity =
                end == std::string_view::npos ? std::string_view() : markup.substr(at + 1, end - at - 1);
            const auto known = std::find_if(KnownEntities.begin(), KnownEntities.end(), [&](std::string_view name) {
                return name.size() == entity.size() && StartsWithNoCase(entity, name);
            });
            if (!entity.empty() && known != KnownEntities.end()) {
                out.append("&").append(*known).append(";");
                at = end + 1;
                continue;
            }
        } else if (c == '\r') {
            // The engine breaks the line at a carriage return and ignores line feeds.
            out += "<br>";
            ++at;
            continue;
        } else if (static_cast<unsigned char>(c) < 32 && c != '\t') {
            ++at;
            continue;
        }
        AppendEscaped(out, c);
        ++at;
    }
    return writer.Finish();
}
