/*
 * Turns site and contact lists into flat lists of tree nodes, parents before children, each node's
 * text in the tree's mini-HTML with a hidden "<!-…-->" tag that carries a site ID or contact
 * index. ComposeSitesView walks the sites in the order given and opens a new root section whenever
 * a site's position enters another range. ComposeContactsView filters and sorts contacts under one
 * root. Every node is appended through AddNode, so each Level follows from its parent's.
 * KeepExpansion copies expansion from an earlier tree by place in the list, not by content.
 */
#include "sites/TreeComposer.h"

#include "service/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {
constexpr int FavouritePosition = 99;
constexpr int TopUkPosition = 5;

enum class Section
{
    Recommends,
    TopUk,
    Top10,
    Favorites,
};

std::string SectionText(const char* title)
{
    return std::string("<font face=\"Tahoma\" size=\"10\" color=\"clPurple\"><b>") + title + "</b></font>";
}

// Appends a node and returns its index. The parent must already be in the list, because its Level
// is read to set the child's: parent -1 gives level 0, and a child of a level-0 node gets level 1.
int AddNode(std::vector<TreeNodeValue>& nodes, int parent, std::string text, int image = TreeNodeValue::NoCheckBox)
{
    TreeNodeValue node;
    node.Parent = parent;
    node.Level = parent < 0 ? 0 : nodes[parent].Level + 1;
    node.Text = std::move(text);
    node.Image = image;
    nodes.push_back(std::move(node));
    return static_cast<int>(nodes.size()) - 1;
}

int CheckImage(bool ticked)
{
    return ticked ? TreeNodeValue::CheckBoxTicked : TreeNodeValue::CheckBoxClear;
}

// Compares after tolower, byte by byte. The cast to unsigned char keeps Windows-1252 bytes above
// 0x7F from reaching tolower as negative values.
bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}
// A name inside a hidden tag must neither end the tag nor fake the contact index marker; the
// shown name after the tag stays as it is.
std::string TagSafe(std::string name)
{
    // Example: the name "a>b*c" becomes "a_b_c" in the tag, so the only '*' characters left in the
    // tag are those of the "*^*" marker that follows.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '>' || c == '*'; }, '_');
    return name;
}
} // namespace

// Only 4, 5 and 12 have a text; they are the idx values used below for the off-line face, the
// on-line face and the new-site badge.
std::string TreeImageText(int index)
{
    switch (index) {
    case 4:
        return "off-line";
    case 5:
        return "on-line";
    case 12:
        return "new";
    default:
        return {};
    }
}

// After Trim, one leading '+' is dropped because from_chars rejects it. Example: " +12 " gives 12
// and true, "12a" fails on the trailing 'a', and a number beyond int range makes from_chars fail.
bool PositionValue(const std::string& position, int& value)
{
    std::string text = Trim(position);
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), last, value);
    return !text.empty() && ec == std::errc() && ptr == last;
}

std::vector<TreeNodeValue> ComposeSitesView(const std::vector<TSite>& sites)
{
    std::vector<TreeNodeValue> nodes;
    // One site adds at most six nodes: itself, four alert boxes and the link line. The two extra
    // slots cover section roots; more sections only cost a reallocation.
    nodes.reserve(2 + sites.size() * 6);
    const int recommends = AddNode(nodes, -1, SectionText("Daubmate Recommends"));
    int current = recommends;
    Section currentSection = Section::Recommends;
    // Re-entering Top UK or Top 10 opens a fresh root, so these hold the latest root of each for
    // the expansion at the end.
    int lastTopUk = -1;
    int lastTop10 = -1;

    for (const TSite& site : sites) {
        int p = 0;
        // A code that is not a number leaves the site in the current section, like any other
        // position outside the section ranges, so one bad entry cannot hide the sites after it.
        const bool numeric = PositionValue(site.Position, p);
        // Trace of positions 5, 5, 12, 99, 5: the first 5 opens Top UK, the second stays in it, 12
        // opens Top 10, 99 opens My Favorites, and the last 5 opens a second Top UK, which is the
        // one expanded. Codes 1–4, 6–9 or above 99 open nothing.
        if (numeric && p == TopUkPosition && currentSection != Section::TopUk) {
            current = lastTopUk = AddNode(nodes, -1, SectionText("Top UK"));
            currentSection = Section::TopUk;
        } else if (numeric && p > 9 && p < FavouritePosition && currentSection != Section::Top10) {
            current = lastTop10 = AddNode(nodes, -1, SectionText("Top 10"));
            currentSection = Section::Top10;
        } else if (numeric && p == FavouritePosition && currentSection != Section::Favorites) {
            current = AddNode(nodes, -1, SectionText("My Favorites"));
            currentSection = Section::Favorites;
        }

        std::string text =
            "<!-i" + site.ID + "--><font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">" + site.Name + "</font>";
        if (site.Status == "N")
            text += " <img src=\"idx:12\">";
        const int siteNode = AddNode(nodes, current, std::move(text));
        // The test uses the parsed number rather than IsFavourite, so " 99" or "+99" also lose
        // their alert boxes here, just as they open My Favorites.
        if (!(numeric && p == FavouritePosition)) {
            // The letter after "<!-" differs per alert kind (s, t, j, d) and the site ID follows,
            // so each box's tag is distinct for each site and kind.
            AddNode(nodes, siteNode, "<!-s" + site.ID + "-->Special Event Alert", CheckImage(site.AlertEvent));
            AddNode(nodes, siteNode, "<!-t" + site.ID + "-->Tournament Alert", CheckImage(site.AlertTournament));
            AddNode(nodes, siteNode, "<!-j" + site.ID + "-->Jackpot Alert", CheckImage(site.AlertJackpot));
            AddNode(nodes, siteNode, "<!-d" + site.ID + "-->Deposit Promo", CheckImage(site.AlertDeposit));
        }
        AddNode(nodes, siteNode,
                "<a href=\"l3:" + site.ID + "\">Browse</a> / <a href=\"l1:" + site.ID +
                    "\">Goto</a> / <a href=\"l2:" + site.ID + "\">Register</a>");
    }

    // My Favorites and earlier repeats of Top UK or Top 10 stay collapsed.
    nodes[recommends].Expanded = true;
    if (lastTop10 >= 0)
        nodes[lastTop10].Expanded = true;
    if (lastTopUk >= 0)
        nodes[lastTopUk].Expanded = true;
    return nodes;
}

std::vector<TreeNodeValue> ComposeContactsView(const std::vector<TContacts>& contacts)
{
    std::vector<std::string> items;
    items.reserve(contacts.size());
    for (size_t k = 0; k < contacts.size(); ++k) {
        const TContacts& contact = contacts[k];
        // k still counts deleted contacts, so the tag index is the position in the full contacts
        // vector, not in the shown list.
        if (contact.Deleted)
            continue;
        items.push_back("<!-" + TagSafe(contact.UserName) + "*^*" + std::to_string(k) +
                        "--><img src=\"idx:" + (contact.Online ? "5" : "4") + "\"> " + contact.UserName);
    }
    // Items start with the tag-safe name, so sorting whole strings orders by name, and the index
    // digits after "*^*" break ties as text. Example: "bob" at 9 and "Bob" at 10 match until '9'
    // against '1', so index 10 comes first.
    std::stable_sort(items.begin(), items.end(), LessIgnoringCase);

    std::vector<TreeNodeValue> nodes;
    nodes.reserve(items.size() + 1);
    const int root = AddNode(nodes, -1, SectionText("Contacts"));
    for (std::string& item : items)
        AddNode(nodes, root, "<font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">" + std::move(item) + "</font>");
    nodes[root].Expanded = true;
    return nodes;
}

void KeepExpansion(std::vector<TreeNodeValue>& nodes, const std::vector<bool>& oldExpanded)
{
    // With zero or one old node, the new tree keeps the expansion the composer gave it.
    if (oldExpanded.size() <= 1)
        return;
    // States go by index only: if a node is inserted earlier in the list, each later node takes
    // the state its predecessor had.
    const size_t count = std::min(nodes.size(), oldExpanded.size());
    for (size_t i = 0; i < count; ++i)
        nodes[i].Expanded = oldExpanded[i];
}
