// DrawMarkup on the Qt canvas against QTextDocument drawing the same texts the same way, on the
// same target in one run: the texts the tree and the alert popup paint most. Each is measured
// twice: DrawMarkup laying out every paint, and DrawMarkupKept repeating a kept paint as the
// controls do; QTextDocument laying out and painting a fresh document, and painting a document
// whose layout is kept. The ratios (of the median CPU time of three repetitions: the machine may
// be shared) close the output; above 1 means DrawMarkup is faster.
#include "SampleMarkup.h"
#include "markup/DrawMarkup.h"
#include "markup/KeptPaints.h"
#include "markup/QtCanvas.h"
#include "markup/QtImageList.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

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

void PrepareDocument(QTextDocument& doc, const Sample& s, const Target& target)
{
    doc.setDocumentMargin(0);
    doc.setDefaultFont(target.font);
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("idx:12")), target.icon);
    doc.setHtml(s.Html);
    if (s.Popup)
        doc.setTextWidth(RectFor(s).Width());
}

void PaintDocument(QPainter& painter, QTextDocument& doc, const Sample& s)
{
    const MarkupRect r = RectFor(s);
    painter.save();
    painter.translate(r.Left, r.Top);
    doc.drawContents(&painter, QRectF(0, 0, r.Width(), r.Height()));
    painter.restore();
}

template <MarkupResult (*Draw)(Canvas&, const std::string&, const MarkupRect&, const MarkupOptions&)>
void DrawMarkupPaint(benchmark::State& state, int which)
{
    const Sample& s = Samples[which];
    Target& target = SharedTarget();
    QPainter painter(&target.image);
    QtCanvas canvas(painter, QPalette(), MarkupFont{});
    MarkupOptions o;
    o.WordWrap = s.Popup;
    o.Images = &target.images;
    const MarkupRect rect = RectFor(s);
    for (auto _ : state)
        benchmark::DoNotOptimize(Draw(canvas, s.Markup, rect, o));
}

MarkupResult Kept(Canvas& canvas, const std::string& text, const MarkupRect& rect, const MarkupOptions& options)
{
    return DrawMarkupKept(static_cast<QtCanvas&>(canvas), text, rect, options);
}

void DocumentLayoutAndPaint(benchmark::State& state, int which)
{
    const Sample& s = Samples[which];
    Target& target = SharedTarget();
    QPainter painter(&target.image);
    for (auto _ : state) {
        QTextDocument doc;
        PrepareDocument(doc, s, target);
        PaintDocument(painter, doc, s);
    }
}

void DocumentKeptPaint(benchmark::State& state, int which)
{
    const Sample& s = Samples[which];
    Target& target = SharedTarget();
    QTextDocument doc;
    PrepareDocument(doc, s, target);
    benchmark::DoNotOptimize(doc.size()); // lays the document out once
    QPainter painter(&target.image);
    for (auto _ : state)
        PaintDocument(painter, doc, s);
}

const char* const Methods[] = {"DrawMarkup", "DrawMarkupKept", "QTextDocument/layout+paint", "QTextDocument/kept"};
constexpr int MethodCount = static_cast<int>(std::size(Methods));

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
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    using Fn = void (*)(benchmark::State&, int);
    const Fn fns[] = {DrawMarkupPaint<DrawMarkup>, DrawMarkupPaint<Kept>, DocumentLayoutAndPaint, DocumentKeptPaint};
    for (int which = 0; which < SampleCount; ++which) {
        for (int method = 0; method < MethodCount; ++method)
            benchmark::RegisterBenchmark(NameOf(method, which).c_str(), fns[method], which)
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(3)
                ->DisplayAggregatesOnly(true);
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("\n%-24s %10s %10s %13s %10s | %9s %9s | %9s %9s\n", "", "DrawMarkup", "kept", "QTD lay+paint",
                "QTD kept", "each paint laid out", "", "kept paint", "");
    std::printf("%-24s %10s %10s %13s %10s | %9s %9s | %9s %9s\n", "text", "us", "us", "us", "us", "vs fresh",
                "vs kept", "vs fresh", "vs kept");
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
        std::printf("%-24s %10.2f %10.2f %13.2f %10.2f | %8.1fx %8.1fx | %8.1fx %8.1fx\n", Samples[which].Name, us[0],
                    us[1], us[2], us[3], us[2] / us[0], us[3] / us[0], us[2] / us[1], us[3] / us[1]);
    }
    benchmark::Shutdown();
    return 0;
}
