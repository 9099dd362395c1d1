#pragma once
#include "markup/Canvas.h"
#include "markup/QtPicture.h"

#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <deque>

class QPainter;

// The canvas over a QPainter. System colours come from the palette given.
class QtCanvas : public Canvas
{
public:
    QtCanvas(QPainter& painter, const QPalette& palette, MarkupFont font);
    // Measures for the device without drawing (hit tests outside of a paint).
    QtCanvas(const QPaintDevice* device, const QPalette& palette, MarkupFont font);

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
    int PixelsPerInch() const override;
    MarkupColor SystemColor(int index) const override;

    QColor ToQColor(const MarkupColor& color) const;
    static MarkupFont FromQFont(const QFont& font, const QColor& color);

private:
    const QFontMetrics& Metrics();

    QPainter* m_painter = nullptr;
    const QPaintDevice* m_device = nullptr;
    QPalette m_palette;
    MarkupFont m_font;
    QFont m_qfont;
    MarkupColor m_fill;
    MarkupColor m_pen;
    // Metrics per face, size and style: building them is the costly part of measuring.
    const QFontMetrics* m_current = nullptr;
    std::deque<QtPicture> m_icons;
};
