// DrawMarkup on the texts the client shows most: tree nodes and the alert popup. Measured on
// the test canvas (the engine alone) and on the Qt canvas over an image (what a paint costs).
// The tree as a whole: bench/app/TreeBench.cpp.
#include "SampleMarkup.h"
#include "markup/DrawMarkup.h"
#include "markup/QtCanvas.h"
#include "markup/QtImageList.h"
#include "markup/TestCanvas.h"
#include "markup/TestImageList.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {
enum Mode
{
    Measure,
    Draw,
    HitTest
};

// Sets exactly one of MeasureOnly and HitTestOnly, or neither for Draw. The mouse at (60, 8) lies
// inside both rects used below: 20 px into the tree row at x 40 and halfway down its 16 px height,
// and within the popup's area.
MarkupOptions OptionsFor(Mode mode, bool wrap)
{
    MarkupOptions o;
    o.MeasureOnly = mode == Measure;
    o.HitTestOnly = mode == HitTest;
    o.WordWrap = wrap;
    o.MouseX = 60;
    o.MouseY = 8;
    return o;
}

// Indexes 0 to 3 are the only ones Cases passes. Index 3, the alert popup, is what both benchmarks
// treat as the wrapped popup.
const std::string& TextFor(int which)
{
    static const std::string* texts[] = {&SampleMarkup::SiteNode, &SampleMarkup::CheckBoxLine, &SampleMarkup::LinkLine,
                                         &SampleMarkup::AlertPopup};
    return *texts[which];
}

void EngineOnTestCanvas(benchmark::State& state)
{
    // The text comes from range 0 and the mode from range 1, in the order Cases gives them.
    const int which = static_cast<int>(state.range(0));
    const Mode mode = static_cast<Mode>(state.range(1));
    const bool popup = which == 3;
    TestCanvas canvas;
    TestImageList images(13, 16, 16);
    MarkupOptions o = OptionsFor(mode, popup);
    o.Images = &images;
    const MarkupRect rect = popup ? MarkupRect{6, 2, 200, 215} : MarkupRect{40, 0, 400, 16};
    for (auto _ : state) {
        // Cleared each iteration, so every DrawMarkup starts from the same canvas.
        canvas.Clear();
        benchmark::DoNotOptimize(DrawMarkup(canvas, TextFor(which), rect, o));
    }
}

void EngineOnQtCanvas(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const Mode mode = static_cast<Mode>(state.range(1));
    const bool popup = which == 3;
    QImage target(420, 230, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    QtImageList images(16, 16);
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    // The 13 icons match the 13 images of the test image list.
    for (int i = 0; i < 13; ++i)
        images.Add(icon);
    QtCanvas canvas(painter, QPalette(), MarkupFont{});
    MarkupOptions o = OptionsFor(mode, popup);
    o.Images = &images;
    const MarkupRect rect = popup ? MarkupRect{6, 2, 200, 215} : MarkupRect{40, 0, 400, 16};
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawMarkup(canvas, TextFor(which), rect, o));
}

void Cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"text", "mode"});
    // 4 texts times 3 modes gives 12 runs per benchmark. Mode numbers follow the enum: 0 Measure,
    // 1 Draw, 2 HitTest.
    for (int text = 0; text < 4; ++text)
        for (int mode = 0; mode < 3; ++mode)
            b->Args({text, mode});
}
} // namespace

// Both benchmarks get the same 12 cases, so each text and mode can be set against the other
// canvas.
BENCHMARK(EngineOnTestCanvas)->Apply(Cases);
BENCHMARK(EngineOnQtCanvas)->Apply(Cases);
