// Markup from the service and from other chat users fed to the engine on the test canvas: in
// every mode and with word wrap on and off it must finish without a crash and keep its promises.
// Its HTML form for web pages may only hold the tags we write ourselves.
#include "markup/DrawMarkup.h"
#include "markup/MarkupHtml.h"
#include "markup/StripMarkup.h"
#include "markup/TestCanvas.h"
#include "markup/TestImageList.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
// Every "<" of the HTML form opens one of the tags the converter writes, links go to web
// addresses, and attribute values are quoted and hold no quote, so nothing can start inside them.
bool OnlyOwnTags(std::string_view html)
{
    static constexpr std::string_view Plain[] = {"<b>",  "</b>", "<i>",    "</i>",    "<u>",
                                                 "</u>", "<br>", "<span>", "</span>", "</a>"};
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        const std::string_view rest = html.substr(at);
        bool plain = false;
        for (std::string_view tag : Plain)
            plain = plain || rest.starts_with(tag);
        if (plain)
            continue;
        std::string_view value;
        if (rest.starts_with("<span style=\""))
            value = rest.substr(13);
        else if (rest.starts_with("<a href=\""))
            value = rest.substr(9);
        else
            return false;
        const size_t close = value.find('"');
        if (close == std::string_view::npos || value.substr(close + 1, 1) != ">")
            return false;
        std::string scheme(value.substr(0, 8));
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (rest.starts_with("<a") && !scheme.starts_with("http://") && !scheme.starts_with("https://"))
            return false;
    }
    return true;
}
} // namespace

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
    if (!OnlyOwnTags(MarkupToHtml(text)))
        std::abort();
    return 0;
}
