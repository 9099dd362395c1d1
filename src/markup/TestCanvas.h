#pragma once
#include "markup/Canvas.h"
#include "markup/TestPicture.h"

#include <deque>
#include <vector>

// A canvas with fixed metrics that records what is drawn where, so layouts can be checked to
// the pixel. Every character is Size - 2 pixels wide (one more in bold), a line is Size + 6
// pixels high; tabs stop every 8 characters.
class TestCanvas : public Canvas
{
public:
    struct Op
    {
        enum class Kind
        {
            Text,
            Fill,
            Line,
            FocusRect,
            Picture
        };
        Kind Type = Kind::Text;
        MarkupRect Rect;   // text: the rectangle given; line: x1, y1, x2, y2
        std::string Text;  // text: what shows (mnemonics processed, ellipsis applied); picture: its name
        int Mnemonic = -1; // text: index in Text of the underlined character
        MarkupFont Font;   // text: the font
        MarkupColor Color; // text: fill behind it; fill: its colour; line: pen
    };

    explicit TestCanvas(MarkupFont font = {});

    static int CharWidth(const MarkupFont& font) { return font.Size - 2 + (font.Bold ? 1 : 0); }
    static int LineHeight(const MarkupFont& font) { return font.Size + 6; }

    MarkupFont GetFont() const override { return m_font; }
    void SetFont(const MarkupFont& font) override { m_font = font; }
    MarkupColor GetFillColor() const override { return m_fill; }
    void SetFillColor(const MarkupColor& color) override { m_fill = color; }
    void SetPenColor(const MarkupColor& color) override { m_pen = color; }
    MarkupSize TextExtent(const std::string& text) override;
    void DrawText(const MarkupRect& rect, const std::string& text, bool ellipsis) override;
    void FillRect(const MarkupRect& rect, const MarkupColor& color) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;
    void DrawFocusRect(const MarkupRect& rect) override;
    void DrawPicture(const MarkupPicture& picture, const MarkupRect& dest, const MarkupRect& clip) override;
    // Recorded as one picture operation over the area.
    void TilePicture(const MarkupPicture& picture, const MarkupRect& area) override;
    const MarkupPicture* ShellIcon(const std::string& path, bool large) override;
    int PixelsPerInch() const override { return m_ppi; }
    // Index i resolves to RGB (i, i, i), so tests see which one was used.
    MarkupColor SystemColor(int index) const override;

    void SetPixelsPerInch(int ppi) { m_ppi = ppi; }
    const std::vector<Op>& Ops() const { return m_ops; }
    std::vector<Op> Texts() const;
    // The texts drawn, joined with "|".
    std::string DrawnText() const;
    void Clear() { m_ops.clear(); }

private:
    // Visible characters after mnemonic processing; mnemonic gets the underlined index.
    static std::string Visible(const std::string& text, int* mnemonic);
    int VisibleWidth(const std::string& visible) const;

    MarkupFont m_font;
    MarkupColor m_fill;
    MarkupColor m_pen;
    int m_ppi = 96;
    std::vector<Op> m_ops;
    std::deque<TestPicture> m_icons;
};
