#pragma once
#include "markup/MarkupFont.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QLineF>
#include <QList>
#include <QPen>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QPaintDevice;
class QPainter;

// Fonts, metrics and shaped texts of the Qt canvas, shared by the canvases of the GUI thread.
// Controls make a canvas for every item they paint and repaint the same few texts all the
// time; shaping a text and building metrics are what measuring and drawing cost, so each is
// done once per font and text. The colour is not part of a font here: it is the pen's.
class QtTextCache
{
public:
    // One text in one font.
    struct Text
    {
        QString Display; // as handed to Qt (Symbol bullets mapped)
        int Width = 0;
        // Without mnemonic prefixes or tabs the text is drawn from its glyph runs (placed
        // relative to the baseline at the left edge) and its font's lines; otherwise Qt lays it
        // out with flags.
        bool Plain = false;
        QList<QGlyphRun> Runs; // without underline or strike-out: Draw adds those as Qt does
        // The same runs taken apart once, so that the canvas gathers them without copying a
        // font and two lists out of each run on every draw.
        struct Piece
        {
            QRawFont Font;
            QGlyphRun::GlyphRunFlags Flags;
            QList<quint32> Glyphs;
            QList<QPointF> Positions; // as many as Glyphs
        };
        std::vector<Piece> Pieces;
        qreal Advance = 0;
        // The pixels the runs touch, relative to the same origin; empty when none, unknown when
        // the text reaches too far.
        std::optional<QRect> Ink;
        // The pixels of the underline and strike-out, relative to the same origin, when each line
        // fills a rectangle exactly (so it can be filled as one); unknown otherwise.
        std::optional<QList<QRect>> LineRects;
    };

    struct Font
    {
        Font(const QFont& f, const QPaintDevice* device);
        QFont QtFont;
        QFontMetrics Metrics;
        int Height;
        int Descent;
        bool SymbolFace;
        // Grows whenever Texts is emptied, so that a kept pointer into it can be checked.
        unsigned Generation = 0;
        // Where Qt puts the underline and strike-out lines.
        qreal AscentF;
        qreal DescentF;
        qreal UnderlinePos;
        qreal LineThickness;
        std::unordered_map<std::string, Text> Texts;
    };

    static QtTextCache& Shared();

    // Shared so that a canvas keeps its font while the cache drops fonts to stay bounded.
    std::shared_ptr<Font> FontFor(const MarkupFont& font, int dpi, const QPaintDevice* device);
    // The text as the canvas measures and draws it in font; valid until the next call.
    static const Text& TextFor(Font& font, const std::string& text);

    // Draws a plain text with its baseline's left end at origin, as QPainter::drawText(origin, ...)
    // would, in the painter's pen.
    static void Draw(QPainter& painter, const Font& font, const Text& text, const QPoint& origin);
    // The same from a text's runs, its lines and their pen, which a kept paint holds on to.
    static void DrawRuns(QPainter& painter, const QList<QGlyphRun>& runs, const QPoint& origin,
                         const QList<QLineF>& lines, const QPen& linePen);
    // The underline and strike-out of a plain text drawn at origin, where Draw puts them, and the
    // pen they are drawn with.
    static QList<QLineF> Lines(const Font& font, const Text& text, const QPoint& origin);
    static QPen LinePen(const Font& font, const QColor& color);

    // How the canvas lays out texts that are not plain: one line, mnemonic prefixes, tabs.
    static constexpr int TextFlags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs;

private:
    struct FontKey
    {
        std::string Face;
        int Size;
        bool Bold;
        bool Italic;
        bool Underline;
        bool StrikeOut;
        int Dpi;
        bool operator==(const FontKey&) const = default;
    };
    struct FontKeyHash
    {
        size_t operator()(const FontKey& k) const;
    };

    std::unordered_map<FontKey, std::shared_ptr<Font>, FontKeyHash> m_fonts;
};
