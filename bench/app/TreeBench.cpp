// The main window's tree as the client builds it: RebuildTree over 1,000 sites (6,003 nodes,
// every node expanded) loaded into the real markup tree widget, then its viewport painted.
#include "app/MarkupTreeTarget.h"
#include "markup/QtImageList.h"
#include "markup/TMarkupTreeView.h"
#include "pictures/Pictures.h"
#include "sites/SiteTree.h"

#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {
// Sections as the directory orders them: Daubmate Recommends, Top UK, Top 10. (Texts are
// printed, not concatenated: GCC 12 at -O3 takes string concatenation here for an overlapping
// copy.)
std::vector<TSite> MakeSites(int count)
{
    std::vector<TSite> sites(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TSite& site = sites[static_cast<size_t>(i)];
        char text[64];
        std::snprintf(text, sizeof text, "%d", 1000 + i);
        site.ID = text;
        std::snprintf(text, sizeof text, "Bingo Hall number %d", i);
        site.Name = text;
        std::snprintf(text, sizeof text, "%d", i < count * 3 / 10 ? 1 : i < count / 2 ? 5 : 12);
        site.Position = text;
        site.Status.assign(i % 10 == 0 ? 1 : 0, 'N');
        site.AlertTournament = i % 3 != 0;
    }
    return sites;
}

// The tree with the main window's settings, its nodes all expanded once.
struct MainTree
{
    explicit MainTree(int siteCount) : sites(MakeSites(siteCount)), target(view), tree(sites, contacts, target)
    {
        view.setIndentation(19);
        view.SetItemHeight(16);
        for (int i = 0; i < Pictures::IconBankCount; ++i)
            icons.Add(Pictures::IconBankImage(i, 1.0));
        view.HTMLImages = &icons;
        view.resize(217, 321);
        view.show();
        tree.tb_SitesClick();
        view.expandAll();
        image = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        Paint();
    }
    ~MainTree() { view.HTMLImages = nullptr; }
    void Paint() { view.viewport()->render(&image); }

    std::vector<TSite> sites;
    std::vector<TContacts> contacts;
    QtImageList icons{Pictures::IconBankExtent, Pictures::IconBankExtent};
    TMarkupTreeView view{nullptr, QString()};
    MarkupTreeTarget target;
    SiteTree tree;
    QImage image;
};

void TreeRebuildAndPaint(benchmark::State& state)
{
    MainTree main(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        main.tree.RebuildTree(true);
        main.Paint();
    }
    state.counters["nodes"] = static_cast<double>(main.target.ExpansionStates().size());
}
BENCHMARK(TreeRebuildAndPaint)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// A repaint of the viewport half-way down, nothing changed.
void TreeViewportPaint(benchmark::State& state)
{
    MainTree main(1000);
    main.view.verticalScrollBar()->setValue(main.view.verticalScrollBar()->maximum() / 2);
    for (auto _ : state)
        main.Paint();
}
BENCHMARK(TreeViewportPaint)->Unit(benchmark::kMillisecond);

// Scrolling through the same tree: one page down per iteration, then the paint.
void TreeScrollAndPaint(benchmark::State& state)
{
    MainTree main(1000);
    QScrollBar* bar = main.view.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        main.Paint();
    }
}
BENCHMARK(TreeScrollAndPaint)->Unit(benchmark::kMillisecond);
} // namespace
