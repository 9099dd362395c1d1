/*
 * Records each drawing call as an Op in m_ops instead of painting. Text is measured in fixed
 * character cells after the '&' mnemonic marks are removed. Texts and DrawnText filter the record
 * so tests can compare what was drawn and where.
 */
#include "markup/TestCanvas.h"

TestCanvas::TestCanvas(MarkupFont font) : m_font(std::move(font)) {}

std::string TestCanvas::Visible(const std::string& text, int* mnemonic)
{
    std::string out;
    if (mnemonic)
        *mnemonic = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // A lone '&' at the end is dropped and "&&" gives one literal '&'. Any other '&' marks the
        // next character, and the last mark wins. Example: "a&&b&c" shows "a&bc" with mnemonic 3.
        if (i + 1 >= text.size())
            break;
        ++i;
        if (text[i] != '&' && mnemonic)
            *mnemonic = static_cast<int>(out.size());
        out += text[i];
    }
    return out;
}

int TestCanvas::VisibleWidth(const std::string& visible) const
{
    const int cw = CharWidth(m_font);
    int cells = 0;
    for (char c : visible)
        cells = c == '\t' ? (cells / 8 + 1) * 8 : cells + 1;
    return cells * cw;
}

MarkupSize TestCanvas::TextExtent(const std::string& text)
{
    return {VisibleWidth(Visible(text, nullptr)), LineHeight(m_font)};
}

void TestCanvas::DrawText(const MarkupRect& rect, const std::string& text, bool ellipsis)
{
    // An empty or inverted rectangle records nothing.
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    Op op;
    op.Type = Op::Kind::Text;
    op.Rect = rect;
    op.Text = Visible(text, &op.Mnemonic);
    if (ellipsis && VisibleWidth(op.Text) > rect.Width()) {
        // Characters are removed from the end until the text plus "..." fits; if none fit, only
        // "..." remains.
        while (!op.Text.empty() && VisibleWidth(op.Text + "...") > rect.Width())
            op.Text.pop_back();
        op.Text += "...";
    }
    op.Font = m_font;
    op.Color = m_fill;
    m_ops.push_back(op);
}

void TestCanvas::FillRect(const MarkupRect& rect, const MarkupColor& color)
{
    Op op;
    op.Type = Op::Kind::Fill;
    op.Rect = rect;
    op.Color = color;
    m_ops.push_back(op);
}

void TestCanvas::DrawLine(int x1, int y1, int x2, int y2)
{
    Op op;
    op.Type = Op::Kind::Line;
    op.Rect = {x1, y1, x2, y2};
    op.Color = m_pen;
    m_ops.push_back(op);
}

void TestCanvas::DrawFocusRect(const MarkupRect& rect)
{
    Op op;
    op.Type = Op::Kind::FocusRect;
    op.Rect = rect;
    m_ops.push_back(op);
}

void TestCanvas::DrawPicture(const MarkupPicture& picture, const MarkupRect& dest, const MarkupRect&)
{
    Op op;
    op.Type = Op::Kind::Picture;
    op.Rect = dest;
    const auto* named = dynamic_cast<const TestPicture*>(&picture);
    op.Text = named ? named->Name() : "?";
    m_ops.push_back(op);
}

void TestCanvas::TilePicture(const MarkupPicture& picture, const MarkupRect& area)
{
    DrawPicture(picture, area, area);
    // DrawPicture has just appended, so back() is that picture's operation.
    m_ops.back().Text = "tiled:" + m_ops.back().Text;
}

const MarkupPicture* TestCanvas::ShellIcon(const std::string& path, bool large)
{
    const int size = large ? 32 : 16;
    // A deque keeps earlier icons in place when new ones are added, so returned pointers stay
    // valid while the canvas lives. Each call adds a new icon, even for a path already seen.
    return &m_icons.emplace_back((large ? "lsys:" : "ssys:") + path, size, size);
}

MarkupColor TestCanvas::SystemColor(int index) const
{
    // Indexes 1 to 24 resolve to grey levels; any other index gives black.
    return index >= 1 && index <= 24 ? MarkupColor::FromRgb(index, index, index) : MarkupColor::FromRgb(0, 0, 0);
}

std::vector<TestCanvas::Op> TestCanvas::Texts() const
{
    std::vector<Op> out;
    for (const Op& op : m_ops) {
        if (op.Type == Op::Kind::Text)
            out.push_back(op);
    }
    return out;
}

std::string TestCanvas::DrawnText() const
{
    std::string out;
    for (const Op& op : Texts())
        out += (out.empty() ? "" : "|") + op.Text;
    return out;
}
