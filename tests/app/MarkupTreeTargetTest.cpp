// RebuildTree's nodes loaded into the real markup tree: shape, texts, check boxes and expansion
// come out as composed, and a rebuild carries the user's expansion over by position.
#include "app/MarkupTreeTarget.h"

#include "markup/TMarkupTreeView.h"
#include "sites/SiteTree.h"

#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {
std::vector<TSite> Sites()
{
    std::vector<TSite> sites(3);
    const char* positions[] = {"1", "5", "99"};
    for (int i = 0; i < 3; ++i) {
        sites[i].ID = std::to_string(101 + i);
        sites[i].Name = "Hall " + std::to_string(i);
        sites[i].Position = positions[i];
    }
    sites[0].AlertTournament = false;
    return sites;
}

// Every node in flat order: level, markup, image index, expanded.
std::vector<std::string> Flat(TMarkupTreeView& view)
{
    std::vector<std::string> rows;
    for (QTreeWidgetItemIterator it(&view); *it; ++it) {
        int level = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++level;
        rows.push_back(std::to_string(level) + " " + TMarkupTreeView::NodeText(*it) + " image " +
                       std::to_string(TMarkupTreeView::ImageIndex(*it)) + ((*it)->isExpanded() ? " open" : ""));
    }
    return rows;
}
} // namespace

TEST(MarkupTreeTarget, LoadsTheComposedTreeAndKeepsExpansionByPosition)
{
    const std::vector<TSite> sites = Sites();
    std::vector<TContacts> contacts;
    TMarkupTreeView view(nullptr, QString());
    MarkupTreeTarget target(view);
    SiteTree tree(sites, contacts, target);
    tree.tb_SitesClick();

    const std::string section = "<font face=\"Tahoma\" size=\"10\" color=\"clPurple\"><b>";
    const std::string site = "--><font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">Hall ";
    const std::vector<std::string> sitesView = {
        "0 " + section + "Daubmate Recommends</b></font> image 0 open",
        "1 <!-i101" + site + "0</font> image 0",
        "2 <!-s101-->Special Event Alert image 2",
        "2 <!-t101-->Tournament Alert image 1",
        "2 <!-j101-->Jackpot Alert image 2",
        "2 <!-d101-->Deposit Promo image 2",
        "2 <a href=\"l3:101\">Browse</a> / <a href=\"l1:101\">Goto</a> / <a href=\"l2:101\">Register</a> image 0",
        "0 " + section + "Top UK</b></font> image 0 open",
        "1 <!-i102" + site + "1</font> image 0",
        "2 <!-s102-->Special Event Alert image 2",
        "2 <!-t102-->Tournament Alert image 2",
        "2 <!-j102-->Jackpot Alert image 2",
        "2 <!-d102-->Deposit Promo image 2",
        "2 <a href=\"l3:102\">Browse</a> / <a href=\"l1:102\">Goto</a> / <a href=\"l2:102\">Register</a> image 0",
        "0 " + section + "My Favorites</b></font> image 0",
        "1 <!-i103" + site + "2</font> image 0",
        "2 <a href=\"l3:103\">Browse</a> / <a href=\"l1:103\">Goto</a> / <a href=\"l2:103\">Register</a> image 0",
    };
    EXPECT_EQ(Flat(view), sitesView);
    EXPECT_EQ(view.topLevelItem(0)->child(0)->text(0), QStringLiteral("Hall 0"));
    EXPECT_EQ(view.topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("Special Event Alert       "));

    // The user opens the second site and the favourites; a rebuild keeps both.
    view.topLevelItem(1)->child(0)->setExpanded(true);
    view.topLevelItem(2)->setExpanded(true);
    tree.RebuildTree(true);
    std::vector<std::string> expected = sitesView;
    expected[8] += " open";
    expected[14] += " open";
    EXPECT_EQ(Flat(view), expected);

    // Without keeping expansion only the sections are open, and a leaf never counts as open.
    view.topLevelItem(0)->child(0)->child(0)->setExpanded(true);
    EXPECT_FALSE(target.ExpansionStates()[2]);
    tree.tb_SitesClick();
    EXPECT_EQ(Flat(view), sitesView);
}
