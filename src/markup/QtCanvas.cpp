/*
 * Draws markup through a QPainter and measures text for it, with fonts and prepared texts taken
 * from the shared QtTextCache. Plain text runs that need neither clip nor fill are held in
 * batches, one per raw font, flags and colour, and Flush draws each batch as a single glyph run.
 * Every other draw first flushes what is held, or just the batches its pixels overlap, so the
 * pixels match drawing in call order. Each painter call goes through Paint, which also keeps the
 * call while Record is active so that Replay can repeat it. The destructor flushes, so held text
 * is still drawn.
 */
#include "markup/QtCanvas.h"

#include "platform/Codec1252.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

QtCanvas::QtCanvas(QPainter& painter, const QPalette& palette, MarkupFont font)
    : QtCanvas(painter.device(), palette, std::move(font))
{
    m_painter = &painter;
}

// A null device, or one with no positive logical DPI, falls back to 96. For example, a device
// reporting 0 gives m_dpi 96, and that value then keys the cached font looked up in SetFont.
QtCanvas::QtCanvas(const QPaintDevice* device, const QPalette& palette, MarkupFont font)
    : m_device(device), m_dpi(device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96), m_palette(palette)
{
    SetFont(font);
}

QtCanvas::~QtCanvas()
{
    // Held batches reach the painter only through Flush, so without this call text held since the
    // last flush would never be drawn.
    Flush();
}

MarkupFont QtCanvas::FromQFont(const QFont& font, const QColor& color)
{
    MarkupFont f;
    f.Face = font.family().toStdString();
    // A font sized in pixels reports a point size of -1, so it falls back to 9 points here.
    f.Size = font.pointSize() > 0 ? font.pointSize() : 9;
    f.Bold = font.bold();
    f.Italic = font.italic();
    f.Underline = font.underline();
    f.StrikeOut = font.strikeOut();
    f.Color = MarkupColor::FromRgb(color.red(), color.green(), color.blue());
    return f;
}

namespace {
// A change of colour alone keeps the font.
bool SameFont(const MarkupFont& a, const MarkupFont& b)
{
    // Orientation is left out too, because DrawText reads it from m_font and not from the cached
    // font.
    return a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline &&
           a.StrikeOut == b.StrikeOut && a.Face == b.Face;
}
} // namespace

void QtCanvas::SetFont(const MarkupFont& font)
{
    // During construction m_current is still null, so the first call always goes on to the look-up
    // below.
    const bool same = m_current && SameFont(font, m_font);
    // m_font is updated before the early return so that a change of colour alone still takes
    // effect.
    m_font = font;
    if (same)
        return;
    // Markup switches between a few fonts all the time; those are found here without hashing.
    for (auto& [recent, entry] : m_recentFonts) {
        if (entry && SameFont(font, recent)) {
            m_current = entry;
            return;
        }
    }
    // On a miss the shared cache is asked, keyed also by DPI. move_backward shifts slots 0 to 6
    // into 1 to 7, dropping the oldest, and the new font takes slot 0.
    m_current = QtTextCache::Shared().FontFor(font, m_dpi, m_device);
    std::move_backward(m_recentFonts.begin(), m_recentFonts.end() - 1, m_recentFonts.end());
    m_recentFonts.front() = {font, m_current};
}

const QtTextCache::Text& QtCanvas::Prepared(const std::string& text)
{
    // The font pointer alone is not enough to reuse the last text. When a font's text map passes
    // its limit it is cleared and Generation rises, and the old entry is gone.
    if (m_last && m_lastFont == m_current.get() && m_lastGeneration == m_current->Generation && m_lastText == text)
        return *m_last;
    m_last = &QtTextCache::TextFor(*m_current, text);
    m_lastFont = m_current.get();
    m_lastGeneration = m_current->Generation;
    m_lastText = text;
    return *m_last;
}

MarkupSize QtCanvas::TextExtent(const std::string& text)
{
    // The width comes from the prepared text and the height from the font alone, so an empty
    // string still measures one full line high.
    return {Prepared(text).Width, m_current->Height};
}

void QtCanvas::DrawText(const MarkupRect& rect, const std::string& text, bool ellipsis)
{
    // A canvas made for measuring has no painter, so it draws nothing.
    if (!m_painter)
        return;
    // Empty or inverted rectangles return before any text is prepared.
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const QtTextCache::Text& t = Prepared(text);
    const QRect r(rect.Left, rect.Top, rect.Width(), rect.Height());
    // Some text is laid out by Qt instead: text that is not plain glyph runs (a real mnemonic '&',
    // a tab, or decorated text of several runs), text that must be elided, and rotated text. Held
    // runs are flushed first because that draw's ink is not known.
    if (!t.Plain || (ellipsis && t.Width > rect.Width()) || m_font.Orientation != 0) {
        Flush();
        DrawLaidOut(r, t, t.Width, ellipsis);
        return;
    }
    // The kept glyph runs are replayed; the clip is set only when they could reach outside r.
    // Without clip or fill they are held to be drawn with other runs.
    const QPoint origin(rect.Left, rect.Bottom - m_current->Descent);
    const QTransform& transform = m_painter->transform();
    // Ink and line rectangles were measured at whole-pixel offsets. They apply only under a pure
    // integer translation, so any scale, rotation or fractional offset forces a clip.
    const bool pixelExact = transform.type() <= QTransform::TxTranslate && transform.dx() == int(transform.dx()) &&
                            transform.dy() == int(transform.dy());
    // A clip is also needed when the ink is unknown (the text reached past the scratch image) or
    // when the placed ink pokes outside r. Empty ink needs no clip.
    const bool clip = !pixelExact || !t.Ink || (!t.Ink->isEmpty() && !r.contains(t.Ink->translated(origin)));
    // Lines are held as the rectangles they fill, which they are only without antialiasing.
    const bool decorated = m_current->QtFont.underline() || m_current->QtFont.strikeOut();
    // Undecorated text has no lines to hold. Decorated text is held only when its lines were found
    // to be exact solid rectangles and the painter does not antialias.
    const bool holdLines = !decorated || (t.LineRects && !m_painter->testRenderHint(QPainter::Antialiasing));
    // A fill must be painted under the glyphs straight away, so it also rules out holding.
    if (!clip && m_fill.IsNone() && holdLines) {
        Hold(t, origin, ToQColor(m_font.Color));
        return;
    }
    const QColor color = ToQColor(m_font.Color);
    const int h = m_current->Height;
    // The fill spans the text width and one line height up from the bottom, cut to r. For example,
    // rect.Left 10 with text Width 40 fills x 10 to 49.
    const QRect fill = m_fill.IsNone() ? QRect() : QRect(rect.Left, rect.Bottom - h, t.Width, h).intersected(r);
    // Where the ink is known, held runs elsewhere stay held.
    if (pixelExact && t.Ink && holdLines)
        FlushOverlapping((t.Ink->translated(origin) & r) | fill);
    else
        Flush();
    // Without a clip, t.Ink is known here, because a missing ink forces the clip. The touched area
    // is then the placed ink joined with the fill.
    const QRect touched = clip ? r : t.Ink->translated(origin) | fill;
    // The step captures everything it uses by value, so a recorded step can be replayed after this
    // canvas and its cached text are gone.
    Paint(touched, [r, clip, origin, fill, fillColor = ToQColor(m_fill), color, runs = t.Runs,
                    lines = QtTextCache::Lines(*m_current, t, origin),
                    linePen = QtTextCache::LinePen(*m_current, color)](QPainter& painter) {
        // A painter without a clip of its own gets it switched off again, which costs less than
        // saving and restoring its whole state.
        const bool saved = clip && painter.hasClipping();
        if (saved)
            painter.save();
        if (clip)
            painter.setClipRect(r, Qt::IntersectClip);
        if (!fill.isNull())
            painter.fillRect(fill, fillColor);
        // The caller's pen is put back afterwards, since later steps and any outside painting use
        // the painter as they left it.
        const QPen pen = painter.pen();
        painter.setPen(color);
        QtTextCache::DrawRuns(painter, runs, origin, lines, linePen);
        if (saved) {
            // restore brings back both clip and pen, so the manual resets below are skipped.
            painter.restore();
            return;
        }
        painter.setPen(pen);
        // Turning clipping off is enough because the painter had no clip before this step.
        if (clip)
            painter.setClipping(false);
    });
}

size_t QtCanvas::BatchFor(const QRawFont& font, QGlyphRun::GlyphRunFlags flags, const QColor& color)
{
    for (size_t i = 0; i < m_batchCount; ++i) {
        const Batch& b = m_batches[i];
        // A match keeps the earlier batch's place, and with it that batch's place in draw order.
        if (b.Flags == flags && b.Color == color && b.Font == font)
            return i;
    }
    // Slots past m_batchCount keep the list storage cleared by Flush, so a new batch reuses it. A
    // slot is appended only when every slot is in use.
    if (m_batchCount == m_batches.size())
        m_batches.emplace_back();
    Batch& b = m_batches[m_batchCount];
    b.Font = font;
    b.Flags = flags;
    b.Color = color;
    return m_batchCount++;
}

void QtCanvas::HoldPiece(Batch& batch, const QtTextCache::Text::Piece& piece, const QPoint& origin)
{
    // Piece positions are relative to the text origin, so each is shifted by origin as it is
    // appended. TextFor trimmed glyphs and positions to the same length.
    batch.Glyphs.append(piece.Glyphs);
    const qsizetype at = batch.Positions.size();
    batch.Positions.resize(at + piece.Positions.size());
    QPointF* out = batch.Positions.data() + at;
    for (const QPointF& p : piece.Positions)
        *out++ = p + origin;
}

bool QtCanvas::HeldElsewhere(const QRect& ink, const Batch* except) const
{
    // Spread inks meet every batch, so an overlap with one counts whatever except is.
    for (const QRect& spread : m_spreadInks) {
        if (spread.intersects(ink))
            return true;
    }
    for (size_t i = 0; i < m_batchCount; ++i) {
        const Batch& b = m_batches[i];
        // InkArea is a cheap first reject. Only an overlap with one of the batch's own run
        // rectangles counts, because the union also covers the gaps between runs.
        if (&b == except || !b.InkArea.intersects(ink))
            continue;
        for (const QRect& held : b.Inks) {
            if (held.intersects(ink))
                return true;
        }
    }
    return false;
}

void QtCanvas::FlushOverlapping(const QRect& area)
{
    // An empty area touches no pixel, so nothing needs drawing first.
    if (!area.isEmpty() && HeldElsewhere(area, nullptr))
        Flush();
}

void QtCanvas::Hold(const QtTextCache::Text& text, const QPoint& origin, const QColor& color)
{
    // The ink covers the lines too; a text that touches no pixel draws nothing.
    const QRect ink = text.Ink->translated(origin);
    if (ink.isEmpty())
        return;
    // With a single piece, the whole text joins one batch and may be drawn out of order with other
    // batches.
    if (text.Pieces.size() == 1) {
        const QtTextCache::Text::Piece& piece = text.Pieces.front();
        size_t index = BatchFor(piece.Font, piece.Flags, color);
        // A batch's lines are filled after all its glyphs.
        if (HeldElsewhere(ink, &m_batches[index]) || m_batches[index].LineArea.intersects(ink)) {
            // After a flush no batch is held, so the place found before is stale. BatchFor is
            // asked again and begins a fresh batch at place 0.
            Flush();
            index = BatchFor(piece.Font, piece.Flags, color);
        }
        Batch& batch = m_batches[index];
        HoldPiece(batch, piece, origin);
        // LineRects is set here. DrawText holds decorated text only when LineRects is set, and for
        // undecorated text LineRectsOf finds no lines and yields an empty list.
        for (const QRect& line : *text.LineRects) {
            const QRect placed = line.translated(origin);
            // Touching pieces of one line are filled as one, which an opaque colour allows.
            QRect* last = batch.Lines.isEmpty() ? nullptr : &batch.Lines.back();
            // For example, with an opaque colour, line pieces at x 0 to 19 and x 20 to 39 on the
            // same row and height become one rectangle from 0 to 39. An overlap filled twice in a
            // translucent colour would blend twice, so translucent lines are never merged.
            if (last && color.alpha() == 255 && last->top() == placed.top() && last->height() == placed.height() &&
                placed.left() <= last->right() + 1 && placed.right() >= last->left() - 1)
                *last |= placed;
            else
                batch.Lines.append(placed);
            batch.LineArea |= placed;
        }
        // Each run's ink is kept separately, so later checks test real runs rather than the union.
        batch.Inks.push_back(ink);
        batch.InkArea |= ink;
        return;
    }
    // Glyphs from several fonts: drawn in their order, after everything held so far.
    Flush();
    size_t previous = 0;
    for (const QtTextCache::Text::Piece& piece : text.Pieces) {
        size_t index = BatchFor(piece.Font, piece.Flags, color);
        // Pieces must be drawn in order. For example, with pieces in fonts A, B, A, the third
        // piece finds place 0, which is before 1. Everything held is then drawn and batches begin
        // again.
        if (index < previous) {
            Flush();
            index = BatchFor(piece.Font, piece.Flags, color);
        }
        previous = index;
        HoldPiece(m_batches[index], piece, origin);
    }
    // The text's lines go to the last batch, so they are filled after every one of its glyphs.
    Batch& last = m_batches[m_batchCount - 1];
    for (const QRect& line : *text.LineRects) {
        last.Lines.append(line.translated(origin));
        last.LineArea |= last.Lines.back();
    }
    // Kept as spread ink so that any later run overlapping it forces a flush.
    m_spreadInks.push_back(ink);
}

void QtCanvas::Flush()
{
    // Hold is reached only with a painter, so without one nothing is held.
    if (!m_painter)
        return;
    QRect area;
    // When recording, each batch step reports the union of all held ink and lines as its area.
    // Otherwise Paint ignores the area.
    if (m_steps) {
        for (size_t i = 0; i < m_batchCount; ++i)
            area |= m_batches[i].InkArea | m_batches[i].LineArea;
        for (const QRect& spread : m_spreadInks)
            area |= spread;
    }
    for (size_t i = 0; i < m_batchCount; ++i) {
        Batch& b = m_batches[i];
        QGlyphRun run;
        if (!b.Glyphs.isEmpty()) {
            run.setRawFont(b.Font);
            run.setFlags(b.Flags);
            run.setGlyphIndexes(b.Glyphs);
            run.setPositions(b.Positions);
        }
        // A batch begun just before a flush holds nothing and is skipped.
        if (!run.isEmpty() || !b.Lines.isEmpty()) {
            Paint(area, [run = std::move(run), color = b.Color, lines = b.Lines](QPainter& painter) {
                if (!run.isEmpty()) {
                    const QPen pen = painter.pen();
                    painter.setPen(color);
                    // Positions already include each run's origin, so the run is drawn at (0, 0).
                    painter.drawGlyphRun(QPointF(0, 0), run);
                    painter.setPen(pen);
                }
                // Lines are filled after the batch's glyphs, the order that the overlap checks in
                // Hold assume.
                for (const QRect& line : lines)
                    painter.fillRect(line, color);
            });
        }
        // Unless the paint is kept, the run that shared the lists is gone, so clearing them keeps
        // their capacity.
        b.Glyphs.clear();
        b.Positions.clear();
        b.Lines.clear();
        b.LineArea = QRect();
        b.Inks.clear();
        b.InkArea = QRect();
    }
    // m_batches keeps its storage; only the count of held batches returns to zero.
    m_batchCount = 0;
    m_spreadInks.clear();
}

void QtCanvas::DrawLaidOut(const QRect& r, const QtTextCache::Text& text, int width, bool ellipsis)
{
    constexpr int Flags = QtTextCache::TextFlags;
    const QFontMetrics& fm = m_current->Metrics;
    QString s = text.Display;
    // For example, a text 80 wide in an r 50 wide is elided at the right to fit 50. width then
    // becomes the elided text's own width, so the fill matches it.
    if (ellipsis && width > r.width()) {
        s = fm.elidedText(s, Qt::ElideRight, r.width(), Flags);
        width = fm.size(Flags, s).width();
    }
    const int bottom = r.y() + r.height();
    const QRect fill = m_fill.IsNone() ? QRect() : QRect(r.x(), bottom - fm.height(), width, fm.height());
    const QColor fillColor = ToQColor(m_fill);
    const QColor color = ToQColor(m_font.Color);
    Paint(r, [r, s, bottom, fill, fillColor, font = m_current->QtFont, color, descent = fm.descent(),
              orientation = m_font.Orientation](QPainter& painter) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
        if (!fill.isNull())
            painter.fillRect(fill, fillColor);
        painter.setFont(font);
        painter.setPen(color);
        // Unrotated text without '&' or a tab is drawn at the baseline, as on the fast path.
        if (orientation == 0 && !s.contains('&') && !s.contains('\t')) {
            painter.drawText(QPoint(r.x(), bottom - descent), s);
        } else if (orientation != 0) {
            // Rotated text turns about the bottom-left corner of r by -orientation degrees in Qt's
            // y-down coordinates.
            painter.translate(r.x(), bottom);
            painter.rotate(-orientation);
            painter.drawText(QPoint(0, -descent), s);
        } else {
            // Mnemonics and tabs need the overload that takes text flags, aligned to the
            // bottom-left of r.
            painter.drawText(r, Qt::AlignLeft | Qt::AlignBottom | Flags, s);
        }
        painter.restore();
    });
}

void QtCanvas::FillRect(const MarkupRect& rect, const MarkupColor& color)
{
    if (!m_painter)
        return;
    // Each direct draw flushes first, so text held earlier is not drawn over it afterwards.
    Flush();
    // A none colour fills nothing, but held text has still been flushed.
    if (!color.IsNone()) {
        const QRect r(rect.Left, rect.Top, rect.Width(), rect.Height());
        Paint(r, [r, c = ToQColor(color)](QPainter& painter) { painter.fillRect(r, c); });
    }
}

void QtCanvas::DrawLine(int x1, int y1, int x2, int y2)
{
    if (!m_painter)
        return;
    Flush();
    // A pixel around the ends, which the pen may touch.
    const QRect ends(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
    // A pen width of 0 is Qt's cosmetic pen, one pixel wide whatever the transform.
    Paint(ends.adjusted(-1, -1, 1, 1), [pen = QPen(ToQColor(m_pen), 0), x1, y1, x2, y2](QPainter& painter) {
        painter.save();
        painter.setPen(pen);
        painter.drawLine(x1, y1, x2, y2);
        painter.restore();
    });
}

void QtCanvas::DrawFocusRect(const MarkupRect& rect)
{
    if (!m_painter)
        return;
    Flush();
    const QRect outline(rect.Left - 1, rect.Top - 1, rect.Width() + 2, rect.Height() + 2);
    Paint(outline, [pen = QPen(ToQColor(MarkupColor::FromSystem(SysWindowText)), 0, Qt::DotLine),
                    r = QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1)](QPainter& painter) {
        painter.save();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        painter.restore();
    });
}

void QtCanvas::DrawPicture(const MarkupPicture& picture, const MarkupRect& dest, const MarkupRect& clip)
{
    if (!m_painter)
        return;
    Flush();
    // Only pictures decoded by Qt can be drawn. Any other picture is skipped, after the flush.
    const auto* qt = dynamic_cast<const QtPicture*>(&picture);
    if (!qt)
        return;
    const QRect c(clip.Left, clip.Top, clip.Width(), clip.Height());
    const QRect d(dest.Left, dest.Top, dest.Width(), dest.Height());
    // The image is scaled to d and shows only within c, so the recorded area is their
    // intersection.
    Paint(c & d, [c, d, image = qt->Image()](QPainter& painter) {
        painter.save();
        painter.setClipRect(c, Qt::IntersectClip);
        painter.drawImage(d, image);
        painter.restore();
    });
}

void QtCanvas::TilePicture(const MarkupPicture& picture, const MarkupRect& area)
{
    const auto* qt = dynamic_cast<const QtPicture*>(&picture);
    if (!m_painter || !qt || area.Width() <= 0 || area.Height() <= 0)
        return;
    Flush();
    // One brush fill, however small the picture is.
    QBrush brush(qt->Image());
    // Anchoring the brush at the area's corner makes the tiling start there rather than at the
    // painter's origin.
    brush.setTransform(QTransform::fromTranslate(area.Left, area.Top));
    const QRect r(area.Left, area.Top, area.Width(), area.Height());
    Paint(r, [r, brush](QPainter& painter) { painter.fillRect(r, brush); });
}

const MarkupPicture* QtCanvas::ShellIcon(const std::string& path, bool large)
{
    // By the name only: a path from markup is never opened to sniff its type. Icon numbers of
    // the Windows shell have no counterpart here and draw nothing.
    const QString name = Cp1252ToQString(path);
    bool isNumber = false;
    name.toInt(&isNumber);
    if (isNumber || name.isEmpty())
        return nullptr;
    // A trailing slash or backslash marks a folder. Otherwise the type comes from the extension
    // alone.
    const QMimeType type = name.endsWith('/') || name.endsWith('\\')
                               ? QMimeDatabase().mimeTypeForName("inode/directory")
                               : QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // When the theme has no icon for the specific type, the type's generic icon is used.
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    const int size = large ? 32 : 16;
    if (icon.isNull())
        return nullptr;
    const QImage image = icon.pixmap(size, size).toImage();
    if (image.isNull())
        return nullptr;
    // A deque keeps its elements in place on emplace_back, so the returned pointers last as long
    // as the canvas. Each call adds a new icon, even for a path seen before.
    return &m_icons.emplace_back(image);
}

int QtCanvas::PixelsPerInch() const
{
    return m_dpi;
}

MarkupColor QtCanvas::SystemColor(int index) const
{
    using R = QPalette::ColorRole;
    QColor c;
    // Each listed index picks a role from the canvas's palette, and 17 uses the disabled group.
    // Any other index, 0 included, gives black.
    switch (index) {
    case 1:
        c = m_palette.color(R::Window);
        break;
    case 2:
        c = m_palette.color(R::Highlight);
        break;
    case 3:
        c = m_palette.color(R::Mid);
        break;
    case 4:
        c = m_palette.color(R::Window);
        break;
    case 5:
        c = m_palette.color(R::Base);
        break;
    case 6:
        c = m_palette.color(R::Shadow);
        break;
    case 7:
        c = m_palette.color(R::WindowText);
        break;
    case 8:
        c = m_palette.color(R::Text);
        break;
    case 9:
        c = m_palette.color(R::HighlightedText);
        break;
    case 10:
    case 11:
        c = m_palette.color(R::Window);
        break;
    case 12:
        c = m_palette.color(R::Mid);
        break;
    case 13:
        c = m_palette.color(R::Highlight);
        break;
    case 14:
        c = m_palette.color(R::HighlightedText);
        break;
    case 15:
        c = m_palette.color(R::Button);
        break;
    case 16:
        c = m_palette.color(R::Dark);
        break;
    case 17:
        c = m_palette.color(QPalette::Disabled, R::Text);
        break;
    case 18:
        c = m_palette.color(R::ButtonText);
        break;
    case 19:
        c = m_palette.color(R::WindowText);
        break;
    case 20:
        c = m_palette.color(R::Light);
        break;
    case 21:
        c = m_palette.color(R::Shadow);
        break;
    case 22:
        c = m_palette.color(R::Midlight);
        break;
    case 23:
        c = m_palette.color(R::ToolTipText);
        break;
    case 24:
        c = m_palette.color(R::ToolTipBase);
        break;
    default:
        c = Qt::black;
        break;
    }
    // Only red, green and blue are passed on, so the palette colour's alpha is dropped.
    return MarkupColor::FromRgb(c.red(), c.green(), c.blue());
}

QColor QtCanvas::ToQColor(const MarkupColor& color) const
{
    // Resolve, from Canvas, gives the concrete colour. A none result becomes transparent, so a
    // fill or pen in it leaves no visible mark.
    const MarkupColor c = Resolve(color);
    return c.IsNone() ? QColor(Qt::transparent) : QColor(c.Red, c.Green, c.Blue);
}
