// Markup from the service and from other chat users fed to the engine on the test canvas: in
// every mode and with word wrap on and off it must finish without a crash and keep its promises.
#include "markup/DrawMarkup.h"
#include "markup/StripMarkup.h"
#include "markup/TestCanvas.h"
#include "markup/TestImageList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the options, the rest is the markup.
    const uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    static const TestImageList images(13, 16, 16);
    TestCanvas canvas;
    const MarkupFont before = canvas.GetFont();
    MarkupOptions o;
    o.Images = &images;
    o.WordWrap = flags & 1;
    o.MeasureOnly = flags & 2;
    o.HitTestOnly = flags & 4;
    o.Selected = flags & 8;
    o.HoverStyle = flags & 16;
    o.HoverLink = 1;
    o.FocusLink = 0;
    o.BlinkVisible = flags & 32;
    o.MouseX = 20;
    o.MouseY = 7;
    const MarkupRect rect{0, 0, (flags & 64) ? 40 : 300, (flags & 128) ? 20 : 400};
    const MarkupResult r = DrawMarkup(canvas, text, rect, o);
    if (r.Height < TestCanvas::LineHeight(before) || r.Width < 0 || r.LinkCount < 0)
        std::abort();
    if (o.MeasureOnly && (r.Hit || !canvas.Ops().empty()))
        std::abort();
    if (!(canvas.GetFont() == before) || !canvas.GetFillColor().IsNone())
        std::abort();
    (void)StripMarkup(text);
    return 0;
}
