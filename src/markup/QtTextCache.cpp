#include "markup/QtTextCache.h"

#include "platform/Codec1252.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {
// Markup can name any number of fonts and texts; past these counts a cache starts afresh.
constexpr size_t MaxFonts = 256;
constexpr size_t MaxTextsPerFont = 4096;

// The pixels that drawing the text at the origin touches, found by drawing it once: outlines
// say too little about antialiasing, hinting and the lines. Qt antialiases glyphs in grey on
// transparent targets and may use subpixels on opaque ones, so both are tried. Empty when
// nothing is drawn, none when the text reaches beyond the scratch area.
std::optional<QRect> InkOf(const QtTextCache::Font& font, const QtTextCache::Text& text)
{
    const int pad = std::max(font.Height, 8);
    const QPoint origin(pad, 2 * pad);
    QRect ink;
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        QImage scratch(text.Width + 2 * pad, 3 * pad, format);
        const QRgb background = format == QImage::Format_RGB32 ? qRgb(255, 255, 255) : qRgba(0, 0, 0, 0);
        scratch.fill(background);
        {
            QPainter painter(&scratch);
            painter.setPen(Qt::black);
            QtTextCache::Draw(painter, font, text, origin);
        }
        for (int y = 0; y < scratch.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
            for (int x = 0; x < scratch.width(); ++x) {
                if (line[x] != background)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        if (ink.isNull())
            continue;
        if (ink.left() == 0 || ink.top() == 0 || ink.right() == scratch.width() - 1 ||
            ink.bottom() == scratch.height() - 1)
            return std::nullopt;
    }
    return ink.translated(-origin);
}

// Each line drawn alone on a scratch image: its pixels, if they are exactly a solid rectangle.
std::optional<QList<QRect>> LineRectsOf(const QtTextCache::Font& font, const QtTextCache::Text& text)
{
    const int pad = std::max(font.Height, 8);
    const QPoint origin(pad, 2 * pad);
    QList<QRect> rects;
    for (const QLineF& line : QtTextCache::Lines(font, text, origin)) {
        QImage scratch(text.Width + 2 * pad, 3 * pad, QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
        {
            QPainter painter(&scratch);
            painter.setPen(QtTextCache::LinePen(font, Qt::black));
            painter.drawLine(line);
        }
        QRect box;
        int count = 0;
        for (int y = 0; y < scratch.height(); ++y) {
            const auto* pixels = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
            for (int x = 0; x < scratch.width(); ++x) {
                if (pixels[x] == qRgba(0, 0, 0, 0))
                    continue;
                if (pixels[x] != qRgba(0, 0, 0, 255))
                    return std::nullopt;
                box |= QRect(x, y, 1, 1);
                ++count;
            }
        }
        if (count != box.width() * box.height() || box.left() == 0 || box.top() == 0 ||
            box.right() == scratch.width() - 1 || box.bottom() == scratch.height() - 1)
            return std::nullopt;
        if (!box.isEmpty())
            rects.append(box.translated(-origin));
    }
    return rects;
}
} // namespace

QtTextCache::Font::Font(const QFont& f, const QPaintDevice* device)
    : QtFont(device ? QFont(f, device) : f), Metrics(QtFont, const_cast<QPaintDevice*>(device)),
      Height(Metrics.height()), Descent(Metrics.descent()), SymbolFace(f.family() == QLatin1String("Symbol"))
{
    const QFontMetricsF metrics(QtFont, const_cast<QPaintDevice*>(device));
    AscentF = metrics.ascent();
    DescentF = metrics.descent();
    UnderlinePos = metrics.underlinePos();
    LineThickness = metrics.lineWidth();
}

size_t QtTextCache::FontKeyHash::operator()(const FontKey& k) const
{
    const size_t flags = (k.Bold ? 1u : 0u) | (k.Italic ? 2u : 0u) | (k.Underline ? 4u : 0u) | (k.StrikeOut ? 8u : 0u);
    return std::hash<std::string>()(k.Face) ^
           (static_cast<size_t>(k.Size) * 31 + flags * 7919 + static_cast<size_t>(k.Dpi) * 104729);
}

QtTextCache& QtTextCache::Shared()
{
    static QtTextCache cache;
    return cache;
}

std::shared_ptr<QtTextCache::Font> QtTextCache::FontFor(const MarkupFont& font, int dpi, const QPaintDevice* device)
{
    FontKey key{font.Face, font.Size, font.Bold, font.Italic, font.Underline, font.StrikeOut, dpi};
    auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return it->second;
    if (m_fonts.size() >= MaxFonts)
        m_fonts.clear();
    QFont qfont(QString::fromStdString(font.Face));
    qfont.setPointSize(std::max(1, font.Size));
    qfont.setBold(font.Bold);
    qfont.setItalic(font.Italic);
    qfont.setUnderline(font.Underline);
    qfont.setStrikeOut(font.StrikeOut);
    auto entry = std::make_shared<Font>(qfont, device);
    m_fonts.emplace(std::move(key), entry);
    return entry;
}

const QtTextCache::Text& QtTextCache::TextFor(Font& font, const std::string& text)
{
    if (auto it = font.Texts.find(text); it != font.Texts.end())
        return it->second;
    if (font.Texts.size() >= MaxTextsPerFont) {
        font.Texts.clear();
        ++font.Generation;
    }

    Text t;
    t.Display = Cp1252ToQString(text);
    // The classic "Symbol" font's bullet sits at 0xB7; fonts here put a middle dot there.
    if (font.SymbolFace)
        t.Display.replace(QChar(0xB7), QChar(0x2022));
    // "&&" shows one "&" and underlines nothing, so a text with only such pairs is drawn as plain;
    // but Qt lays such text out in a box, which can put its underline a pixel lower.
    const bool decorated = font.QtFont.underline() || font.QtFont.strikeOut();
    QString shown;
    bool pairsOnly = true;
    for (qsizetype i = 0; i < t.Display.size() && pairsOnly; ++i) {
        shown += t.Display[i];
        if (t.Display[i] == '&')
            pairsOnly = ++i < t.Display.size() && t.Display[i] == '&';
    }
    if (pairsOnly && !t.Display.contains('\t') && !(decorated && shown.size() != t.Display.size())) {
        t.Width = shown.size() == t.Display.size() ? font.Metrics.horizontalAdvance(t.Display)
                                                   : font.Metrics.size(TextFlags, t.Display).width();
        QTextLayout layout(shown, font.QtFont);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        // Positions from the baseline, where QPainter::drawText(QPoint, ...) puts the text.
        const qreal ascent = line.isValid() ? line.ascent() : 0;
        t.Advance = line.isValid() ? line.horizontalAdvance() : 0; // trailing blanks included
        t.Runs = layout.glyphRuns();
        for (QGlyphRun& run : t.Runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions)
                p.ry() -= ascent;
            run.setPositions(positions);
            run.setUnderline(false);
            run.setStrikeOut(false);
            QList<quint32> glyphs = run.glyphIndexes();
            const qsizetype n = std::min(glyphs.size(), positions.size());
            glyphs.resize(n);
            positions.resize(n);
            t.Pieces.push_back({run.rawFont(), run.flags(), std::move(glyphs), std::move(positions)});
        }
        // Qt draws the lines per script item; one run is one item, several may not be.
        t.Plain = !decorated || t.Runs.size() <= 1;
        if (t.Plain) {
            t.Ink = InkOf(font, t);
            t.LineRects = LineRectsOf(font, t);
        }
    } else {
        t.Width = font.Metrics.size(TextFlags, t.Display).width();
    }
    return font.Texts.emplace(text, std::move(t)).first->second;
}

void QtTextCache::Draw(QPainter& painter, const Font& font, const Text& text, const QPoint& origin)
{
    DrawRuns(painter, text.Runs, origin, Lines(font, text, origin), LinePen(font, painter.pen().color()));
}

void QtTextCache::DrawRuns(QPainter& painter, const QList<QGlyphRun>& runs, const QPoint& origin,
                           const QList<QLineF>& lines, const QPen& linePen)
{
    for (const QGlyphRun& run : runs)
        painter.drawGlyphRun(origin, run);
    if (lines.isEmpty())
        return;
    const QPen oldPen = painter.pen();
    const QBrush oldBrush = painter.brush();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(linePen);
    painter.drawLines(lines);
    painter.setPen(oldPen);
    painter.setBrush(oldBrush);
}

QList<QLineF> QtTextCache::Lines(const Font& font, const Text& text, const QPoint& origin)
{
    // The lines as QPainter::drawText draws them for a text item.
    QList<QLineF> lines;
    const QLineF line(std::floor(origin.x()), origin.y(), std::floor(origin.x() + text.Advance), origin.y());
    if (font.QtFont.underline()) {
        // Below the text, but within the descent.
        qreal offset = std::ceil(font.UnderlinePos) + 0.5;
        if (font.UnderlinePos <= font.DescentF)
            offset = std::min(offset, font.DescentF - 0.5);
        lines.append(line.translated(0, offset));
    }
    if (font.QtFont.strikeOut())
        lines.append(line.translated(0, -font.AscentF / 3));
    return lines;
}

QPen QtTextCache::LinePen(const Font& font, const QColor& color)
{
    QPen pen(color);
    pen.setStyle(Qt::SolidLine);
    pen.setWidthF(font.LineThickness);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}
