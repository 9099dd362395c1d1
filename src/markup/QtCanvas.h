#pragma once
#include "markup/Canvas.h"
#include "markup/QtPicture.h"
#include "markup/QtTextCache.h"

#include <QGlyphRun>
#include <QPalette>
#include <QRawFont>
#include <QRect>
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
    QPainter* Painter() { return m_painter; }
    const QPalette& Palette() const { return m_palette; }

    // One painter call as the canvas made it, with everything it needs held by value.
    using PaintStep = std::function<void(QPainter&)>;
    // While steps is set, every painter call the canvas makes is also appended to it, so that
    // the paint can be made again without the canvas (see KeptPaints.h).
    void Record(std::vector<PaintStep>* steps)
    {
        Flush();
        m_steps = steps;
        if (steps)
            m_touched = QRect();
    }
    // What the calls recorded since Record began could have touched, in the painter's coordinates.
    const QRect& Touched() const { return m_touched; }
    void Replay(const std::vector<PaintStep>& steps)
    {
        Flush();
        for (const PaintStep& step : steps)
            step(*m_painter);
    }

private:
    // area holds every pixel the step could touch.
    template <typename Step> void Paint(const QRect& area, Step step)
    {
        step(*m_painter);
        if (m_steps) {
            m_steps->emplace_back(std::move(step));
            m_touched |= area;
        }
    }
    // The engine measures a run and then draws it: the second look-up is spared.
    const QtTextCache::Text& Prepared(const std::string& text);
    // Lays the text out with flags, clipped to r: mnemonics, tabs, ellipsis and rotation.
    void DrawLaidOut(const QRect& r, const QtTextCache::Text& text, int width, bool ellipsis);
    // Glyphs of runs are held and drawn as one glyph run per font and colour: a wrapped paragraph
    // is then a few draws rather than one per word, with the same pixels (see Batch).
    void Hold(const QtTextCache::Text& text, const QPoint& origin, const QColor& color);
    // Draws what is held first when anything held touches area, which is about to be painted.
    void FlushOverlapping(const QRect& area);

    QPainter* m_painter = nullptr;
    std::vector<PaintStep>* m_steps = nullptr;
    QRect m_touched;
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
    // Held glyphs of one font, flags and colour, with the underlines and strike-outs of their
    // runs, which are filled after the glyphs. Batches are drawn in the order they were begun, so
    // runs of different batches are drawn out of order: the pixels stay the same as long as no
    // run touches a pixel that a run of another batch touches, which Hold checks before it holds
    // a run, and anything the canvas draws at once checks against what is held.
    struct Batch
    {
        QRawFont Font;
        QGlyphRun::GlyphRunFlags Flags;
        QColor Color;
        QList<quint32> Glyphs;
        QList<QPointF> Positions;
        QList<QRect> Lines;
        QRect LineArea;
        std::vector<QRect> Inks; // the pixels each of its runs touches
        QRect InkArea;           // all of them
    };
    // The held batch for a font, flags and colour, by its place in m_batches; begun when there
    // is none. Its place is the order it is drawn in.
    size_t BatchFor(const QRawFont& font, QGlyphRun::GlyphRunFlags flags, const QColor& color);
    void HoldPiece(Batch& batch, const QtTextCache::Text::Piece& piece, const QPoint& origin);
    // Whether pixels in ink were touched by a held run of a batch other than except.
    bool HeldElsewhere(const QRect& ink, const Batch* except) const;
    std::vector<Batch> m_batches; // the first m_batchCount are held; the rest keep their storage
    size_t m_batchCount = 0;
    // Runs whose glyphs went to several batches: they meet every batch.
    std::vector<QRect> m_spreadInks;
};
