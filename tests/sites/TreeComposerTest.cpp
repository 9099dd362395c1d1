// The two views of the main tree as node lists: sections, site nodes, check boxes, link lines,
// contacts, and expansion carried over by position.
#include "sites/TreeComposer.h"

#include "SiteFixtures.h"
#include "contacts/ContactKey.h"
#include "sites/NodeTag.h"

#include <gtest/gtest.h>

namespace {
// Returns the text after the first `open` up to the next `close`, or empty when `open` is absent.
// If `close` is missing, the oversized length makes `substr` run to the end of the text.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    const size_t begin = text.find(open);
    if (begin == std::string::npos)
        return {};
    const size_t end = text.find(close, begin + open.size());
    return text.substr(begin + open.size(), end - begin - open.size());
}

// "Title+(1,2) Title-(3)": each section, '+' when expanded, with the IDs of its site nodes.
std::string Outline(const std::vector<TreeNodeValue>& nodes)
{
    std::string outline;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Only top-level nodes (Parent -1) are sections. Each section's children are found by
        // scanning the whole list for that parent index.
        if (nodes[i].Parent != -1)
            continue;
        std::string ids;
        for (const TreeNodeValue& child : nodes) {
            if (child.Parent == static_cast<int>(i))
                ids += (ids.empty() ? "" : ",") + ReadNodeTag(child.Text).ID;
        }
        outline += (outline.empty() ? "" : " ") + Between(nodes[i].Text, "<b>", "</b>") +
                   (nodes[i].Expanded ? "+" : "-") + "(" + ids + ")";
    }
    return outline;
}

// Returns pointers into `nodes` in list order. They stay valid only while the vector is not
// changed.
std::vector<const TreeNodeValue*> ChildrenOf(const std::vector<TreeNodeValue>& nodes, int parent)
{
    std::vector<const TreeNodeValue*> children;
    for (const TreeNodeValue& node : nodes) {
        if (node.Parent == parent)
            children.push_back(&node);
    }
    return children;
}

// Matches only site nodes (tag kind 'i'), so check boxes of the same site, which share the ID, are
// skipped.
int SiteNodeIndex(const std::vector<TreeNodeValue>& nodes, const std::string& id)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        const NodeTag tag = ReadNodeTag(nodes[i].Text);
        if (tag.Kind == 'i' && tag.ID == id)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

// Daubmate Recommends is always first, even when it is empty. Take row 2, with positions 12, 5,
// 13: the first Top 10 holds site 1 and is collapsed, Top UK holds site 2, and a second Top 10
// holds site 3. Only the second Top 10 is expanded. In row 4, site 1 (position 9) joins
// Recommends, and every later position up to 0 lands in Top 10.
TEST(SitesView, SectionsFollowTheSiteOrder)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> positions;
        std::string outline;
    } rows[] = {
        {"every section, 3 stays in Top 10",
         {"1", "5", "12", "3", "99"},
         "Daubmate Recommends+(1) Top UK+(2) Top 10+(3,4) My Favorites-(5)"},
        {"re-entering Top 10 opens a second one, only that one expanded",
         {"12", "5", "13"},
         "Daubmate Recommends+() Top 10-(1) Top UK+(2) Top 10+(3)"},
        {"no sites still shows Daubmate Recommends", {}, "Daubmate Recommends+()"},
        {"range edges: 9 and 99+ stay, 10 and 98 are Top 10",
         {"9", "10", "98", "100", "-4", "0"},
         "Daubmate Recommends+(1) Top 10+(2,3,4,5,6)"},
        {"two Top UK runs", {"5", "99", "5"}, "Daubmate Recommends+() Top UK-(1) My Favorites-(2) Top UK+(3)"},
        {"a position that is no number stays in the current section",
         {"12", "abc", "", "7"},
         "Daubmate Recommends+() Top 10+(1,2,3,4)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Outline(ComposeSitesView(SitesAt(row.positions))), row.outline);
    }
}

TEST(SitesView, SiteNodeCheckBoxesAndLinkLine)
{
    TSite site = MakeSite("42", "12", "N");
    site.Name = "Bingo <i>Hall</i>";
    site.AlertTournament = false;
    site.AlertDeposit = false;
    const std::vector<TreeNodeValue> nodes = ComposeSitesView({site});

    const int siteNode = SiteNodeIndex(nodes, "42");
    ASSERT_GE(siteNode, 0);
    // The name is inserted with its markup as given. The "idx:12" image follows the name because
    // the status is "N".
    EXPECT_EQ(nodes[siteNode].Text, "<!-i42--><font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">Bingo <i>Hall</i>"
                                    "</font> <img src=\"idx:12\">");
    EXPECT_EQ(nodes[siteNode].Level, 1);
    EXPECT_FALSE(nodes[siteNode].Expanded);

    // The four check boxes come in s, t, j, d order, ticked or clear to match the site's flags,
    // followed by the link line with Browse (l3), Goto (l1) and Register (l2).
    const auto children = ChildrenOf(nodes, siteNode);
    ASSERT_EQ(children.size(), 5u);
    const std::pair<const char*, int> expected[] = {
        {"<!-s42-->Special Event Alert", TreeNodeValue::CheckBoxTicked},
        {"<!-t42-->Tournament Alert", TreeNodeValue::CheckBoxClear},
        {"<!-j42-->Jackpot Alert", TreeNodeValue::CheckBoxTicked},
        {"<!-d42-->Deposit Promo", TreeNodeValue::CheckBoxClear},
        {"<a href=\"l3:42\">Browse</a> / <a href=\"l1:42\">Goto</a> / <a href=\"l2:42\">Register</a>",
         TreeNodeValue::NoCheckBox},
    };
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(children[i]->Text, expected[i].first);
        EXPECT_EQ(children[i]->Image, expected[i].second);
        EXPECT_EQ(children[i]->Level, 2);
    }
}

TEST(SitesView, FavouriteHasOnlyTheLinkLine)
{
    // A favourite gets no check boxes, only the link line.
    const std::vector<TreeNodeValue> nodes = ComposeSitesView({MakeSite("7", "99")});
    const auto children = ChildrenOf(nodes, SiteNodeIndex(nodes, "7"));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->Text.rfind("<a href=\"l3:7\">Browse</a>", 0), 0u);
    EXPECT_EQ(children[0]->Image, TreeNodeValue::NoCheckBox);
}

TEST(SitesView, NewBadgeOnlyForStatusN)
{
    const struct
    {
        const char* status;
        bool badge;
    } rows[] = {{"N", true}, {"", false}, {"n", false}, {"NEW", false}, {"Y", false}};
    // Only the exact, upper-case status "N" adds the badge.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        const std::vector<TreeNodeValue> nodes = ComposeSitesView({MakeSite("1", "1", row.status)});
        const std::string& text = nodes[SiteNodeIndex(nodes, "1")].Text;
        EXPECT_EQ(text.find("idx:12") != std::string::npos, row.badge);
    }
}

TEST(ContactsView, SortedByNameDeletedHiddenFacesByPresence)
{
    std::vector<TContacts> contacts(4);
    contacts[0] = {"11", "zed", true, false, nullptr};
    contacts[1] = {"12", "Amy", false, false, nullptr};
    contacts[2] = {"13", "bob", false, true, nullptr};
    contacts[3] = {"14", "carl", true, false, nullptr};
    // Deleted bob gets no node. The header comes first and is expanded, and the contacts follow
    // sorted by name. The number in each tag is the contact's index in `contacts`, not its row in
    // the view, so carl's node at row 2 reads back 3. On-line contacts get face idx:5 and off-line
    // ones idx:4.
    const std::vector<TreeNodeValue> nodes = ComposeContactsView(contacts);

    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].Text, "<font face=\"Tahoma\" size=\"10\" color=\"clPurple\"><b>Contacts</b></font>");
    EXPECT_TRUE(nodes[0].Expanded);
    const char* expected[] = {
        "<font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\"><!-Amy*^*1--><img src=\"idx:4\"> Amy</font>",
        "<font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\"><!-carl*^*3--><img src=\"idx:5\"> carl</font>",
        "<font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\"><!-zed*^*0--><img src=\"idx:5\"> zed</font>",
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(nodes[i + 1].Text, expected[i]);
        EXPECT_EQ(nodes[i + 1].Parent, 0);
    }
    EXPECT_EQ(ContactIndexOfNode(nodes[2].Text), 3);
}

TEST(ContactsView, NameCannotFakeAnotherContactsIndex)
{
    std::vector<TContacts> contacts(2);
    contacts[0] = {"11", "ann", false, false, nullptr};
    contacts[1] = {"12", "x*^*0-->", false, false, nullptr};
    const std::vector<TreeNodeValue> nodes = ComposeContactsView(contacts);
    ASSERT_EQ(nodes.size(), 3u);
    // Even though the name contains the tag's separator and closing marks, the node still reads
    // back index 1, and the name appears unchanged after the image.
    EXPECT_EQ(ContactIndexOfNode(nodes[2].Text), 1);
    EXPECT_NE(nodes[2].Text.find("> x*^*0-->"), std::string::npos);
}

TEST(KeepExpansion, ByPositionForNodesBothTreesHave)
{
    const struct
    {
        const char* name;
        std::vector<bool> old;
        std::vector<bool> built;
        std::vector<bool> result;
    } rows[] = {
        {"old tree empty keeps the built state", {}, {true, false}, {true, false}},
        {"old tree of one node keeps the built state", {false}, {true, true}, {true, true}},
        {"extra new nodes keep their built state", {false, true}, {true, false, true}, {false, true, true}},
        {"extra old nodes are ignored", {false, true, true, true}, {true, false}, {false, true}},
    };
    // When the old tree has two or more nodes, node i takes the old expansion for every i below
    // both lengths. An old tree of zero or one node leaves the whole built state unchanged, as
    // rows 1 and 2 show.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TreeNodeValue> nodes(row.built.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i].Expanded = row.built[i];
        KeepExpansion(nodes, row.old);
        for (size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(nodes[i].Expanded, row.result[i]) << "node " << i;
    }
}
