/*
 * Turns markup into the text a screen reader speaks. A Reader walks the output of PrepareText one
 * run at a time. Plain runs get their run entities replaced and their mnemonic "&" removed, and
 * are then appended to the current line. Tags break the line, open or close an anchor, start or
 * end a hidden section, or insert an image's words. At the end, lines and link texts have their
 * blanks collapsed, and a link that shows no words is named by its target.
 */
#include "markup/MarkupReading.h"

#include "markup/MarkupText.h"

#include <cctype>

namespace {

char Upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Only the text side is uppercased, so upperWord must already be upper case; running past the end
// of text gives false.
bool StartsWithNoCase(const std::string& text, size_t at, const char* upperWord)
{
    for (size_t i = 0; upperWord[i] != '\0'; ++i) {
        if (at + i >= text.size() || Upper(text[at + i]) != upperWord[i])
            return false;
    }
    return true;
}

// A run as the canvas draws it: "&&" shows one "&", a lone "&" only underlines what follows.
void AppendDrawn(const std::string& run, std::string& out)
{
    // A trailing lone "&" is dropped: "&File" gives "File" and "A&&B" gives "A&B".
    for (size_t i = 0; i < run.size(); ++i) {
        if (run[i] != '&') {
            out += run[i];
        } else if (i + 1 < run.size()) {
            out += run[++i];
        }
    }
}

// Blanks and tabs collapsed to one blank, none at either end.
std::string Collapse(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        // Every byte up to 32 counts as blank, control characters included. A blank is written
        // only before a visible character that follows another, so "  a \t b  " gives "a b".
        if (static_cast<unsigned char>(c) <= 32) {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// The first quoted value from position from, as written.
std::string QuotedFrom(const std::string& tag, size_t from)
{
    const size_t open = tag.find('"', from);
    if (open == std::string::npos)
        return {};
    const size_t close = tag.find('"', open + 1);
    // An opening quote with no closing one gives an empty value.
    return close == std::string::npos ? std::string() : tag.substr(open + 1, close - open - 1);
}

// The image source: the quoted value after SRC, or after the tag name without SRC.
std::string ImageSource(const std::string& tag)
{
    std::string upper = tag;
    for (char& c : upper)
        c = Upper(c);
    // The search runs on the uppercased copy, but the value is cut from tag, so its case is kept;
    // without SRC the search starts at 4, just past "<IMG".
    const size_t src = upper.find("SRC");
    return QuotedFrom(tag, src == std::string::npos ? 4 : src + 3);
}

std::string ImageWords(const std::string& tag, const MarkupImageText& imageText)
{
    const std::string source = ImageSource(tag);
    if (!imageText || !StartsWithNoCase(source, 0, "IDX:"))
        return {};
    int index = 0;
    size_t i = 4;
    bool digits = false;
    // Reading stops once index reaches 100000, so at most six digits are taken and the int cannot
    // overflow; "idx:" with no digit gives no words.
    while (i < source.size() && std::isdigit(static_cast<unsigned char>(source[i])) && index < 100000) {
        index = index * 10 + (source[i++] - '0');
        digits = true;
    }
    return digits ? imageText(index) : std::string();
}

class Reader
{
public:
    explicit Reader(const MarkupImageText& imageText) : m_imageText(imageText) {}

    MarkupReading Read(const std::string& markup)
    {
        const std::string text = PrepareText(markup);
        std::string run;
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t lt = text.find('<', pos);
            const size_t runEnd = lt == std::string::npos ? text.size() : lt;
            // Runs in a hidden section are skipped, but their tags are still applied so that "</Z"
            // can end the section.
            if (runEnd > pos && !m_hidden) {
                ReplaceRunEntities(std::string_view(text).substr(pos, runEnd - pos), run);
                std::string drawn;
                AppendDrawn(run, drawn);
                Add(drawn);
            }
            if (lt == std::string::npos)
                break;
            // Like the engine: a "<" with at most two characters after it, or a tag that never
            // closes, ends the text.
            const size_t gt = text.find('>', lt);
            if (text.size() - lt <= 2 || gt == std::string::npos)
                break;
            Apply(text.substr(lt, gt + 1 - lt));
            pos = gt + 1;
        }
        EndLine();
        // Link texts are collapsed only here, because Add appended their words raw.
        for (MarkupLink& link : m_result.Links) {
            link.Text = Collapse(link.Text);
            if (link.Text.empty())
                link.Text = link.Target;
        }
        // The result is moved out, so a Reader serves one Read call only.
        return std::move(m_result);
    }

private:
    void Add(const std::string& words)
    {
        m_line += words;
        // Words inside an anchor go both to the line and to the newest link; an anchor opened
        // inside another takes the words from then on.
        if (m_inAnchor)
            m_result.Links.back().Text += words;
    }

    void EndLine()
    {
        std::string line = Collapse(m_line);
        if (!line.empty())
            m_result.Lines.push_back(std::move(line));
        m_line.clear();
    }

    void Apply(const std::string& tag)
    {
        // A tag such as "<>" is too short to name anything and is ignored.
        if (tag.size() < 3)
            return;
        const char first = Upper(tag[1]);
        const char second = Upper(tag[2]);
        // Among closing tags, "</A" ends the anchor, "</Z" ends the hidden section, and "</L" or
        // "</P" ends the line; any other, and a bare "</>", does nothing.
        if (first == '/') {
            if (tag.size() < 4)
                return;
            if (second == 'A')
                m_inAnchor = false;
            else if (second == 'Z')
                m_hidden = false;
            else if (second == 'L' || second == 'P')
                EndLine();
            return;
        }
        switch (first) {
        case 'A':
            // The target is the first quoted value anywhere in the tag, whatever attribute holds
            // it; with no quotes the target is empty.
            m_result.Links.push_back({QuotedFrom(tag, 0), {}});
            m_inAnchor = true;
            break;
        case 'B':
        case 'H':
            // Only "<BR" and "<HR" break the line; "<B>" and other tags starting with B or H do
            // nothing.
            if (second == 'R')
                EndLine();
            break;
        case 'L':
            EndLine();
            break;
        case 'U':
            // "<UL" breaks the line, while "<U>" does not.
            if (second == 'L')
                EndLine();
            break;
        case 'Z':
            m_hidden = true;
            break;
        case 'I':
            if (second == 'M' && !m_hidden) {
                const std::string words = ImageWords(tag, m_imageText);
                if (!words.empty())
                    Add(" " + words + " ");
            }
            break;
        default:
            break;
        }
    }

    const MarkupImageText& m_imageText;
    MarkupReading m_result;
    std::string m_line;
    bool m_inAnchor = false;
    bool m_hidden = false;
};

std::string Join(const std::vector<std::string>& lines, char separator)
{
    std::string out;
    for (const std::string& line : lines) {
        if (!out.empty())
            out += separator;
        out += line;
    }
    return out;
}

} // namespace

std::string MarkupReading::OneLine() const
{
    return Join(Lines, ' ');
}

std::string MarkupReading::Text() const
{
    return Join(Lines, '\n');
}

MarkupReading ReadMarkup(const std::string& markup, const MarkupImageText& imageText)
{
    return Reader(imageText).Read(markup);
}
