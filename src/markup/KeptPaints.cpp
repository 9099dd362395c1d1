#include "markup/KeptPaints.h"

#include "markup/DrawMarkup.h"
#include "markup/KeptPixels.h"
#include "markup/QtCanvas.h"

#include <QPainter>
#include <QTransform>
#include <functional>
#include <unordered_map>
#include <vector>

namespace {
// Everything besides the painter's own state that decides what a kept paint draws. The
// options' picture sources take part by address only: a paint that uses one is never kept.
struct Key
{
    std::string Text;
    MarkupRect Rect;
    MarkupOptions Options;
    MarkupFont Font;
    MarkupColor Fill;
    int Dpi;
    qint64 Palette;
    QTransform Transform;
    bool Antialiasing;
    bool operator==(const Key&) const = default;
};

Key KeyOf(const QtCanvas& canvas, const std::string& text, const MarkupRect& rect, const MarkupOptions& options)
{
    return {text,
            rect,
            options,
            canvas.GetFont(),
            canvas.GetFillColor(),
            canvas.PixelsPerInch(),
            canvas.Palette().cacheKey(),
            canvas.Painter()->transform(),
            canvas.Painter()->testRenderHint(QPainter::Antialiasing)};
}

struct KeyHash
{
    size_t operator()(const Key& k) const
    {
        return std::hash<std::string>()(k.Text) ^
               (static_cast<size_t>(k.Rect.Left) * 31 + static_cast<size_t>(k.Rect.Top) * 7919 +
                static_cast<size_t>(k.Rect.Right) * 104729 + static_cast<size_t>(k.Options.HoverLink) * 1299709);
    }
};

struct Kept
{
    std::vector<QtCanvas::PaintStep> Steps;
    QRect Touched;
    MarkupResult Result;
    KeptPixels Pixels;
};

// The GUI thread's kept paints: a new one starts them afresh past this count (a few screens of
// rows) or past half this much in kept pixels (a few dozen popups); pixels that would take more
// than this are not kept.
constexpr size_t MaxKept = 256;
constexpr size_t MaxPixelBytes = size_t{8} << 20;

struct Store
{
    std::unordered_map<Key, Kept, KeyHash> Paints;
    size_t PixelBytes = 0;
};

Store& Shared()
{
    static Store store;
    return store;
}

// Made again from its pixels when the target holds what it held under the paint before, else
// from its painter calls, keeping the pixels they leave for the next time.
void Repeat(QtCanvas& canvas, Kept& paint, Store& store)
{
    QPainter& painter = *canvas.Painter();
    canvas.Flush();
    if (paint.Pixels.Put(painter))
        return;
    const size_t kept = paint.Pixels.Bytes();
    const bool keep = paint.Pixels.Before(painter, paint.Touched);
    canvas.Replay(paint.Steps);
    if (!keep)
        return;
    store.PixelBytes -= kept;
    paint.Pixels.After(painter);
    if (store.PixelBytes + paint.Pixels.Bytes() > MaxPixelBytes)
        paint.Pixels = {}; // larger than what is left: painted every time
    store.PixelBytes += paint.Pixels.Bytes();
}
} // namespace

MarkupResult DrawMarkupKept(QtCanvas& canvas, const std::string& text, const MarkupRect& rect,
                            const MarkupOptions& options)
{
    if (!canvas.Painter() || options.MeasureOnly || options.HitTestOnly)
        return DrawMarkup(canvas, text, rect, options);
    Store& store = Shared();
    auto& kept = store.Paints;
    Key key = KeyOf(canvas, text, rect, options);
    const auto it = kept.find(key);
    if (it != kept.end() && it->second.Result.NamedPicture)
        return DrawMarkup(canvas, text, rect, options); // known not to keep: not recorded again
    if (it != kept.end()) {
        Repeat(canvas, it->second, store);
        return it->second.Result;
    }
    Kept paint;
    canvas.Record(&paint.Steps);
    paint.Result = DrawMarkup(canvas, text, rect, options);
    canvas.Record(nullptr);
    paint.Touched = canvas.Touched();
    if (kept.size() >= MaxKept || store.PixelBytes > MaxPixelBytes / 2) {
        kept.clear();
        store.PixelBytes = 0;
    }
    // A paint that named a picture is remembered only as such.
    if (paint.Result.NamedPicture)
        paint.Steps.clear();
    return kept.emplace(std::move(key), std::move(paint)).first->second.Result;
}
