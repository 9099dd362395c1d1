#include "markup/KeptPaints.h"

#include "markup/DrawMarkup.h"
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
    MarkupResult Result;
};

// The GUI thread's kept paints. Past this count they start afresh: a few screens of rows.
constexpr size_t MaxKept = 256;

std::unordered_map<Key, Kept, KeyHash>& Shared()
{
    static std::unordered_map<Key, Kept, KeyHash> kept;
    return kept;
}
} // namespace

MarkupResult DrawMarkupKept(QtCanvas& canvas, const std::string& text, const MarkupRect& rect,
                            const MarkupOptions& options)
{
    if (!canvas.Painter() || options.MeasureOnly || options.HitTestOnly)
        return DrawMarkup(canvas, text, rect, options);
    auto& kept = Shared();
    Key key = KeyOf(canvas, text, rect, options);
    const auto it = kept.find(key);
    if (it != kept.end() && it->second.Result.NamedPicture)
        return DrawMarkup(canvas, text, rect, options); // known not to keep: not recorded again
    if (it != kept.end()) {
        canvas.Replay(it->second.Steps);
        return it->second.Result;
    }
    Kept paint;
    canvas.Record(&paint.Steps);
    paint.Result = DrawMarkup(canvas, text, rect, options);
    canvas.Record(nullptr);
    if (kept.size() >= MaxKept)
        kept.clear();
    // A paint that named a picture is remembered only as such.
    if (paint.Result.NamedPicture)
        paint.Steps.clear();
    return kept.emplace(std::move(key), std::move(paint)).first->second.Result;
}
