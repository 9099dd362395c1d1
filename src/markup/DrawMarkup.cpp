/*
 * Lays out and draws a small HTML-like markup on a Canvas, or only measures it or finds the link
 * under the mouse. PrepareText first normalises the text, replacing entities and turning carriage
 * returns into <BR>. Engine::Run then works one line at a time: a Layout pass walks runs and tags
 * to find where the line ends, its height and where its anchors lie, and alignment and indent then
 * fix the line's left edge. Unless only measuring, RenderState is rolled back to the line's start
 * and a Draw or HitTest pass replays the same span. Tags change RenderState, which carries fonts,
 * colours, anchors, lists and flags from line to line.
 */
#include "markup/DrawMarkup.h"

#include "markup/MarkupGradient.h"
#include "markup/MarkupText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

namespace {
// Pixels each list level indents its items; the bullet is drawn in the last such column.
constexpr int ListIndent = 12;
constexpr int GradientSteps = 64;
// The largest width or height an image tag may ask for; it also bounds Scaled.
constexpr int MaxImageSide = 10000;

// std::toupper looked up once per character value: every tag is upper-cased on every pass.
const std::array<char, 256>& UpperTable()
{
    // Built once on first use, as a function-local static, by passing each byte value through
    // std::toupper.
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<size_t>(i)] = static_cast<char>(std::toupper(i));
        return t;
    }();
    return table;
}

char UpperChar(char c)
{
    return UpperTable()[static_cast<unsigned char>(c)];
}

void UpperInto(std::string_view text, std::string& out)
{
    // The table is fetched once: each fetch checks that it was built.
    const std::array<char, 256>& table = UpperTable();
    // The output is resized rather than appended to, so the reused buffer keeps its capacity from
    // tag to tag.
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = table[static_cast<unsigned char>(text[i])];
}

// upperPrefix must already be upper case; only text is converted.
bool StartsWithNoCase(std::string_view text, std::string_view upperPrefix)
{
    if (text.size() < upperPrefix.size())
        return false;
    for (size_t i = 0; i < upperPrefix.size(); ++i) {
        if (UpperChar(text[i]) != upperPrefix[i])
            return false;
    }
    return true;
}

struct Entity
{
    const char* Name;
    const char* Replacement;
};

// The names are upper case because StartsWithNoCase compares against them, which makes matching
// case-insensitive. "&AMP;" becomes "&&", which the canvas's mnemonic processing draws as a single
// "&".
constexpr std::array<Entity, 9> Entities = {{{"&AMP;", "&&"},
                                             {"&QUOT;", "\""},
                                             {"&SECT;", "\xA7"},
                                             {"&PERMIL;", "\x89"},
                                             {"&REG;", "\xAE"},
                                             {"&COPY;", "\xA9"},
                                             {"&PARA;", "\xB6"},
                                             {"&TRADE;", "\x99"},
                                             {"&EURO;", "\x80"}}};

// Replaces the entities until none is left. Entities cannot overlap, so the order of the
// replacements does not matter; doing them as each ";" arrives keeps this linear even for
// nested forms such as "&amp;amp;", whose "&&" result starts a new entity.
std::string ReplaceEntities(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Each step copies up to and including the next ';' and then tests whether the output now ends
    // in an entity name. Example: for "&amp;amp;" the first step gives "&&"; the second appends
    // "amp;" to make "&&amp;", whose tail "&amp;" is replaced, leaving "&&&".
    for (size_t from = 0; from < text.size();) {
        const size_t semicolon = text.find(';', from);
        const size_t end = semicolon == std::string::npos ? text.size() : semicolon + 1;
        out.append(text, from, end - from);
        from = end;
        if (semicolon == std::string::npos)
            break;
        for (const Entity& e : Entities) {
            const size_t n = std::strlen(e.Name);
            // Only the tail is tested, so each ';' costs at most the nine name lengths.
            if (out.size() >= n && StartsWithNoCase(std::string_view(out).substr(out.size() - n), e.Name)) {
                out.erase(out.size() - n);
                out += e.Replacement;
                break;
            }
        }
    }
    return out;
}

} // namespace

std::string PrepareText(const std::string& text)
{
    // Entity replacement is run only when an '&' is present, so plain text is used as it is.
    std::string s = text.find('&') != std::string::npos ? ReplaceEntities(text) : text;
    // Only the first "<#" is changed: its '>' and then its '<' are erased, so "a<#b>c" becomes
    // "a#bc". The '>' goes first because it lies after hash, which keeps hash valid.
    const size_t hash = s.find("<#");
    if (hash != std::string::npos) {
        const size_t gt = s.find('>', hash + 1);
        if (gt != std::string::npos)
            s.erase(gt, 1);
        s.erase(hash, 1);
    }
    // Two searches: find_first_of looks each character up in its set, a call per character.
    if (s.find('\r') == std::string::npos && s.find('\n') == std::string::npos)
        return s;
    std::string out;
    out.reserve(s.size());
    // "\r\n" becomes one <BR>, and a lone '\n' is dropped.
    for (char c : s) {
        if (c == '\r')
            out += "<BR>";
        else if (c != '\n')
            out += c;
    }
    return out;
}

// Entities that only runs know; they are replaced after the run was cut, so "&lt;" never opens
// a tag and "&nbsp;" never breaks a line.
void ReplaceRunEntities(std::string_view run, std::string& out)
{
    out.clear();
    // A run without '&' is copied as it is.
    if (run.find('&') == std::string_view::npos) {
        out.append(run);
        return;
    }
    for (size_t i = 0; i < run.size();) {
        // compare clamps the length at the run's end, so an entity cut short, such as "&nb" at the
        // end, compares unequal and is copied as text.
        if (run.compare(i, 6, "&nbsp;") == 0) {
            out += ' ';
            i += 6;
        } else if (run.compare(i, 4, "&lt;") == 0) {
            out += '<';
            i += 4;
        } else if (run.compare(i, 4, "&gt;") == 0) {
            out += '>';
            i += 4;
        } else {
            out += run[i++];
        }
    }
}

namespace {

// The value of an attribute: the text between the first '"' after the keyword's first
// occurrence in the upper-cased tag and the next '"'. found is false without the keyword.
struct AttrSpan
{
    bool Found = false;
    size_t Start = 0;
    size_t Length = 0;
};

AttrSpan FindQuotedFrom(std::string_view tag, size_t from)
{
    AttrSpan span;
    const size_t open = tag.find('"', from);
    if (open == std::string_view::npos) {
        span.Found = true;
        return span;
    }
    const size_t close = tag.find('"', open + 1);
    span.Found = true;
    span.Start = open + 1;
    span.Length = (close == std::string_view::npos ? tag.size() : close) - span.Start;
    if (close == std::string_view::npos)
        span.Length = 0; // a value without its closing quote reads as empty
    return span;
}

AttrSpan FindAttr(std::string_view upperTag, std::string_view keyword, size_t from = 0)
{
    const size_t at = upperTag.find(keyword, from);
    if (at == std::string_view::npos)
        return {};
    return FindQuotedFrom(upperTag, at + keyword.size());
}

// The span's positions index whichever string it was found in; the upper-cased tag has the same
// length as the original, so a span found in the upper-cased tag can be read from the original, as
// BACKGROUND and SRC are.
std::string_view SpanText(std::string_view tag, const AttrSpan& span)
{
    return span.Found ? tag.substr(span.Start, span.Length) : std::string_view();
}

// Leading decimal digits; ok is false when there are none.
int LeadingNumber(std::string_view value, bool* ok = nullptr)
{
    long n = 0;
    size_t i = 0;
    // The loop stops once n reaches 1000000, so n stays below 10000000 and fits an int. Example:
    // "12px" gives 12 with ok true, and "px" gives 0 with ok false.
    while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])) && n < 1000000)
        n = n * 10 + (value[i++] - '0');
    if (ok)
        *ok = i > 0;
    return static_cast<int>(n);
}

enum class Align
{
    Left,
    Right,
    Center
};

enum class PassMode
{
    Layout,
    Draw,
    HitTest
};

// Everything a tag can change that carries from run to run and line to line.
struct RenderState
{
    MarkupFont Font;
    MarkupColor Fill;
    bool InAnchor = false;
    std::string AnchorTarget;
    int AnchorCount = 0;
    int CurrentAnchor = 0; // number of the anchor last opened
    bool AnchorStyled = false;
    bool AnchorFillSet = false;
    MarkupColor AnchorSavedFill;
    // The line width at which the current anchor opened; the hover rectangle starts there.
    int AnchorStartW = 0;
    int AnchorStartTop = 0;
    // The canvas x at which the current anchor opened; the focus rectangle starts there.
    int FocusStartX = 0;
    int ListLevel = 0;
    Align Alignment = Align::Left;
    int Indent = 0;
    // Set by <P BGCOLOR>; while it holds, each drawn line of the paragraph is filled with
    // ParaColor before its text.
    bool ParaBackground = false;
    MarkupColor ParaColor;
    MarkupColor ParaSavedFill;
    MarkupColor FontSavedFill;
    bool HiActive = false;
    MarkupColor HiSavedText;
    MarkupColor HiSavedFill;
    bool Hidden = false;
    bool Shadow = false;
    bool ErrorMark = false;
    bool Subscript = false;
    bool Superscript = false;
    // Images are numbered in text order, and the numbers match HitCandidate::ImageNumber and
    // m_hoverImage.
    int ImageCount = 0;
};

struct LineState
{
    // X is the canvas x of the next run, and W is the width used from the line's left edge.
    int X = 0;
    int W = 0;
    int Height = 0;
    // Extra room above and below the line for superscript and subscript, a quarter of the run
    // height.
    int Above = 0;
    int Below = 0;
    // How far text is raised off the line's bottom for an image aligned TOP or MIDDLE.
    int Lift = 0;
    // The width of the blank that ends the last run, left out of the line's width when it is
    // aligned.
    int TrailingBlank = 0;
    bool HasText = false;
    // The last byte of the last run; a run that follows a non-blank belongs to the same word and
    // never wraps on its own.
    char LastChar = 0;
    bool LineEnd = false;
    // The line ended because something did not fit, or because one-line text was cut short.
    bool Overflow = false;
    // A second <LI> on the same line ends it, so each item starts a line.
    bool ListItemSeen = false;
};

// Something under an anchor on the line being laid out; whether the mouse is on it is decided
// once the line's left edge (alignment) and height are known.
struct HitCandidate
{
    int Anchor = 0;
    std::string Target;
    // From and To are x offsets from the line's left edge, which is known only after layout.
    int From = 0;
    int To = 0;
    bool Image = false;
    int ImageNumber = 0;
    int ImageHeight = 0;
};

class Engine
{
public:
    Engine(Canvas& canvas, const std::string& text, const MarkupRect& rect, const MarkupOptions& options)
        : m_canvas(canvas), m_text(PrepareText(text)), m_rect(rect), m_opt(options)
    {}

    MarkupResult Run();

private:
    size_t Pass(PassMode mode, size_t pos, size_t end, const MarkupRect& area, LineState& line);
    // Returns false when the tag must stay in the text for the next line.
    bool ApplyTag(PassMode mode, std::string_view tag, const MarkupRect& area, LineState& line, bool lineEmpty);
    bool ApplyImage(PassMode mode, std::string_view tag, const std::string& upper, const MarkupRect& area,
                    LineState& line, bool lineEmpty);
    const MarkupPicture* ResolvePicture(const std::string& source, int* width, int* height);
    void DrawRun(const std::string& run, int width, const MarkupRect& area, const LineState& line);
    void ResolveHits(int lineLeft, int lineTop, int lineBottom);
    void ApplyFont();
    void SetCanvasFont(const MarkupFont& font);
    // The applied font's line height and blank width, measured once per font.
    int FontHeight();
    int BlankWidth();
    // Where the next '<' from pos is. Wrapping cuts a paragraph into words and every word would
    // search the rest of the paragraph again, so the last answer is kept while it holds.
    size_t NextTag(size_t pos)
    {
        // The cached answer holds while pos lies between the last search start and the '<' found,
        // since no '<' lies in between; npos means none is left. The initial npos start forces the
        // first search.
        if (pos < m_tagSearchFrom || pos > m_nextTag) {
            m_nextTag = m_text.find('<', pos);
            m_tagSearchFrom = pos;
        }
        return m_nextTag;
    }
    int Scaled(int pixels) const
    {
        // Converts 96-dpi pixels to the canvas resolution: at 144 pixels per inch, 100 becomes
        // 150. The result is capped at 80000.
        return static_cast<int>(
            std::min<long long>(static_cast<long long>(pixels) * m_canvas.PixelsPerInch() / 96, MaxImageSide * 8));
    }

    Canvas& m_canvas;
    std::string m_text;
    size_t m_end = 0;
    MarkupRect m_rect;
    const MarkupOptions& m_opt;
    MarkupResult m_result;
    RenderState m_state;
    RenderState m_lineStart; // a member, so that its strings keep their storage from line to line
    MarkupFont m_base;
    MarkupFont m_applied;
    // The canvas fill colour on entry; it is restored on exit and also serves as the hidden blink
    // colour.
    MarkupColor m_fillAtCall;
    // The number of the anchor found under the mouse by layout, 0 for none; the second pass
    // records the hover rectangle at its closing tag.
    int m_mouseAnchor = 0;
    int m_hoverImage = 0;
    bool m_lineImageHit = false;
    bool m_lineTextHit = false;
    std::vector<HitCandidate> m_candidates;
    MarkupRect m_lineRect;
    // Buffers of the run and tag at hand, kept to spare an allocation for each.
    std::string m_run;
    std::string m_upper;
    size_t m_tagSearchFrom = std::string::npos;
    size_t m_nextTag = 0;
    // -1 means not yet measured for the applied font; SetCanvasFont resets it.
    MarkupSize m_blank{-1, -1};
};

void Engine::ApplyFont()
{
    // The font reaches the canvas only when it differs from the one applied, which saves calls and
    // blank measurements.
    if (!(m_state.Font == m_applied))
        SetCanvasFont(m_state.Font);
}

void Engine::SetCanvasFont(const MarkupFont& font)
{
    m_canvas.SetFont(font);
    m_applied = font;
    m_blank = {-1, -1};
}

int Engine::FontHeight()
{
    ApplyFont();
    if (m_blank.Height < 0)
        m_blank = m_canvas.TextExtent(" ");
    // FontHeight applies the font first, while BlankWidth measures in whatever font is applied at
    // that moment.
    return m_blank.Height;
}

int Engine::BlankWidth()
{
    if (m_blank.Width < 0)
        m_blank = m_canvas.TextExtent(" ");
    return m_blank.Width;
}

MarkupResult Engine::Run()
{
    const MarkupFont callerFont = m_canvas.GetFont();
    m_fillAtCall = m_canvas.GetFillColor();
    // Text is drawn transparently unless a tag sets a fill; the caller's fill is put back at the
    // end.
    m_canvas.SetFillColor({});
    m_base = callerFont;
    m_state.Font = callerFont;
    m_applied = callerFont;
    m_end = m_text.size();

    // Lines start one pixel right of the rectangle's left edge.
    const int lineWidthLeft = m_rect.Left + 1;
    int lineTop = m_rect.Top;
    size_t pos = 0;
    while (pos < m_end) {
        // Saved so that the second pass replays the line from the same state; the layout pass's
        // tag changes to m_state are undone before drawing.
        m_lineStart = m_state;
        const int fontHeight = FontHeight();
        LineState layout;
        layout.X = lineWidthLeft;
        layout.Height = fontHeight;
        m_candidates.clear();
        const size_t lineBegin = pos;
        pos = Pass(PassMode::Layout, pos, m_end, {lineWidthLeft, lineTop, m_rect.Right, m_rect.Bottom}, layout);
        const size_t lineEnd = pos;

        // The trailing blank is left out so that right and centre alignment ignore it. Example:
        // right alignment with Right 200, left 1 and width 80 gives lineLeft 120, and the indent
        // is then added.
        const int width = layout.W - layout.TrailingBlank;
        const int height = layout.Height + m_opt.LineSpacing;
        int lineLeft = lineWidthLeft;
        // The alignment used is the state after the layout pass, so an ALIGN set anywhere in the
        // line applies to the whole line.
        if (m_state.Alignment == Align::Right && m_rect.Right - width > lineLeft)
            lineLeft = m_rect.Right - width;
        else if (m_state.Alignment == Align::Center && m_rect.Right - lineLeft > width)
            lineLeft += (m_rect.Right - lineLeft - width) / 2;
        lineLeft += m_state.Indent;
        // Line height plus spacing plus the room taken by subscripts and superscripts.
        const int total = height + layout.Below + layout.Above;
        m_lineRect = {lineLeft, lineTop, m_rect.Right, lineTop + total};
        m_result.Width = std::max(m_result.Width, width);
        // Hits are resolved before the second pass, so that pass knows which anchor is under the
        // mouse for hover styling and HoverRect.
        ResolveHits(lineLeft, lineTop, m_lineRect.Bottom);

        if (!m_opt.MeasureOnly) {
            m_state = m_lineStart;
            LineState second = layout;
            second.X = lineLeft;
            second.W = 0;
            // The second pass's height includes the line spacing, so text sits on the bottom of
            // the spaced line.
            second.Height = height;
            second.HasText = false;
            second.LineEnd = second.Overflow = second.ListItemSeen = false;
            Pass(m_opt.HitTestOnly ? PassMode::HitTest : PassMode::Draw, lineBegin, lineEnd, m_lineRect, second);
            // A text hit counts only within one font height above the text's bottom, which is
            // raised by Lift. Example: bottom 40, Lift 0 and font height 16 accept MouseY from 25
            // to 39.
            const int textBottom = m_lineRect.Bottom - layout.Lift;
            if (m_lineImageHit ||
                (m_lineTextHit && m_opt.MouseY > textBottom - fontHeight && m_opt.MouseY < textBottom))
                m_result.Hit = true;
        }

        lineTop += total;
        m_result.Height += total;
        // Drawing stops when another line of at least the font's height would not fit; measuring
        // goes on to the end.
        if (!m_opt.MeasureOnly && lineTop + FontHeight() > m_rect.Bottom)
            break;
    }

    m_state.Font = m_base;
    // Empty text still reports one line's height.
    m_result.Height = std::max(m_result.Height, FontHeight());
    m_result.LinkCount = m_state.AnchorCount;
    m_canvas.SetFont(callerFont);
    m_canvas.SetFillColor(m_fillAtCall);
    // Flush runs after the caller's font and fill are restored, as Canvas asks.
    m_canvas.Flush();
    return m_result;
}

void Engine::ResolveHits(int lineLeft, int lineTop, int lineBottom)
{
    m_lineImageHit = false;
    m_lineTextHit = false;
    // The mouse x is made relative to the line's left edge, which is the frame the candidates were
    // recorded in.
    const int mx = m_opt.MouseX - lineLeft;
    const int my = m_opt.MouseY;
    for (const HitCandidate& c : m_candidates) {
        if (mx < c.From || mx > c.To)
            continue;
        // The mouse must be on this line, not merely at the same x on a line further down.
        if (c.Image ? (my < lineTop || my > lineTop + c.ImageHeight) : (my < lineTop || my >= lineBottom))
            continue;
        // When candidates overlap, the later one wins.
        m_result.Anchor = c.Target;
        m_mouseAnchor = c.Anchor;
        if (c.Image) {
            m_hoverImage = c.ImageNumber;
            m_lineImageHit = true;
        } else {
            m_lineTextHit = true;
        }
    }
}

size_t Engine::Pass(PassMode mode, size_t pos, size_t end, const MarkupRect& area, LineState& line)
{
    const size_t lineBegin = pos;
    const int lineWidth = area.Right - area.Left;
    // The paragraph background is refilled for every drawn line of the paragraph, except on a
    // selected item.
    if (mode == PassMode::Draw && m_state.ParaBackground && !m_opt.Selected)
        m_canvas.FillRect({m_rect.Left - 2, area.Top, m_rect.Right, area.Bottom}, m_state.ParaColor);

    while (pos < end && !line.LineEnd && !line.Overflow) {
        // 1. The run up to the next tag (or, wrapping, up to and including the next blank).
        size_t lt = NextTag(pos);
        if (lt == std::string::npos || lt > end)
            lt = end;
        // With wrapping, a run ends just after the first blank before the tag, so "ab cd<b>" gives
        // the runs "ab " and "cd".
        size_t runEnd = lt;
        if (m_opt.WordWrap) {
            // Only up to the tag: searching further would make long tag-only texts quadratic.
            const void* blank = std::memchr(m_text.data() + pos, ' ', lt - pos);
            if (blank)
                runEnd = static_cast<size_t>(static_cast<const char*>(blank) - m_text.data()) + 1;
        }
        if (runEnd > pos) {
            const std::string_view raw(m_text.data() + pos, runEnd - pos);
            // Run entities are replaced after the run is cut, so "&nbsp;" never offers a break.
            ReplaceRunEntities(raw, m_run);
            const std::string& run = m_run;
            ApplyFont();
            const MarkupSize size = m_canvas.TextExtent(run);
            if (mode == PassMode::Layout) {
                line.Height = std::max(line.Height, size.Height);
                if (m_state.Subscript)
                    line.Below = std::max(line.Below, size.Height / 4);
                if (m_state.Superscript)
                    line.Above = std::max(line.Above, size.Height / 4);
            }
            // Hidden text still raises the line's height above, but it takes no width and is not
            // drawn.
            if (m_state.Hidden) {
                pos = runEnd;
            } else if (mode == PassMode::Layout) {
                // A run fits when there is room for it, when it is wider than the whole line so no
                // line would hold it, when it continues a word, or when it starts the line.
                // Example: width 100, W 70 and a run of 40 after a blank does not fit.
                const bool fits = line.W + size.Width < lineWidth || size.Width >= lineWidth ||
                                  (line.HasText && line.LastChar != ' ') || pos == lineBegin;
                if (!fits && m_opt.WordWrap) {
                    line.Overflow = true;
                    break;
                }
                if (m_state.InAnchor)
                    m_candidates.push_back(
                        {m_state.CurrentAnchor, m_state.AnchorTarget, line.W, line.W + size.Width, false, 0, 0});
                line.W += size.Width;
                line.X += size.Width;
                line.TrailingBlank = raw.back() == ' ' ? BlankWidth() : 0;
                line.HasText = true;
                line.LastChar = raw.back();
                pos = runEnd;
                // Without wrapping, the run is kept and drawn with an ellipsis, and m_end is
                // shortened so that Run stops after this line.
                if (!fits) {
                    // One line only: what does not fit is cut with an ellipsis and the rest dropped.
                    m_end = pos;
                    end = pos;
                    line.Overflow = true;
                    break;
                }
            } else {
                if (mode == PassMode::Draw)
                    DrawRun(run, size.Width, area, line);
                line.W += size.Width;
                line.X += size.Width;
                line.HasText = true;
                line.LastChar = raw.back();
                pos = runEnd;
            }
        }
        if (pos >= end || m_text[pos] != '<')
            continue;

        // 2. The tag that follows.
        if (end - pos <= 2) {
            // At most two characters remain after '<', too few for a tag, and they are dropped.
            pos = end;
            break;
        }
        const size_t gt = m_text.find('>', pos);
        // A tag that is never closed drops the rest of the text; layout also shortens m_end so Run
        // ends after this line.
        if (gt == std::string::npos || gt >= end) {
            if (mode == PassMode::Layout)
                m_end = end;
            pos = end;
            break;
        }
        const std::string_view tag(m_text.data() + pos, gt + 1 - pos);
        // Only "<>" is this short; it is skipped.
        if (tag.size() < 3) {
            pos = gt + 1;
            continue;
        }
        // lineEmpty is true when the tag starts the line, so an image too wide for any line is
        // placed rather than deferred forever.
        if (!ApplyTag(mode, tag, area, line, pos == lineBegin)) {
            // pos is not advanced, so the next line begins with this tag.
            line.Overflow = true;
            break;
        }
        pos = gt + 1;
    }
    return pos;
}

void Engine::DrawRun(const std::string& run, int width, const MarkupRect& area, const LineState& line)
{
    // Normal text sits above the room kept for subscripts; subscript runs use that room,
    // superscript runs rise by Above, and all rise by Lift. Example: bottom 40 and Below 4 put
    // normal text at 36 and subscript at 40.
    int bottom = area.Bottom - line.Below;
    if (m_state.Subscript)
        bottom += line.Below;
    if (m_state.Superscript)
        bottom -= line.Above;
    bottom -= line.Lift;
    const MarkupRect runRect{line.X, area.Top, area.Right, bottom};
    const bool ellipsis = !m_opt.WordWrap;
    if (m_state.Shadow) {
        MarkupFont shadow = m_state.Font;
        shadow.Color = m_opt.ShadowColor;
        // The shadow font goes to the canvas directly; the ApplyFont below sees that m_applied
        // differs and restores the run's font.
        SetCanvasFont(shadow);
        m_canvas.SetFillColor({});
        const int o = m_opt.ShadowOffset;
        m_canvas.DrawText({runRect.Left + o, runRect.Top + o, runRect.Right + o, runRect.Bottom + o}, run, ellipsis);
        ApplyFont(); // otherwise the run was just measured in the applied font
    }
    m_canvas.SetFillColor(m_state.Fill);
    m_canvas.DrawText(runRect, run, ellipsis);
    m_canvas.SetFillColor({});
    // FocusLink counts from 0, while anchor numbers start at 1.
    if (m_state.InAnchor && m_state.CurrentAnchor == m_opt.FocusLink + 1)
        m_result.FocusAnchor = m_state.AnchorTarget;
    if (m_state.ErrorMark) {
        m_canvas.SetPenColor(MarkupColor::FromRgb(255, 0, 0));
        const int stop = std::min(line.X + width, area.Right);
        bool up = true;
        // A zigzag of 2-pixel segments alternating between bottom-1 and bottom-3, up to the run's
        // end or the area's right edge.
        for (int x = line.X; x < stop; x += 2, up = !up)
            m_canvas.DrawLine(x, up ? bottom - 1 : bottom - 3, x + 2, up ? bottom - 3 : bottom - 1);
    }
}

bool Engine::ApplyTag(PassMode mode, std::string_view tag, const MarkupRect& area, LineState& line, bool lineEmpty)
{
    const bool draw = mode == PassMode::Draw;
    const bool selected = m_opt.Selected;
    MarkupFont& font = m_state.Font;
    // tag[0] is always '<'.
    const char first = UpperChar(tag[1]);
    const char second = tag.size() > 2 ? UpperChar(tag[2]) : '\0';

    // A closing tag is told by its first letters alone, so only opening tags are upper-cased.
    if (first == '/') {
        // Only "</>" is this short; it is ignored.
        if (tag.size() < 4)
            return true;
        const char third = UpperChar(tag[3]);
        switch (second) {
        case 'A': {
            // This mirrors the opening tag's rule: with HoverStyle, only the hovered anchor was
            // styled.
            const bool styled = !(m_opt.HoverStyle && m_state.CurrentAnchor != m_opt.HoverLink);
            if (styled && draw) {
                font.Underline = false;
                if (m_state.AnchorFillSet)
                    m_state.Fill = m_state.AnchorSavedFill;
            }
            m_state.AnchorFillSet = false;
            if (!selected)
                font.Color = m_base.Color;
            // The hover rectangle spans from where the anchor opened to the current width, in this
            // line's area.
            if (m_state.InAnchor && mode != PassMode::Layout && m_mouseAnchor == m_state.CurrentAnchor) {
                m_result.HoverRect = {area.Left + m_state.AnchorStartW, m_state.AnchorStartTop, area.Left + line.W,
                                      area.Bottom};
                m_result.MouseLink = m_state.CurrentAnchor;
            }
            if (draw && m_state.InAnchor && m_state.CurrentAnchor == m_opt.FocusLink + 1)
                m_canvas.DrawFocusRect({std::min(m_state.FocusStartX, line.X), area.Top, line.X, area.Bottom});
            m_state.InAnchor = false;
            break;
        }
        case 'B':
            // "</B>" ends bold; any other closing tag starting "</B", such as one ending a blink,
            // restores the base colour.
            if (third == '>')
                font.Bold = false;
            else
                font.Color = m_base.Color;
            break;
        case 'E':
            m_state.ErrorMark = false;
            break;
        case 'F':
            font.Face = m_base.Face;
            font.Size = m_base.Size;
            if (!selected) {
                font.Color = m_base.Color;
                // Only the draw pass changed the fill, so only it restores the fill.
                if (draw)
                    m_state.Fill = m_state.FontSavedFill;
            }
            break;
        case 'H':
            if (draw && m_state.HiActive) {
                font.Color = m_state.HiSavedText;
                m_state.Fill = m_state.HiSavedFill;
            }
            m_state.HiActive = false;
            break;
        case 'I':
            font.Italic = false;
            break;
        case 'L':
            // "</L...>" tags end the line.
            line.LineEnd = true;
            break;
        case 'P':
            line.LineEnd = true;
            if (draw && m_state.ParaBackground)
                m_state.Fill = m_state.ParaSavedFill;
            m_state.ParaBackground = false;
            break;
        case 'R':
            font.Orientation = 0;
            break;
        case 'S':
            // "</SU...>" clears both subscript and superscript, "</SH...>" ends the shadow, and
            // any other "</S...>" ends strike-out.
            if (third == 'U')
                m_state.Subscript = m_state.Superscript = false;
            else if (third == 'H')
                m_state.Shadow = false;
            else
                font.StrikeOut = false;
            break;
        case 'U':
            if (third == '>')
                font.Underline = false;
            else if (third == 'L') {
                // A list closing tag leaves one list level; at level 0 it ends underlining
                // instead.
                if (m_state.ListLevel > 0)
                    --m_state.ListLevel;
                else
                    font.Underline = false;
            }
            break;
        case 'Z':
            m_state.Hidden = false;
            break;
        default:
            break;
        }
        return true;
    }

    // An anchor reads its target as written; long links are not upper-cased for nothing.
    if (first != 'A')
        UpperInto(tag, m_upper);
    const std::string& upper = m_upper;
    switch (first) {
    case 'A': {
        const int number = ++m_state.AnchorCount;
        m_state.CurrentAnchor = number;
        m_state.InAnchor = true;
        // The target is the first quoted text anywhere in the tag, whatever keyword precedes it.
        const AttrSpan target = FindQuotedFrom(tag, 0);
        m_state.AnchorTarget.assign(SpanText(tag, target));
        m_state.AnchorStartW = line.W;
        m_state.AnchorStartTop = area.Top;
        m_state.FocusStartX = line.X;
        // With HoverStyle, only the anchor whose number equals HoverLink is styled in the draw
        // pass.
        const bool styled = !m_opt.HoverStyle || number == m_opt.HoverLink;
        bool hoverText = false;
        if (styled && draw) {
            font.Underline = true;
            if (!m_opt.HoverColor.IsNone()) {
                m_state.AnchorSavedFill = m_state.Fill;
                m_state.Fill = m_opt.HoverColor;
                m_state.AnchorFillSet = true;
            }
            if (!m_opt.HoverFontColor.IsNone()) {
                font.Color = m_opt.HoverFontColor;
                hoverText = true;
            }
        }
        // A hover font colour, when applied, wins over URLColor; a selected item keeps its text
        // colour.
        if (!selected && !hoverText)
            font.Color = m_opt.URLColor;
        break;
    }
    case 'B':
        if (second == '>') {
            font.Bold = true;
        } else if (second == 'L') {
            // In the hidden phase (BlinkVisible false), text takes the canvas fill found on entry,
            // unless there was none or the item is selected.
            if (!m_opt.BlinkVisible && !selected && !m_fillAtCall.IsNone())
                font.Color = m_fillAtCall;
        } else if (second == 'O') {
            if (!draw || selected)
                break;
            // File names keep their case: the folders they name are case-sensitive here.
            const std::string background(SpanText(tag, FindAttr(upper, "BACKGROUND")));
            if (!background.empty()) {
                int w = 0;
                int h = 0;
                if (const MarkupPicture* picture = ResolvePicture(background, &w, &h); picture && w > 0 && h > 0)
                    m_canvas.TilePicture(*picture, m_rect);
            }
            const MarkupColor color = ParseMarkupColor(SpanText(upper, FindAttr(upper, "BGCOLOR")));
            const MarkupColor to = ParseMarkupColor(SpanText(upper, FindAttr(upper, "BGCOLORTO")));
            if (!to.IsNone()) {
                const std::string_view dir = SpanText(upper, FindAttr(upper, "DIR"));
                // The gradient is horizontal when DIR is missing or is "H".
                DrawMarkupGradient(m_canvas, m_rect, color, to, dir.empty() || dir == "H", GradientSteps);
            } else if (!color.IsNone()) {
                // The fill reaches two pixels left of the rectangle, as paragraph backgrounds do.
                m_canvas.FillRect({m_rect.Left - 2, area.Top, m_rect.Right, area.Bottom}, color);
            }
        } else if (second == 'R') {
            line.LineEnd = true;
        }
        break;
    case 'E':
        m_state.ErrorMark = true;
        break;
    case 'F': {
        const std::string_view face = SpanText(upper, FindAttr(upper, "FACE"));
        if (!face.empty())
            font.Face = std::string(face);
        if (!selected) {
            // The leading blank keeps "BGCOLOR" from being read as COLOR.
            const MarkupColor color = ParseMarkupColor(SpanText(upper, FindAttr(upper, " COLOR")));
            if (!color.IsNone())
                font.Color = color;
            if (draw) {
                const MarkupColor fill = ParseMarkupColor(SpanText(upper, FindAttr(upper, "BGCOLOR")));
                if (!fill.IsNone()) {
                    m_state.FontSavedFill = m_state.Fill;
                    m_state.Fill = fill;
                }
            }
        }
        // SIZE 1 to 5 maps to 8 to 16 points, and larger values are taken as points up to 1000;
        // SIZE="3" gives 12 and SIZE="20" gives 20.
        const AttrSpan size = FindAttr(upper, "SIZE");
        if (size.Found) {
            static constexpr std::array<int, 5> HtmlSizes = {8, 10, 12, 14, 16};
            const int n = LeadingNumber(SpanText(upper, size));
            if (n >= 1 && n <= 5)
                font.Size = HtmlSizes[n - 1];
            else if (n > 0)
                font.Size = std::min(n, 1000); // 0 would be no font at all; keep the size then
        }
        break;
    }
    case 'H':
        if (second == 'I') {
            if (draw && !selected) {
                m_state.HiActive = true;
                m_state.HiSavedText = font.Color;
                m_state.HiSavedFill = m_state.Fill;
                // System colours are stored as references; the canvas resolves them when it draws.
                m_state.Fill = MarkupColor::FromSystem(SysHighlight);
                font.Color = MarkupColor::FromSystem(SysHighlightText);
            }
        } else if (second == 'R') {
            line.LineEnd = true;
            if (draw) {
                m_canvas.SetPenColor(MarkupColor::FromRgb(0, 0, 0));
                // The rule is drawn across the whole rectangle at the line's bottom.
                m_canvas.DrawLine(m_rect.Left, area.Bottom, m_rect.Right, area.Bottom);
            }
        }
        break;
    case 'I':
        if (second == '>') {
            font.Italic = true;
        } else if (second == 'N') {
            bool ok = false;
            const int x = LeadingNumber(SpanText(upper, FindAttr(upper, "X")), &ok);
            // Moves only forward: with W 30, X="50" sets W to 50 and X to the area's left plus 50,
            // while X="20" does nothing.
            if (ok && x > line.W) {
                line.W = x;
                line.X = area.Left + x;
            }
        } else if (second == 'M') {
            return ApplyImage(mode, tag, upper, area, line, lineEmpty);
        }
        break;
    case 'L': {
        // The tag is kept for the next line, so each list item begins a line.
        if (line.ListItemSeen)
            return false;
        line.ListItemSeen = true;
        // The indent grows with depth: level 2 gives 24 pixels, with the bullet drawn between 12
        // and 24.
        const int indent = ListIndent * m_state.ListLevel;
        if (draw && !m_state.Hidden && m_state.ListLevel > 0) {
            MarkupFont symbol = font;
            symbol.Face = "Symbol";
            // The symbol font goes to the canvas directly; the next run's ApplyFont restores the
            // text font. Odd and even levels use different bullets.
            SetCanvasFont(symbol);
            const int bulletX = line.X + indent - ListIndent;
            m_canvas.DrawText({bulletX, area.Top, bulletX + ListIndent, area.Bottom - line.Below - line.Lift},
                              m_state.ListLevel % 2 == 1 ? "\xB7" : "o", false);
        }
        line.W += indent;
        line.X += indent;
        break;
    }
    case 'P': {
        const std::string_view align = SpanText(upper, FindAttr(upper, "ALIGN"));
        // The words are tested in the order RIGHT, LEFT, CENTER, and the last match wins.
        if (align.find("RIGHT") != std::string_view::npos)
            m_state.Alignment = Align::Right;
        if (align.find("LEFT") != std::string_view::npos)
            m_state.Alignment = Align::Left;
        if (align.find("CENTER") != std::string_view::npos)
            m_state.Alignment = Align::Center;
        const AttrSpan indent = FindAttr(upper, "INDENT");
        // INDENT is capped at 100000; a value without digits gives 0.
        if (indent.Found)
            m_state.Indent = std::min(LeadingNumber(SpanText(upper, indent)), 100000);
        if (selected)
            break;
        const MarkupColor color = ParseMarkupColor(SpanText(upper, FindAttr(upper, "BGCOLOR")));
        const MarkupColor to = ParseMarkupColor(SpanText(upper, FindAttr(upper, "BGCOLORTO")));
        if (!to.IsNone()) {
            if (draw)
                DrawMarkupGradient(m_canvas, {m_rect.Left - 2, area.Top, m_rect.Right, area.Bottom + 2}, color, to,
                                   true, GradientSteps);
        } else if (!color.IsNone()) {
            // The fill is saved only when the first coloured paragraph opens, so "</P>" restores
            // the fill from before all paragraph colours.
            if (!m_state.ParaBackground)
                m_state.ParaSavedFill = m_state.Fill;
            m_state.ParaBackground = true;
            m_state.ParaColor = color;
            if (draw) {
                m_state.Fill = color;
                m_canvas.FillRect({m_rect.Left - 2, area.Top, m_rect.Right, area.Bottom}, color);
            }
        }
        break;
    }
    case 'R':
        // The angle is read from the first "A" after the tag's first two characters and taken
        // modulo 360: A="450" gives 90.
        font.Orientation = LeadingNumber(SpanText(upper, FindAttr(upper, "A", 2))) % 360;
        break;
    case 'S':
        if (second == '>')
            font.StrikeOut = true;
        else if (second == 'H')
            m_state.Shadow = true;
        else if (upper == "<SUB>")
            m_state.Subscript = true;
        else if (upper == "<SUP>")
            m_state.Superscript = true;
        break;
    case 'U':
        if (second == '>') {
            font.Underline = true;
        } else if (second == 'L') {
            ++m_state.ListLevel;
            // Opening a list ends the current line.
            line.LineEnd = true;
        }
        break;
    case 'Z':
        m_state.Hidden = true;
        break;
    default:
        break; // unknown tags, "<!-" ... "-->" hidden tags among them, are skipped
    }
    return true;
}

const MarkupPicture* Engine::ResolvePicture(const std::string& source, int* width, int* height)
{
    // Set for every picture lookup, whether or not the picture is found.
    m_result.NamedPicture = true;
    const MarkupPicture* picture = nullptr;
    if (StartsWithNoCase(source, "IDX:")) {
        bool ok = false;
        const int index = LeadingNumber(std::string_view(source).substr(4), &ok);
        // LeadingNumber never returns a negative value, so only the upper bound needs checking.
        if (ok && m_opt.Images && index < m_opt.Images->Count()) {
            picture = m_opt.Images->Image(index);
            *width = m_opt.Images->ImageWidth();
            *height = m_opt.Images->ImageHeight();
        }
        return picture;
    }
    // The first letter chooses the icon size: 'L' asks for large, 'S' for small. Sources
    // containing "://" are looked up in Pictures, plain names without ':' in NamedPictures, and
    // any other source containing ':' finds nothing.
    if (StartsWithNoCase(source, "SSYS:") || StartsWithNoCase(source, "LSYS:"))
        picture = m_canvas.ShellIcon(source.substr(5), UpperChar(source[0]) == 'L');
    else if (source.find("://") != std::string::npos)
        picture = m_opt.Pictures ? m_opt.Pictures->Find(source) : nullptr;
    else if (source.find(':') == std::string::npos)
        picture = m_opt.NamedPictures ? m_opt.NamedPictures->Find(source) : nullptr;
    if (picture) {
        *width = picture->Width();
        *height = picture->Height();
    }
    return picture;
}

bool Engine::ApplyImage(PassMode mode, std::string_view tag, const std::string& upper, const MarkupRect& area,
                        LineState& line, bool lineEmpty)
{
    const int number = ++m_state.ImageCount;
    const AttrSpan srcSpan = FindAttr(upper, "SRC");
    // Without SRC, the first quoted text after the tag's first four characters is the source.
    std::string source(SpanText(tag, srcSpan.Found ? srcSpan : FindQuotedFrom(tag, std::min<size_t>(4, tag.size()))));
    // The image under the mouse shows its ALT source instead, when it has one.
    if (number == m_hoverImage) {
        const std::string alt(SpanText(tag, FindAttr(upper, "ALT")));
        if (!alt.empty())
            source = alt;
    }
    int width = 0;
    int height = 0;
    const MarkupPicture* picture = ResolvePicture(source, &width, &height);
    if (!picture)
        return true; // nothing to draw, no room taken
    // List images and shell icons keep the size of their list; only pictures can be stretched.
    const bool stretchable =
        !StartsWithNoCase(source, "IDX:") && !StartsWithNoCase(source, "SSYS:") && !StartsWithNoCase(source, "LSYS:");
    // Bounded so that scaling stays within int whatever a text asks for.
    const int givenWidth = std::min(LeadingNumber(SpanText(upper, FindAttr(upper, "WIDTH"))), MaxImageSide);
    const int givenHeight = std::min(LeadingNumber(SpanText(upper, FindAttr(upper, "HEIGHT"))), MaxImageSide);
    // WIDTH and HEIGHT apply only when both are at least 1; otherwise the picture keeps its own
    // size.
    if (stretchable && givenWidth >= 1 && givenHeight >= 1) {
        width = givenWidth;
        height = givenHeight;
    }
    width = Scaled(width);
    height = Scaled(height);
    const int lineWidth = area.Right - area.Left;

    if (mode == PassMode::Layout) {
        // The image moves to the next line when it would overflow, is narrower than a line and the
        // line already holds something.
        if (line.W + width > lineWidth && width < lineWidth && !lineEmpty) {
            --m_state.ImageCount; // counted again on the next line
            return false;
        }
        if (m_state.InAnchor)
            m_candidates.push_back(
                {m_state.CurrentAnchor, m_state.AnchorTarget, line.W, line.W + width, true, number, height});
        line.Height = std::max(line.Height, height);
        line.TrailingBlank = 0;
        const std::string_view align = SpanText(upper, FindAttr(upper, "ALIGN"));
        const int fontHeight = FontHeight();
        // TOP raises text to the top of the line and MIDDLE raises it halfway: with height 40 and
        // font height 16, Lift is 24 or 12.
        if (align.substr(0, 3) == "TOP")
            line.Lift = line.Height - fontHeight;
        else if (align.substr(0, 6) == "MIDDLE")
            line.Lift = (line.Height - fontHeight) / 2;
    } else if (mode == PassMode::Draw) {
        // Clipped to the whole rectangle, not to the line.
        m_canvas.DrawPicture(*picture, {line.X, area.Top, line.X + width, area.Top + height}, m_rect);
    }
    line.W += width;
    line.X += width;
    return true;
}
} // namespace

MarkupResult DrawMarkup(Canvas& canvas, const std::string& text, const MarkupRect& rect, const MarkupOptions& options)
{
    // The engine keeps a reference to options and lives only for this call.
    Engine engine(canvas, text, rect, options);
    return engine.Run();
}
