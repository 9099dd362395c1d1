// The sites against the real service: its directory read, shown and clicked, the clicks counted
// at the service.
#include "RecordingTree.h"
#include "markup/DrawMarkup.h"
#include "markup/TestCanvas.h"
#include "platform/ScriptedDialogs.h"
#include "service/HttpTransport.h"
#include "service/ServicePages.h"
#include "sites/NodeTag.h"
#include "sites/SiteActions.h"
#include "sites/SiteDirectory.h"
#include "sites/SiteTree.h"
#include "support/MemorySettings.h"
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
    std::string drawnNames;
    for (const TreeNodeValue& node : treeView.nodes) {
        const NodeTag tag = ReadNodeTag(node.Text);
        if (tag.Kind == 'i') {
            ++siteNodes;
            EXPECT_GE(directory.FindSiteIndex(tag.ID), 0) << node.Text;
            // Names are drawn as the service means them: no character underlined as a mnemonic.
            TestCanvas canvas;
            DrawMarkup(canvas, node.Text, {0, 0, 1000, 20}, MarkupOptions{});
            for (const TestCanvas::Op& text : canvas.Texts())
                EXPECT_EQ(text.Mnemonic, -1) << node.Text;
            drawnNames += canvas.DrawnText() + ";";
        }
    }
    EXPECT_EQ(siteNodes, directory.Sites.size());
    EXPECT_NE(drawnNames.find(";Thistle & Rose Bingo;"), std::string::npos) << drawnNames;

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
    // The demo's sites have pages on the service: each link leads to one naming the site.
    std::vector<std::string> opened = desktop.opened;
    opened.insert(opened.end(), browser.opened.begin(), browser.opened.end());
    for (std::string address : opened) {
        for (size_t blank = address.find(' '); blank != std::string::npos; blank = address.find(' '))
            address.replace(blank, 1, "%20"); // as a browser sends it
        EXPECT_NE(HttpGetText(address).find("<h1>" + first.Name + "</h1>"), std::string::npos) << address;
    }

    const std::string clicks = server.Admin({"clicks"});
    for (const char* pos : {"1", "6", "7"})
        EXPECT_NE(clicks.find(first.ID + "\t" + pos + "\t1"), std::string::npos) << clicks;
}
