#pragma once
#include "markup/MarkupColor.h"
#include "markup/MarkupFont.h"
#include "markup/MarkupPicture.h"
#include "markup/MarkupRect.h"
#include "markup/MarkupSize.h"

#include <string>

// All the markup engine knows of drawing. Texts are Windows-1252 bytes.
class Canvas
{
public:
    virtual ~Canvas() = default;

    virtual MarkupFont GetFont() const = 0;
    virtual void SetFont(const MarkupFont& font) = 0;
    // The fill colour paints rectangles and the background behind drawn text; none draws text
    // transparently.
    virtual MarkupColor GetFillColor() const = 0;
    virtual void SetFillColor(const MarkupColor& color) = 0;
    virtual void SetPenColor(const MarkupColor& color) = 0;

    // Size of a single-line text in the current font, tabs expanded and mnemonic prefixes
    // processed ("&x" counts as "x", "&&" as "&"). The height is the font's line height.
    virtual MarkupSize TextExtent(const std::string& text) = 0;
    // Draws a single line bottom-aligned in rect, clipped to it, with tab expansion and mnemonic
    // prefixes; with ellipsis, a text wider than rect ends in "...". Current font and fill colour.
    virtual void DrawText(const MarkupRect& rect, const std::string& text, bool ellipsis) = 0;
    virtual void FillRect(const MarkupRect& rect, const MarkupColor& color) = 0;
    // One-pixel line in the pen colour, end point excluded.
    virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;
    virtual void DrawFocusRect(const MarkupRect& rect) = 0;
    // Stretches the picture into dest; nothing outside clip is touched.
    virtual void DrawPicture(const MarkupPicture& picture, const MarkupRect& dest, const MarkupRect& clip) = 0;
    // Repeats the picture at its natural size from area's top left over area, clipped to it.
    virtual void TilePicture(const MarkupPicture& picture, const MarkupRect& area) = 0;
    // The desktop's icon for a file or folder, small (16) or large (32); null when none.
    virtual const MarkupPicture* ShellIcon(const std::string& path, bool large) = 0;

    // Draws what the canvas may have held back to draw together; the engine calls it when done,
    // before the caller paints anything else.
    virtual void Flush() {}

    virtual int PixelsPerInch() const = 0;
    // RGB of a system colour index; black for an unknown index.
    virtual MarkupColor SystemColor(int index) const = 0;

    // Resolves a system colour reference to RGB; other colours pass unchanged.
    MarkupColor Resolve(const MarkupColor& color) const
    {
        return color.Type == MarkupColor::Kind::System ? SystemColor(color.SystemIndex) : color;
    }
};
