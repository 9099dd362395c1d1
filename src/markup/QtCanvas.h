#pragma once
#include "markup/Canvas.h"
#include "markup/QtPicture.h"
#include "markup/QtTextCache.h"

#include <QGlyphRun>
#include <QPalette>
#include <QRawFont>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

// The canvas over a QPainter. System colours come from the palette given.
class QtCanvas : public Canvas
{
public:
    QtCanvas(QPainter& painter, const QPalette& palette, MarkupFont font);
    // Measures for the device without drawing (hit tests outside of a paint).
    QtCanvas(const QPaintDevice* device, const QPalette& palette, MarkupFont font);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    MarkupFont GetFont() const override { return m_font; }
    void SetFont(const MarkupFont& font) override;
    MarkupColor GetFillColor() const override { return m_fill; }
    void SetFillColor(const MarkupColor& color) override { m_fill = color; }
    void SetPenColor(const MarkupColor& color) override { m_pen = color; }
    MarkupSize TextExtent(const std::string& text) override;
    void DrawText(const MarkupRect& rect, const std::string& text, bool ellipsis) override;
    void FillRect(const MarkupRect& rect, const MarkupColor& color) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;
    void DrawFocusRect(const MarkupRect& rect) override;
    void DrawPicture(const MarkupPicture& picture, const MarkupRect& dest, const MarkupRect& clip) override;
    void TilePicture(const MarkupPicture& picture, const MarkupRect& area) override;
    const MarkupPicture* ShellIcon(const std::string& path, bool large) override;
    void Flush() override;
    int PixelsPerInch() const override;
    MarkupColor SystemColor(int index) const override;

    QColor ToQColor(const MarkupColor& color) const;
    static MarkupFont FromQFont(const QFont& font, const QColor& color);

    // What a paint's pixels depend on besides the markup's own inputs.
    const QPainter* Painter() const { return m_painter; }
    const QPalette& Palette() const { return m_palette; }

    // One painter call as the canvas made it, with everything it needs held by value.
    using PaintStep = std::function<void(QPainter&)>;
    // While steps is set, every painter call the canvas makes is also appended to it, so that
    // the paint can be made again without the canvas (see KeptPaints.h).
    void Record(std::vector<PaintStep>* steps)
    {
        Flush();
        m_steps = steps;
    }
    void Replay(const std::vector<PaintStep>& steps)
    {
        Flush();
        for (const PaintStep& step : steps)
            step(*m_painter);
    }

private:
    template <typename Step> void Paint(Step step)
    {
        step(*m_painter);
        if (m_steps)
            m_steps->emplace_back(std::move(step));
    }
    // The engine measures a run and then draws it: the second look-up is spared.
    const QtTextCache::Text& Prepared(const std::string& text);
    // Lays the text out with flags, clipped to r: mnemonics, tabs, ellipsis and rotation.
    void DrawLaidOut(const QRect& r, const QtTextCache::Text& text, int width, bool ellipsis);
    // Glyphs of consecutive runs in one font and colour are held and drawn as one glyph run: a
    // wrapped paragraph is then a few draws rather than one per word, with the same pixels.
    void Hold(const QtTextCache::Text& text, const QPoint& origin, const QColor& color);

    QPainter* m_painter = nullptr;
    std::vector<PaintStep>* m_steps = nullptr;
    const QPaintDevice* m_device = nullptr;
    int m_dpi = 96;
    QPalette m_palette;
    MarkupFont m_font;
    std::shared_ptr<QtTextCache::Font> m_current;
    std::array<std::pair<MarkupFont, std::shared_ptr<QtTextCache::Font>>, 8> m_recentFonts;
    MarkupColor m_fill;
    MarkupColor m_pen;
    const QtTextCache::Text* m_last = nullptr;
    const QtTextCache::Font* m_lastFont = nullptr;
    unsigned m_lastGeneration = 0;
    std::string m_lastText;
    std::deque<QtPicture> m_icons;
    QRawFont m_heldFont;
    QGlyphRun::GlyphRunFlags m_heldFlags;
    QColor m_heldColor;
    QList<quint32> m_heldGlyphs;
    QList<QPointF> m_heldPositions;
    QList<QRect> m_heldLines;
    QRect m_heldLineArea;
};
