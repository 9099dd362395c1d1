// RebuildTree over a large directory and contact list; goal: 1,000 sites well under 20 ms.
#include "sites/SiteTree.h"
#include "sites/TreeTarget.h"

#include <benchmark/benchmark.h>

namespace {
class KeepingTree : public TreeTarget
{
public:
    std::vector<bool> ExpansionStates() const override
    {
        std::vector<bool> states;
        states.reserve(nodes.size());
        for (const TreeNodeValue& node : nodes)
            states.push_back(node.Expanded);
        return states;
    }
    void LoadNodes(const std::vector<TreeNodeValue>& newNodes) override { nodes = newNodes; }
    std::vector<TreeNodeValue> nodes;
};

// Site ids start at 1000. Since 7 ≡ 1 mod 6, the positions simply cycle through the six strings in
// order. Every tenth site gets status "N" and the others an empty status.
std::vector<TSite> MakeSites(int count)
{
    static const char* positions[] = {"1", "5", "12", "3", "99", "40"};
    std::vector<TSite> sites(count);
    for (int i = 0; i < count; ++i) {
        TSite& site = sites[i];
        site.ID = std::to_string(1000 + i);
        site.Name = "Bingo Hall number " + std::to_string(i);
        site.Position = positions[(i * 7) % 6];
        // A count, not a choice of two literals: GCC 12 at -O3 takes that assignment for an
        // overlapping copy.
        site.Status.assign(i % 10 == 0 ? 1 : 0, 'N');
    }
    return sites;
}

// Because 7919 shares no factor with 50 or 1000, the names Player0 to Player(count-1) each appear
// once, in shuffled order.
std::vector<TContacts> MakeContacts(int count)
{
    std::vector<TContacts> contacts(count);
    for (int i = 0; i < count; ++i) {
        contacts[i].UserId = std::to_string(5000 + i);
        contacts[i].UserName = "Player" + std::to_string((i * 7919) % count);
    }
    return contacts;
}

void BM_RebuildTreeSites(benchmark::State& state)
{
    const std::vector<TSite> sites = MakeSites(static_cast<int>(state.range(0)));
    std::vector<TContacts> contacts = MakeContacts(50);
    KeepingTree view;
    SiteTree tree(sites, contacts, view);
    // Called once before the timed loop, so each iteration measures only RebuildTree.
    tree.tb_SitesClick();
    for (auto _ : state) {
        tree.RebuildTree(true);
        benchmark::DoNotOptimize(view.nodes.data());
    }
    // Reports how many nodes the last rebuild produced.
    state.counters["nodes"] = static_cast<double>(view.nodes.size());
}
BENCHMARK(BM_RebuildTreeSites)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RebuildTreeContacts(benchmark::State& state)
{
    const std::vector<TSite> sites = MakeSites(10);
    std::vector<TContacts> contacts = MakeContacts(static_cast<int>(state.range(0)));
    KeepingTree view;
    SiteTree tree(sites, contacts, view);
    // Marks contacts present by nick length: "Player12" (8 characters) is present, "Player7" is
    // not.
    tree.SetContactPresent([](const std::string& nick, const std::string&) { return nick.size() % 2 == 0; });
    tree.tb_ContactClick();
    for (auto _ : state) {
        tree.RebuildTree(true);
        benchmark::DoNotOptimize(view.nodes.data());
    }
}
BENCHMARK(BM_RebuildTreeContacts)->Arg(1000)->Unit(benchmark::kMillisecond);
} // namespace
