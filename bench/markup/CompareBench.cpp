// DrawMarkup on the Qt canvas against QTextDocument drawing the same texts the same way, on the
// same target in one run. Each text is measured four ways: DrawMarkup laying out every paint,
// DrawMarkupKept repeating a kept paint as the controls do (over a background filled first, as
// theirs is, and timed with it), QTextDocument laying out and painting a fresh document, and
// QTextDocument painting a document whose layout is kept. Above 1, a ratio means DrawMarkup is
// faster. A fifth way is the floor of any drawing through QPainter: the
// document's glyphs alone, one drawGlyphRun per font. Qt blends glyph pixels there, which DrawMarkup
// pays as much as QTextDocument, so QTextDocument's time over the floor's is about the highest
// ratio an engine that draws through QPainter can reach on that text.
//
// First the texts the tree and the alert popup paint most (Google Benchmark, median CPU time of
// three repetitions), then a few hundred generated alert texts (tests/support/GeneratedAlerts.h)
// with the lowest, 10th percentile and median ratio over them.
//
//   markup_compare_bench [--generated=N] [benchmark options]   N texts, 0 for none (300)
//   markup_compare_bench --profile=FIRST[-LAST],WAY,COUNT   only generated texts FIRST to LAST, each
//       painted one way (0 laid out, 1 kept, 2 QTD fresh, 3 QTD kept, 4 glyphs alone) COUNT times
//       after two paints to warm up, for callgrind (bench/markup/instructions.sh)
#include "SampleMarkup.h"
#include "markup/DrawMarkup.h"
#include "markup/KeptPaints.h"
#include "markup/QtCanvas.h"
#include "markup/QtImageList.h"
#include "support/GeneratedAlerts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {
// The markup as the client composes it and the HTML that makes QTextDocument draw the same.
struct Sample
{
    const char* Name;
    std::string Markup;
    QString Html;
    bool Popup; // the popup's wrapped text area; otherwise a tree row
};

const Sample Samples[] = {
    {"site node", SampleMarkup::SiteNode,
     "<!--i1042--><span style=\"font-family:Tahoma; font-size:9pt; color:#2C3A81\">Golden Bingo Palace</span> "
     "<img src=\"idx:12\">",
     false},
    {"check box line", SampleMarkup::CheckBoxLine, "<!--j1042-->Jackpot Alert", false},
    {"link line", SampleMarkup::LinkLine,
     "<a href=\"l3:1042\">Browse</a> / <a href=\"l1:1042\">Goto</a> / <a href=\"l2:1042\">Register</a>", false},
    {"section header", SampleMarkup::SectionHeader,
     "<span style=\"font-family:Tahoma; font-size:10pt; color:#800080\"><b>Top 10</b></span>", false},
    {"alert text (word wrap)", SampleMarkup::AlertText,
     "<br><br><br><br>"
     "<p align=\"right\" style=\"margin:0\"><a href=\"history\"><span style=\"font-family:Arial; font-size:8pt; "
     "color:#000000\">[ history ]</span></a>&nbsp;&nbsp;<a href=\"close\"><span style=\"font-family:Arial; "
     "font-size:8pt; color:#000000\">[ close ]</span></a>&nbsp;</p>"
     "<p align=\"left\" style=\"margin:0\"><a href=\"http://bingo.example/jackpot|http://svc.example/sys/"
     "track?id=9\"><span style=\"font-family:Arial; font-size:9pt; color:#800000\"><b>PROGRESSIVE JACKPOT</b></span>"
     "</a><br><span style=\"font-family:Arial; font-size:8pt; color:#808080\">13/12/2026 01:15:00</span><br><br>"
     "<span style=\"font-family:Arial; font-size:9pt; color:#000000\">The progressive jackpot in the Golden room now "
     "stands at &euro;12,500 &amp; rises with every game played tonight.</span></p>",
     true},
};
constexpr int SampleCount = static_cast<int>(std::size(Samples));

// Tree rows are 360 by 16 at x 40, the popup's text area 194 wide from (6, 2).
MarkupRect RectFor(const Sample& s)
{
    return s.Popup ? MarkupRect{6, 2, 200, 215} : MarkupRect{40, 0, 400, 16};
}

struct Target
{
    Target()
    {
        image.fill(Qt::white);
        icon.fill(Qt::red);
        for (int i = 0; i < 13; ++i)
            images.Add(icon);
    }
    QImage image{420, 230, QImage::Format_ARGB32_Premultiplied};
    QImage icon{16, 16, QImage::Format_ARGB32_Premultiplied};
    QtImageList images{16, 16};
    const QFont font{QStringLiteral("Tahoma"), 8};
};

Target& SharedTarget()
{
    static Target target;
    return target;
}

// One text drawn each way, on one painter.
class Paints
{
public:
    Paints(QPainter& painter, std::string markup, QString html, const MarkupRect& rect, bool wrap)
        : m_painter(painter), m_canvas(painter, QPalette(), MarkupFont{}), m_markup(std::move(markup)),
          m_html(std::move(html)), m_rect(rect), m_wrap(wrap)
    {
        m_options.WordWrap = wrap;
        const QPaintDevice* device = painter.device();
        m_background = QRect(rect.Left - 4, rect.Top - 4, rect.Width() + 8, rect.Height() + 8)
                           .intersected(QRect(0, 0, device->width(), device->height()));
        m_options.Images = &SharedTarget().images;
        Prepare(m_kept);
        benchmark::DoNotOptimize(m_kept.size()); // lays the document out once
        for (QTextBlock block = m_kept.begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                for (const QGlyphRun& run : layout->lineAt(i).glyphRuns())
                    AddGlyphs(run, layout->position());
            }
        }
    }

    MarkupResult LaidOut() { return DrawMarkup(m_canvas, m_markup, m_rect, m_options); }
    // A control paints its background before the text, which a kept paint's pixels are kept
    // over: the fill is timed with the kept paint, so that it counts against DrawMarkupKept.
    MarkupResult Kept()
    {
        m_painter.fillRect(m_background, Qt::white);
        return DrawMarkupKept(m_canvas, m_markup, m_rect, m_options);
    }
    void DocumentLayoutAndPaint()
    {
        QTextDocument doc;
        Prepare(doc);
        Paint(doc);
    }
    void DocumentKeptPaint() { Paint(m_kept); }
    void GlyphsAlone()
    {
        m_painter.save();
        m_painter.translate(m_rect.Left, m_rect.Top);
        for (const QGlyphRun& run : m_glyphs)
            m_painter.drawGlyphRun({}, run);
        m_painter.restore();
    }

    int DocumentHeight() const { return static_cast<int>(std::ceil(m_kept.size().height())); }

private:
    // All glyphs of one font in one run: the least a paint of them can cost.
    void AddGlyphs(const QGlyphRun& run, const QPointF& offset)
    {
        auto same = std::find_if(m_glyphs.begin(), m_glyphs.end(),
                                 [&](const QGlyphRun& r) { return r.rawFont() == run.rawFont(); });
        if (same == m_glyphs.end()) {
            same = m_glyphs.insert(m_glyphs.end(), QGlyphRun());
            same->setRawFont(run.rawFont());
        }
        QList<QPointF> positions = same->positions();
        for (const QPointF& p : run.positions())
            positions.append(p + offset);
        same->setGlyphIndexes(same->glyphIndexes() + run.glyphIndexes());
        same->setPositions(positions);
    }
    void Prepare(QTextDocument& doc) const
    {
        const Target& target = SharedTarget();
        doc.setDocumentMargin(0);
        doc.setDefaultFont(target.font);
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("idx:12")), target.icon);
        doc.setHtml(m_html);
        if (m_wrap)
            doc.setTextWidth(m_rect.Width());
    }
    void Paint(QTextDocument& doc)
    {
        m_painter.save();
        m_painter.translate(m_rect.Left, m_rect.Top);
        doc.drawContents(&m_painter, QRectF(0, 0, m_rect.Width(), m_rect.Height()));
        m_painter.restore();
    }

    QPainter& m_painter;
    QtCanvas m_canvas;
    std::string m_markup;
    QString m_html;
    MarkupRect m_rect;
    QRect m_background;
    bool m_wrap;
    MarkupOptions m_options;
    QTextDocument m_kept;
    std::vector<QGlyphRun> m_glyphs;
};

const char* const Methods[] = {"DrawMarkup", "DrawMarkupKept", "QTextDocument/layout+paint", "QTextDocument/kept",
                               "glyphs alone"};
constexpr int MethodCount = static_cast<int>(std::size(Methods));
enum
{
    LaidOutWay,
    KeptWay,
    FreshDocumentWay,
    KeptDocumentWay,
    GlyphsWay
};
using Way = void (*)(Paints&);
const Way Ways[MethodCount] = {[](Paints& p) { benchmark::DoNotOptimize(p.LaidOut()); },
                               [](Paints& p) { benchmark::DoNotOptimize(p.Kept()); },
                               [](Paints& p) { p.DocumentLayoutAndPaint(); }, [](Paints& p) { p.DocumentKeptPaint(); },
                               [](Paints& p) { p.GlyphsAlone(); }};

void Fixed(benchmark::State& state, int which, int way)
{
    const Sample& s = Samples[which];
    QPainter painter(&SharedTarget().image);
    Paints paints(painter, s.Markup, s.Html, RectFor(s), s.Popup);
    for (auto _ : state)
        Ways[way](paints);
}

// Console output as usual, and every time kept for the closing table.
class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The median of the repetitions, or the one run when there are none.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (median || run.repetitions <= 1))
                times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> times;
};

std::string NameOf(int method, int which)
{
    return std::string(Methods[method]) + "/" + Samples[which].Name;
}

void PrintFixedTable(const Collector& collector)
{
    std::printf("\n%-24s %10s %10s %13s %10s %8s | %9s %9s | %9s %9s | %9s %9s\n", "", "DrawMarkup", "kept",
                "QTD lay+paint", "QTD kept", "glyphs", "each paint laid out", "", "kept paint", "", "highest", "");
    std::printf("%-24s %10s %10s %13s %10s %8s | %9s %9s | %9s %9s | %9s %9s\n", "text", "us", "us", "us", "us", "us",
                "vs fresh", "vs kept", "vs fresh", "vs kept", "vs fresh", "vs kept");
    for (int which = 0; which < SampleCount; ++which) {
        double us[MethodCount];
        bool all = true;
        for (int method = 0; method < MethodCount; ++method) {
            const auto it = collector.times.find(NameOf(method, which));
            all = all && it != collector.times.end();
            us[method] = all ? it->second : 0;
        }
        if (!all)
            continue; // filtered out
        std::printf("%-24s %10.2f %10.2f %13.2f %10.2f %8.2f | %8.1fx %8.1fx | %8.1fx %8.1fx | %8.1fx %8.1fx\n",
                    Samples[which].Name, us[0], us[1], us[2], us[3], us[4], us[2] / us[0], us[3] / us[0], us[2] / us[1],
                    us[3] / us[1], us[2] / us[4], us[3] / us[4]);
    }
}

// Generated alert texts, a few hundred of them, each on a target of its own size: each is timed
// every way in turn, in short batches, so that all ways meet the same load; a way's time is its
// median batch. Process CPU time, since other work on a shared machine stretches wall time.
constexpr std::uint32_t GeneratedSeed = 27;
constexpr int Batches = 5;
constexpr double BatchMicroseconds = 400;

double CpuMicroseconds()
{
    return 1e6 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// An image just large enough for the whole text, as both draw it, and the text's area on it.
struct GeneratedTarget
{
    explicit GeneratedTarget(const GeneratedAlert& alert)
    {
        MarkupOptions measure;
        measure.WordWrap = true;
        measure.MeasureOnly = true;
        QtCanvas canvas(&SharedTarget().image, QPalette(), MarkupFont{});
        const int height = DrawMarkup(canvas, alert.Markup, {6, 2, 6 + alert.Width, 100000}, measure).Height;
        QPainter painter(&image);
        rect = {6, 2, 6 + alert.Width, 2 + height};
        const int documentHeight = Paints(painter, alert.Markup, alert.Html, rect, true).DocumentHeight();
        painter.end();
        rect.Bottom = 2 + std::max(height, documentHeight) + 2;
        image = QImage(alert.Width + 12, rect.Bottom + 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
    }
    QImage image{1, 1, QImage::Format_ARGB32_Premultiplied};
    MarkupRect rect;
};

std::array<double, MethodCount> TimeWays(Paints& paints)
{
    // Twice each first: the words are shaped and the kept paints recorded.
    for (const Way way : Ways) {
        way(paints);
        way(paints);
    }
    std::array<int, MethodCount> counts{};
    for (int way = 0; way < MethodCount; ++way) {
        const double start = CpuMicroseconds();
        do {
            Ways[way](paints);
            ++counts[way];
        } while (CpuMicroseconds() - start < BatchMicroseconds);
    }
    std::array<std::vector<double>, MethodCount> batches;
    for (int batch = 0; batch < Batches; ++batch) {
        for (int way = 0; way < MethodCount; ++way) {
            const double start = CpuMicroseconds();
            for (int i = 0; i < counts[way]; ++i)
                Ways[way](paints);
            batches[way].push_back((CpuMicroseconds() - start) / counts[way]);
        }
    }
    std::array<double, MethodCount> us{};
    for (int way = 0; way < MethodCount; ++way) {
        std::sort(batches[way].begin(), batches[way].end());
        us[way] = batches[way][Batches / 2];
    }
    return us;
}

struct Timed
{
    int Index;
    std::array<double, MethodCount> Us;
    double Ratio(int documentWay, int way) const { return Us[documentWay] / Us[way]; }
};

void PrintSpread(const char* what, std::vector<Timed> timed, int documentWay, int way,
                 const std::vector<GeneratedAlert>& alerts)
{
    const auto ratio = [&](const Timed& t) { return t.Ratio(documentWay, way); };
    std::sort(timed.begin(), timed.end(), [&](const Timed& a, const Timed& b) { return ratio(a) < ratio(b); });
    const size_t n = timed.size();
    std::printf("%-36s %7.2fx %7.2fx %7.2fx   lowest:", what, ratio(timed[0]), ratio(timed[(n - 1) / 10]),
                ratio(timed[(n - 1) / 2]));
    for (size_t i = 0; i < std::min<size_t>(3, n); ++i) {
        const GeneratedAlert& a = alerts[static_cast<size_t>(timed[i].Index)];
        std::printf(" #%d (%d px, %d words, %d fonts)", timed[i].Index, a.Width, a.Words, a.Fonts);
    }
    std::printf("\n");
}

void RunGenerated(int count)
{
    const std::vector<GeneratedAlert> alerts = GenerateAlerts(count, GeneratedSeed);
    std::vector<Timed> timed;
    for (int i = 0; i < count; ++i) {
        const GeneratedAlert& alert = alerts[static_cast<size_t>(i)];
        GeneratedTarget target(alert);
        QPainter painter(&target.image);
        Paints paints(painter, alert.Markup, alert.Html, target.rect, true);
        timed.push_back({i, TimeWays(paints)});
    }
    std::printf("\n%d generated alert texts (seed %u), wrapped 150-400 px wide; QTextDocument's time over "
                "the other's:\n",
                count, GeneratedSeed);
    std::printf("%-36s %8s %8s %8s\n", "", "min", "10th %", "median");
    PrintSpread("DrawMarkup laid out vs fresh QTD", timed, FreshDocumentWay, LaidOutWay, alerts);
    PrintSpread("DrawMarkupKept vs QTD kept layout", timed, KeptDocumentWay, KeptWay, alerts);
    PrintSpread("highest reachable: glyphs vs fresh", timed, FreshDocumentWay, GlyphsWay, alerts);
    PrintSpread("highest reachable: glyphs vs kept", timed, KeptDocumentWay, GlyphsWay, alerts);
    std::printf("median us per paint:");
    for (int way = 0; way < MethodCount; ++way) {
        std::vector<double> us;
        for (const Timed& t : timed)
            us.push_back(t.Us[way]);
        std::sort(us.begin(), us.end());
        std::printf("%s %s %.2f", way == 0 ? "" : ",", Methods[way], us[us.size() / 2]);
    }
    std::printf("\n");
}

// Paints one generated text one way, count times: for callgrind, with --toggle-collect=*ProfiledPaints*.
[[gnu::noinline]] void ProfiledPaints(Paints& paints, int way, int count)
{
    for (int i = 0; i < count; ++i)
        Ways[way](paints);
}

// Takes the options of ours out of argv, leaving Google Benchmark's.
struct Options
{
    int Generated = 300;
    int ProfileFirst = -1;
    int ProfileLast = -1;
    int ProfileWay = 0;
    int ProfileCount = 0;
};

Options TakeOptions(int& argc, char** argv)
{
    Options o;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.starts_with("--generated=")) {
            o.Generated = std::atoi(argv[i] + 12);
        } else if (arg.starts_with("--profile=")) {
            if (std::sscanf(argv[i] + 10, "%d-%d,%d,%d", &o.ProfileFirst, &o.ProfileLast, &o.ProfileWay,
                            &o.ProfileCount) != 4)
                std::sscanf(argv[i] + 10, "%d,%d,%d", &o.ProfileFirst, &o.ProfileWay, &o.ProfileCount);
            o.ProfileLast = std::max(o.ProfileLast, o.ProfileFirst);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return o;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = TakeOptions(argc, argv);
    if (options.ProfileFirst >= 0) {
        const std::vector<GeneratedAlert> alerts = GenerateAlerts(options.ProfileLast + 1, GeneratedSeed);
        const int way = std::clamp(options.ProfileWay, 0, MethodCount - 1);
        for (int i = options.ProfileFirst; i <= options.ProfileLast; ++i) {
            const GeneratedAlert& alert = alerts[static_cast<size_t>(i)];
            GeneratedTarget target(alert);
            QPainter painter(&target.image);
            Paints paints(painter, alert.Markup, alert.Html, target.rect, true);
            for (int warm = 0; warm < 2; ++warm)
                Ways[way](paints); // words shaped, the kept paint recorded
            ProfiledPaints(paints, way, options.ProfileCount);
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    for (int which = 0; which < SampleCount; ++which) {
        for (int method = 0; method < MethodCount; ++method)
            benchmark::RegisterBenchmark(NameOf(method, which).c_str(), Fixed, which, method)
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(3)
                ->DisplayAggregatesOnly(true);
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintFixedTable(collector);
    if (options.Generated > 0)
        RunGenerated(options.Generated);
    benchmark::Shutdown();
    return 0;
}
