// The sites against the real service: its directory read, shown and clicked, the clicks counted
// at the service.
#include "MemorySettings.h"
#include "RecordingTree.h"
#include "platform/ScriptedDialogs.h"
#include "service/ServicePages.h"
#include "sites/NodeTag.h"
#include "sites/SiteActions.h"
#include "sites/SiteDirectory.h"
#include "sites/SiteTree.h"
#include "support/RecordingOpeners.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

TEST(SitesWithService, DirectoryShownAndLinksTrackedAtTheService)
{
    ServerProcess server(DaubmateServerProgram());
    ASSERT_TRUE(server.Started()) << server.Error();
    const ServicePages pages(server.BaseUrl(), server.Host());

    MemorySettings settings;
    SiteDirectory directory(settings);
    ASSERT_TRUE(directory.ReadDirectory(pages.FetchSites()));
    directory.LoadSitesOrder();
    directory.LoadAlertState();

    std::vector<TContacts> contacts;
    RecordingTree treeView;
    SiteTree tree(directory.Sites, contacts, treeView);
    tree.tb_SitesClick();
    ASSERT_FALSE(treeView.nodes.empty());
    EXPECT_NE(treeView.nodes[0].Text.find("<b>Daubmate Recommends</b>"), std::string::npos);
    size_t siteNodes = 0;
    for (const TreeNodeValue& node : treeView.nodes) {
        const NodeTag tag = ReadNodeTag(node.Text);
        if (tag.Kind == 'i') {
            ++siteNodes;
            EXPECT_GE(directory.FindSiteIndex(tag.ID), 0) << node.Text;
        }
    }
    EXPECT_EQ(siteNodes, directory.Sites.size());

    // Every site of the directory gets a link line; follow the first site's three links.
    const TSite& first = directory.Sites[0];
    EXPECT_EQ(first.SiteURL.rfind("http", 0), 0u) << "addresses arrive decoded";
    RecordingDesktop desktop;
    RecordingBrowser browser;
    ScriptedDialogs dialogs;
    SiteActions actions({directory, tree, contacts, pages, desktop, browser, dialogs});
    for (const char* link : {"l1:", "l2:", "l3:"})
        actions.TreeViewAnchorClick(link + first.ID);
    EXPECT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(browser.opened.size(), 1u);

    const std::string clicks = server.Admin({"clicks"});
    for (const char* pos : {"1", "6", "7"})
        EXPECT_NE(clicks.find(first.ID + "\t" + pos + "\t1"), std::string::npos) << clicks;
}
