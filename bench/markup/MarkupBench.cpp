// DrawMarkup on the texts the client shows most: tree nodes and the alert popup. Measured on
// the test canvas (the engine alone) and on the Qt canvas over an image (what a paint costs).
// The tree as a whole: bench/app/TreeBench.cpp.
#include "markup/DrawMarkup.h"
#include "markup/QtCanvas.h"
#include "markup/QtImageList.h"
#include "markup/TestCanvas.h"
#include "markup/TestImageList.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {
const std::string SiteNode =
    "<!-i1042--><font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">Golden Bingo Palace</font> <img src=\"idx:12\">";
const std::string CheckNode = "<!-j1042-->Jackpot Alert";
const std::string LinkLine =
    "<a href=\"l3:1042\">Browse</a> / <a href=\"l1:1042\">Goto</a> / <a href=\"l2:1042\">Register</a>";
const std::string AlertPopup =
    "<BODY background=\"file:///opt/daubmate/mess-attention.gif\"><br><br><br><br>"
    "<P align=\"right\"><a href=\"history\"><font face=\"Arial\" size=\"8\" color=\"clBlack\">[ history ]</font></a>"
    "&nbsp;&nbsp;<a href=\"close\"><font face=\"Arial\" size=\"8\" color=\"clBlack\">[ close ]</font></a>&nbsp;</p>"
    "<P align=\"left\"><a href=\"http://bingo.example/jackpot|http://svc.example/sys/track?id=9\"><font "
    "face=\"Arial\" size=\"9\" color=\"clMaroon\"><b>PROGRESSIVE JACKPOT</b></font></a><br>"
    "<font face=\"Arial\" size=\"8\" color=\"clGray\">13/12/2026 01:15:00</font><br><br>"
    "<font face=\"Arial\" size=\"9\" color=\"clBlack\">The progressive jackpot in the Golden room now stands at "
    "&euro;12,500 &amp; rises with every game played tonight.</font></p>";

enum Mode
{
    Measure,
    Draw,
    HitTest
};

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

const std::string& TextFor(int which)
{
    static const std::string* texts[] = {&SiteNode, &CheckNode, &LinkLine, &AlertPopup};
    return *texts[which];
}

void EngineOnTestCanvas(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const Mode mode = static_cast<Mode>(state.range(1));
    const bool popup = which == 3;
    TestCanvas canvas;
    TestImageList images(13, 16, 16);
    MarkupOptions o = OptionsFor(mode, popup);
    o.Images = &images;
    const MarkupRect rect = popup ? MarkupRect{6, 2, 200, 215} : MarkupRect{40, 0, 400, 16};
    for (auto _ : state) {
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
    for (int text = 0; text < 4; ++text)
        for (int mode = 0; mode < 3; ++mode)
            b->Args({text, mode});
}
} // namespace

BENCHMARK(EngineOnTestCanvas)->Apply(Cases);
BENCHMARK(EngineOnQtCanvas)->Apply(Cases);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
