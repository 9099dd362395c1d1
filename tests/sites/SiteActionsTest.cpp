// The main tree's behaviour: links with click tracking, check boxes, the right button, Move Up /
// Move Down, the context menu and the view switches.
#include "sites/SiteActions.h"

#include "RecordingTree.h"
#include "SiteFixtures.h"
#include "platform/ScriptedDialogs.h"
#include "service/ServicePages.h"
#include "sites/NodeTag.h"
#include "sites/SiteDirectory.h"
#include "sites/SiteTree.h"
#include "support/MemorySettings.h"
#include "support/RawTcpServer.h"
#include "support/RecordingOpeners.h"

#include <gtest/gtest.h>

namespace {
// Returns the text between the first and second spaces of a request line. For example, "GET
// /sys/dmt_track.jsp?site=1&pos=1& HTTP/1.1" gives "/sys/dmt_track.jsp?site=1&pos=1&".
std::string RequestTarget(const std::string& request)
{
    const size_t begin = request.find(' ') + 1;
    return request.substr(begin, request.find(' ', begin) - begin);
}

// Each ID is followed by one space, so an order reads as "1 3 2 4 5 ", and the expected strings
// keep that trailing space.
std::string Ids(const std::vector<TSite>& sites)
{
    std::string ids;
    for (const TSite& site : sites)
        ids += site.ID + " ";
    return ids;
}

// Gives the index of the first node whose text contains the fragment, or -1. Callers that index
// with the result rely on the node being there.
int NodeIndex(const std::vector<TreeNodeValue>& nodes, const std::string& fragment)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].Text.find(fragment) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

// Members are constructed in declaration order, so each one that takes another in its initializer
// is declared after it: `pages` needs `service.Port()`, `directory` needs `settings`, `tree` needs
// the sites, contacts and `treeView`, and `actions` needs all of them.
class SiteActionsTest : public ::testing::Test
{
protected:
    SiteActionsTest()
    {
        // Site 1 has position "1" and sites 2 to 4 have "99". The tests in this document treat
        // "99" as a favourite, so sites 2, 3 and 4 are the favourites here.
        directory.Sites = {MakeSite("1", "1"), MakeSite("2", "99"), MakeSite("3", "99"), MakeSite("4", "99")};
        // The fields are, in order, ID, name, Online, Deleted and a null pointer. Kim (88) starts
        // on-line and lou (90) off-line, and neither is deleted.
        contacts = {{"88", "kim", true, false, nullptr}, {"90", "lou", false, false, nullptr}};
    }

    // Only the leading "<!-i<id>-->" tag identifies a site node to the actions. The font part need
    // not match what the tree actually draws.
    std::string SiteNode(const std::string& id) { return "<!-i" + id + "--><font>Site " + id + "</font>"; }
    // Lists the target of every request the service has received since the fixture was built, in
    // arrival order.
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const std::string& request : service.Requests())
            targets.push_back(RequestTarget(request));
        return targets;
    }

    // Every request, whatever its path, gets a 200 answer with body "ok". The pages point at this
    // server on loopback, so each tracking click shows up in `service.Requests()`.
    RawTcpServer service{RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")};
    ServicePages pages = ServicePages::ForHost("127.0.0.1:" + std::to_string(service.Port()));
    MemorySettings settings;
    SiteDirectory directory{settings};
    std::vector<TContacts> contacts;
    RecordingTree treeView;
    SiteTree tree{directory.Sites, contacts, treeView};
    RecordingDesktop desktop;
    RecordingBrowser browser;
    ScriptedDialogs dialogs;
    // The inner braces build a single argument from the fixture members, and those members must
    // already be constructed.
    SiteActions actions{{directory, tree, contacts, pages, desktop, browser, dialogs}};
};
} // namespace

// Anchors have the form "l<kind>:<site id>". Goto opens the site address on the desktop, Register
// opens the register address with "&" appended, and Browse opens the description address unchanged
// (its space included) in the browser. These three are tracked with pos 1, 6 and 7.
TEST_F(SiteActionsTest, LinksOpenTheirPageAndTrackTheClick)
{
    directory.Sites[0].RegisterURL = "http://sites.example/join?id=1&ref=dm";
    directory.Sites[0].DescriptionURL = "http://sites.example/about us";
    const struct
    {
        const char* name;
        std::string anchor;
        std::vector<std::string> desktop;
        std::vector<std::string> browser;
        std::vector<std::string> tracked;
    } rows[] = {
        {"Goto", "l1:1", {"http://sites.example/1"}, {}, {"/sys/dmt_track.jsp?site=1&pos=1&"}},
        {"Register", "l2:1", {"http://sites.example/join?id=1&ref=dm&"}, {}, {"/sys/dmt_track.jsp?site=1&pos=6&"}},
        {"Browse", "l3:1", {}, {"http://sites.example/about us"}, {"/sys/dmt_track.jsp?site=1&pos=7&"}},
        {"Browse of a favourite", "l3:2", {}, {"http://sites.example/about/2"}, {"/sys/dmt_track.jsp?site=2&pos=7&"}},
        {"unknown site", "l1:9", {}, {}, {}},
        {"unknown link kind", "l4:1", {}, {}, {}},
        {"too short", "l1", {}, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.opened.clear();
        browser.opened.clear();
        const size_t before = service.Requests().size();
        // Goto and Register open first and track after; Browse tracks before its window opens.
        size_t requestsWhenOpened = 99;
        // The value 99 stays put only if no opener was called. Otherwise it records how many of
        // this row's tracking requests had already arrived when the page was opened.
        desktop.onOpen = [&] { requestsWhenOpened = service.Requests().size() - before; };
        browser.onOpen = [&] { requestsWhenOpened = service.Requests().size() - before; };

        actions.TreeViewAnchorClick(row.anchor);

        EXPECT_EQ(desktop.opened, row.desktop);
        EXPECT_EQ(browser.opened, row.browser);
        std::vector<std::string> targets = Targets();
        targets.erase(targets.begin(), targets.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(targets, row.tracked);
        if (!row.desktop.empty()) {
            EXPECT_EQ(requestsWhenOpened, 0u);
        }
        if (!row.browser.empty()) {
            EXPECT_EQ(requestsWhenOpened, 1u);
        }
    }
}

// The failing browser still records the attempt. The test expects exactly one error dialog
// carrying the failure text, and no request at the service.
TEST_F(SiteActionsTest, ABrowserWindowThatCannotOpenSaysWhyAndCountsNoClick)
{
    browser.failure = "The window \"Daubmate Explorer\" cannot open: the library libQt6WebEngineCore.so.6 is missing.";
    actions.TreeViewAnchorClick("l3:1");
    EXPECT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(dialogs.Seen(), (std::vector<ScriptedDialogs::Shown>{{ScriptedDialogs::Kind::Error, browser.failure}}));
    EXPECT_TRUE(service.Requests().empty()) << "no tracking click without a window";
}

// A file address, an empty address and a javascript address are each refused for all three links,
// so nothing opens and nothing is tracked.
TEST_F(SiteActionsTest, AddressesThatAreNotWebPagesAreNeitherOpenedNorTracked)
{
    directory.Sites[0].SiteURL = "file:///etc/passwd";
    directory.Sites[0].RegisterURL = "";
    directory.Sites[0].DescriptionURL = "javascript:alert(1)";
    for (const char* anchor : {"l1:1", "l2:1", "l3:1"})
        actions.TreeViewAnchorClick(anchor);
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_TRUE(service.Requests().empty());
    // The scheme check ignores case.
    EXPECT_TRUE(IsWebAddress("HTTPS://x.test"));
}

// The tag letter (s, t, j or d) and the site ID pick the flag to change. The written value lists
// every site as "id:flags;" with the flags in s, t, j, d order. Only `writes` is cleared between
// rows, so each row starts from the flags the previous rows left. For example, row 3 turns t off
// for site 3, giving "3:sjd", while site 1 keeps the "td" from row 2.
TEST_F(SiteActionsTest, CheckBoxClickWritesTheWholeAlertState)
{
    const struct
    {
        const char* name;
        std::string node;
        bool checked;
        std::string written;
    } rows[] = {
        {"jackpot off", "<!-j1-->Jackpot Alert", false, "1:std;2:stjd;3:stjd;4:stjd;"},
        {"special event off", "<!-s1-->Special Event Alert", false, "1:td;2:stjd;3:stjd;4:stjd;"},
        {"tournament of another site off", "<!-t3-->Tournament Alert", false, "1:td;2:stjd;3:sjd;4:stjd;"},
        {"jackpot back on", "<!-j1-->Jackpot Alert", true, "1:tjd;2:stjd;3:sjd;4:stjd;"},
        {"unknown site still writes", "<!-d77-->Deposit Promo", false, "1:tjd;2:stjd;3:sjd;4:stjd;"},
        {"site node kind changes nothing", "<!-i1--><font>Site</font>", false, "1:tjd;2:stjd;3:sjd;4:stjd;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The AlertState value is written even when nothing changes, for an unknown site or a site
        // node.
        settings.writes.clear();
        actions.TreeViewCheckBoxClick(row.node, row.checked);
        ASSERT_EQ(settings.writes.size(), 1u);
        EXPECT_EQ(settings.writes[0].first, "AlertState");
        EXPECT_EQ(settings.writes[0].second, row.written);
    }
}

// Left and middle presses call neither callback. A right press calls the press handler first and
// then the popup.
TEST_F(SiteActionsTest, RightButtonActsAsLeftPressBeforeTheMenuOpens)
{
    std::vector<std::string> events;
    auto pressAsLeft = [&] {
        // What the tree does for a press on the check box band of a ticked box.
        actions.TreeViewCheckBoxClick("<!-s1-->Special Event Alert", false);
        // Reading AlertState here shows that the press's write is complete before "menu" is
        // recorded.
        events.push_back("left press, AlertState " + settings.values["AlertState"]);
    };
    auto openPopup = [&] { events.push_back("menu"); };

    SiteActions::TreeViewMouseDown(SiteActions::MouseButton::Left, pressAsLeft, openPopup);
    SiteActions::TreeViewMouseDown(SiteActions::MouseButton::Middle, pressAsLeft, openPopup);
    EXPECT_TRUE(events.empty());

    SiteActions::TreeViewMouseDown(SiteActions::MouseButton::Right, pressAsLeft, openPopup);
    const std::vector<std::string> expected = {"left press, AlertState 1:tjd;2:stjd;3:stjd;4:stjd;", "menu"};
    EXPECT_EQ(events, expected);
}

TEST_F(SiteActionsTest, MoveUpAndDownExchangeFavouritesOnly)
{
    // Site 5 has position "12", so it is a non-favourite that comes after the favourites: the
    // order is 1 2 3 4 5.
    directory.Sites.push_back(MakeSite("5", "12"));
    const struct
    {
        const char* name;
        bool up;
        std::optional<std::string> selected;
        bool moved;
        std::string order;
    } rows[] = {
        {"up within the favourites", true, SiteNode("3"), true, "1 3 2 4 5 "},
        {"down within the favourites", false, SiteNode("3"), true, "1 2 4 3 5 "},
        {"up of the first favourite below a non-favourite", true, SiteNode("2"), false, ""},
        {"down of a favourite onto the site below it, whatever it is", false, SiteNode("4"), true, "1 2 3 5 4 "},
        {"down of the last site", false, SiteNode("5"), false, ""},
        {"up of a non-favourite", true, SiteNode("5"), false, ""},
        {"down of a non-favourite", false, SiteNode("1"), false, ""},
        {"a check box node is not a site node", true, std::string("<!-s3-->Special Event Alert"), false, ""},
        {"unknown site", true, SiteNode("9"), false, ""},
        {"nothing selected", true, std::nullopt, false, ""},
    };
    const std::vector<TSite> original = directory.Sites;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A successful move reorders `directory.Sites`, so each row starts again from the original
        // order.
        directory.Sites = original;
        settings.writes.clear();
        const int loadsBefore = treeView.loads;
        const bool moved = row.up ? actions.MoveUpClick(row.selected) : actions.MoveDownClick(row.selected);
        EXPECT_EQ(moved, row.moved);
        // A move swaps the site with its neighbour, rebuilds the tree once and writes SitesOrder
        // once. For example, moving 3 up turns 1 2 3 4 5 into 1 3 2 4 5. Moving 2 up is refused
        // because site 1 above it is not a favourite, while moving 4 down is allowed even though
        // site 5 below it is not one.
        if (row.moved) {
            EXPECT_EQ(Ids(directory.Sites), row.order);
            EXPECT_EQ(treeView.loads, loadsBefore + 1);
            ASSERT_EQ(settings.writes.size(), 1u);
            EXPECT_EQ(settings.writes[0].first, "SitesOrder");
        } else {
            EXPECT_EQ(Ids(directory.Sites), Ids(original));
            EXPECT_EQ(treeView.loads, loadsBefore);
            EXPECT_TRUE(settings.writes.empty());
        }
    }
    directory.Sites = original;
    // Moving 2 down gives 1 3 2 4 5. The stored value lists only the favourites, "3;2;4;", and
    // leaves out sites 1 and 5.
    actions.MoveDownClick(SiteNode("2"));
    EXPECT_EQ(settings.values["SitesOrder"], "3;2;4;");
}

TEST_F(SiteActionsTest, RebuildKeepsExpansionByPosition)
{
    tree.tb_SitesClick();
    const int favourites = NodeIndex(treeView.nodes, "My Favorites");
    const int site3 = NodeIndex(treeView.nodes, "<!-i3-->");
    ASSERT_GE(favourites, 0);
    EXPECT_FALSE(treeView.nodes[favourites].Expanded);
    treeView.nodes[favourites].Expanded = true;
    treeView.nodes[site3].Expanded = true;

    ASSERT_TRUE(actions.MoveUpClick(SiteNode("3")));
    // Same positions expanded: the section still, and now site 3 (moved up) is at site 2's
    // old row, whose state was collapsed; site 2 took row site3 with its expansion.
    EXPECT_TRUE(treeView.nodes[favourites].Expanded);
    EXPECT_TRUE(treeView.nodes[site3].Expanded);
    EXPECT_NE(treeView.nodes[site3].Text.find("<!-i2-->"), std::string::npos);

    // Switching views rebuilds the tree without carrying the old expansion over, so the section is
    // back to its built, collapsed state.
    tree.tb_SitesClick();
    EXPECT_FALSE(treeView.nodes[favourites].Expanded);
}

// In the sites view only a favourite's site node shows Move Up and Move Down. A check box node of
// a favourite's site does not, even though it belongs to that site. The message item stays enabled
// with its default caption when hidden.
TEST_F(SiteActionsTest, ContextMenuItemsForTheSelectedNode)
{
    const struct
    {
        const char* name;
        bool contactsView;
        std::optional<std::string> selected;
        std::string visible;
        bool messageEnabled;
        std::string messageCaption;
        std::string deleteCaption;
    } rows[] = {
        {"favourite", false, SiteNode("2"), "MoveUp MoveDown ", true, "Send a Message...", "Delete Contact"},
        {"plain site", false, SiteNode("1"), "", true, "Send a Message...", "Delete Contact"},
        {"check box of a favourite's site", false, std::string("<!-s2-->x"), "", true, "Send a Message...",
         "Delete Contact"},
        {"nothing selected", false, std::nullopt, "", true, "Send a Message...", "Delete Contact"},
        {"on-line contact", true, std::string("kim"), "AddBuddy DeleteBuddy MessageBuddy ", true,
         "Send a Message to kim", "Delete kim"},
        {"off-line contact", true, std::string("lou"), "AddBuddy DeleteBuddy MessageBuddy ", false,
         "Send a Message to lou", "Delete lou"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<std::string> selected = row.selected;
        if (row.contactsView) {
            tree.tb_ContactClick();
            // Contact rows name a contact. After switching to the contacts view, the name is
            // turned into that contact's node text, which contains "> name".
            selected = treeView.nodes[NodeIndex(treeView.nodes, "> " + *row.selected)].Text;
        }
        const TreeMenuState menu = actions.UpdateTreeMenu(selected);
        // Joins the visible items in a fixed order, so a single comparison checks all five
        // visibility flags.
        const std::string visible = std::string(menu.AddBuddyVisible ? "AddBuddy " : "") +
                                    (menu.DeleteBuddyVisible ? "DeleteBuddy " : "") +
                                    (menu.MessageBuddyVisible ? "MessageBuddy " : "") +
                                    (menu.MoveUpVisible ? "MoveUp " : "") + (menu.MoveDownVisible ? "MoveDown " : "");
        EXPECT_EQ(visible, row.visible);
        EXPECT_EQ(menu.MessageBuddyEnabled, row.messageEnabled);
        EXPECT_EQ(menu.MessageBuddyCaption, row.messageCaption);
        EXPECT_EQ(menu.DeleteBuddyCaption, row.deleteCaption);
    }
}

TEST_F(SiteActionsTest, ViewSwitchesAndPresence)
{
    std::vector<std::string> channel = {"KIM_88"};
    // The callback asserts that the nick ends with "_<userId>". It reports presence when the nick
    // equals a channel entry regardless of case, so "KIM_88" marks kim (ID 88) present.
    tree.SetContactPresent([&](const std::string& nick, const std::string& userId) {
        EXPECT_EQ(nick.substr(nick.rfind('_') + 1), userId);
        for (const std::string& present : channel) {
            if (present.size() == nick.size() &&
                std::equal(present.begin(), present.end(), nick.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return true;
        }
        return false;
    });
    // Both flags start opposite to their presence, so the checks below show that switching to
    // contacts overwrites them. Face idx:5 marks on-line and idx:4 off-line.
    contacts[0].Online = false;
    contacts[1].Online = true;

    tree.tb_ContactClick();
    EXPECT_FALSE(tree.SitesViewShown());
    EXPECT_TRUE(contacts[0].Online);
    EXPECT_FALSE(contacts[1].Online);
    EXPECT_NE(NodeIndex(treeView.nodes, "idx:5\"> kim"), -1);
    EXPECT_NE(NodeIndex(treeView.nodes, "idx:4\"> lou"), -1);

    // With no one in the channel and lou deleted, a rebuild marks kim off-line and leaves only the
    // Contacts section and kim's node.
    channel.clear();
    contacts[1].Deleted = true;
    tree.RebuildTree(true);
    EXPECT_FALSE(contacts[0].Online);
    EXPECT_EQ(treeView.nodes.size(), 2u);

    tree.tb_SitesClick();
    EXPECT_TRUE(tree.SitesViewShown());
    EXPECT_NE(NodeIndex(treeView.nodes, "Daubmate Recommends"), -1);
}

TEST_F(SiteActionsTest, ValuesThatCouldNotBeStoredAreReported)
{
    std::vector<std::string> notStored;
    // The callback receives the name of each value whose write failed, in the order the writes
    // happened.
    actions.SetSettingsNotStored([&](const std::string& name) { notStored.push_back(name); });
    settings.failWrites = true;
    actions.TreeViewCheckBoxClick("<!-s1-->Special Event Alert", false);
    // The in-memory change still applies and the move still succeeds, even though neither value
    // could be stored.
    EXPECT_FALSE(directory.Sites[0].AlertEvent);
    ASSERT_TRUE(actions.MoveUpClick(SiteNode("3")));
    const std::vector<std::string> expected = {"AlertState", "SitesOrder"};
    EXPECT_EQ(notStored, expected);
}
