// The three markup controls driven on the offscreen platform: what a click, a key or a new
// item does.
#include "markup/DrawMarkup.h"
#include "markup/MarkupNodeMenu.h"
#include "markup/QtCanvas.h"
#include "markup/TMarkupListBox.h"
#include "markup/TMarkupPopup.h"
#include "markup/TMarkupTreeView.h"
#include "platform/DesktopOpener.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// One OnCheckBoxClick report: Ticked is the state the box was left in, so a click on a ticked box
// reports false, as the band test checks.
struct CheckEvent
{
    QTreeWidgetItem* Node;
    bool Ticked;
};

// Builds a section, a site under it, and under the site a ticked check node and a node with three
// links. It then expands and shows the tree and logs every check-box and anchor event in the order
// raised, so tests can compare whole sequences.
class MarkupTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tree.resize(320, 240);
        m_tree.setIndentation(19);
        QTreeWidgetItem* section = m_tree.AddNode(
            nullptr, "<font face=\"Tahoma\" size=\"10\" color=\"clPurple\"><b>Daubmate Recommends</b></font>");
        // The hidden "<!-i12-->" and "<!-j12-->" prefixes drop out of the native text, as the
        // stripped-text test shows.
        m_site =
            m_tree.AddNode(section, "<!-i12--><font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">Bingo Hall</font>");
        m_check = m_tree.AddNode(m_site, "<!-j12-->Jackpot Alert");
        // Ticking adds the check image and seven trailing blanks to the native text; the first
        // test checks both.
        m_tree.SetNodeCheck(m_check, true);
        // Anchor positions in the click tests are found by adding the widths of "Browse" and " /
        // ", so this exact text is relied on.
        m_links = m_tree.AddNode(m_site, "<a href=\"l3:12\">Browse</a> / <a href=\"l1:12\">Goto</a> / "
                                         "<a href=\"l2:12\">Register</a>");
        // Rows under a collapsed parent have no visual rect, so every helper below needs all nodes
        // expanded.
        m_tree.expandAll();
        // Assigned after SetNodeCheck, so whatever the setup raises is not logged and every test
        // starts with empty logs.
        m_tree.OnCheckBoxClick = [this](TMarkupTreeView&, QTreeWidgetItem* node, bool ticked) {
            m_checks.push_back({node, ticked});
        };
        m_tree.OnAnchorClick = [this](TMarkupTreeView&, QTreeWidgetItem*, const std::string& anchor) {
            m_anchors.push_back(anchor);
        };
        m_tree.show();
        // Clicks and visualItemRect need a laid-out, exposed viewport; the wait makes sure of that
        // before any test runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tree));
    }
    // A point 8 pixels into the row, where the check or radio image is drawn left of the markup; a
    // left click here toggles the box.
    QPoint InBand(QTreeWidgetItem* node) const
    {
        const QRect area = m_tree.visualItemRect(node);
        return {area.left() + 8, area.center().y()};
    }
    // MarkupLeft gives the x where the node's markup starts in that row; the extra pixel matches
    // the engine starting lines one pixel in, so dx counts from the first drawn pixel.
    QPoint OnText(QTreeWidgetItem* node, int dx) const
    {
        const QRect area = m_tree.visualItemRect(node);
        return {TMarkupTreeView::MarkupLeft(area, node) + 1 + dx, area.center().y()};
    }
    void Click(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
    {
        // Mouse input goes to the viewport, in the viewport coordinates the helpers above return.
        QTest::mouseClick(m_tree.viewport(), button, {}, pos);
    }

    TMarkupTreeView m_tree{nullptr, QString()};
    QTreeWidgetItem* m_site = nullptr;
    QTreeWidgetItem* m_check = nullptr;
    QTreeWidgetItem* m_links = nullptr;
    std::vector<CheckEvent> m_checks;
    std::vector<std::string> m_anchors;
};

TEST_F(MarkupTree, NativeTextIsTheStrippedMarkup)
{
    EXPECT_EQ(m_site->text(0), "Bingo Hall");
    EXPECT_EQ(m_check->text(0), "Jackpot Alert       ") << "seven blanks make room for the box";
    EXPECT_EQ(TMarkupTreeView::ImageIndex(m_check), TMarkupTreeView::CheckTicked);
    // A one-line node in the default font is 16 pixels high.
    EXPECT_EQ(m_tree.visualItemRect(m_site).height(), 16);
}

TEST_F(MarkupTree, CheckBandTogglesAndTheTextDoesNot)
{
    Click(InBand(m_check));
    ASSERT_EQ(m_checks.size(), 1u);
    EXPECT_EQ(m_checks[0].Node, m_check);
    EXPECT_FALSE(m_checks[0].Ticked);
    EXPECT_EQ(TMarkupTreeView::ImageIndex(m_check), TMarkupTreeView::CheckClear);

    // Twenty pixels into the text is well past the band: the click only selects the node.
    Click(OnText(m_check, 20));
    EXPECT_EQ(m_checks.size(), 1u) << "a click on the text leaves the box alone";
    EXPECT_EQ(m_tree.currentItem(), m_check);

    // The main window passes a right press on as a left press.
    m_tree.OnMouseDown = [](TMarkupTreeView& tree, Qt::MouseButton button, const QPoint& pos) {
        if (button == Qt::RightButton)
            tree.PressLeftAt(pos);
    };
    // Without the hook a right press would not toggle; here it is replayed as a left press in the
    // band and ticks the box again.
    Click(InBand(m_check), Qt::RightButton);
    ASSERT_EQ(m_checks.size(), 2u);
    EXPECT_TRUE(m_checks[1].Ticked);
    EXPECT_EQ(TMarkupTreeView::ImageIndex(m_check), TMarkupTreeView::CheckTicked);
}

TEST_F(MarkupTree, SpaceTogglesOnlyBoxes)
{
    m_tree.setCurrentItem(m_check);
    QTest::keyClick(&m_tree, Qt::Key_Space);
    ASSERT_EQ(m_checks.size(), 1u);
    EXPECT_FALSE(m_checks[0].Ticked);

    m_tree.setCurrentItem(m_site);
    // Space on a node without a box raises nothing and leaves it without a box.
    QTest::keyClick(&m_tree, Qt::Key_Space);
    EXPECT_EQ(m_checks.size(), 1u);
    EXPECT_EQ(TMarkupTreeView::ImageIndex(m_site), TMarkupTreeView::NoCheck);
}

TEST_F(MarkupTree, EnterAndTheMenuKeysActOnTheCurrentNode)
{
    int doubleClicks = 0;
    std::vector<QTreeWidgetItem*> menus;
    m_tree.OnDblClick = [&](TMarkupTreeView&) { ++doubleClicks; };
    m_tree.OnKeyboardMenu = [&](TMarkupTreeView&, QTreeWidgetItem* node, const QPoint&) { menus.push_back(node); };
    m_tree.setCurrentItem(m_site);
    QTest::keyClick(&m_tree, Qt::Key_Return);
    EXPECT_EQ(doubleClicks, 1) << "Enter is the double click";
    // Shift+F10 and the keyboard menu event each report the current node. The mouse menu event and
    // a plain F10 report nothing, so the log stays at two entries.
    QTest::keyClick(&m_tree, Qt::Key_F10, Qt::ShiftModifier);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QCoreApplication::sendEvent(m_tree.viewport(), &menuKey);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(0, 0), QPoint(0, 0));
    QCoreApplication::sendEvent(m_tree.viewport(), &mouse);
    EXPECT_EQ(menus, (std::vector<QTreeWidgetItem*>{m_site, m_site})) << "the mouse opens its menu on its own";
    QTest::keyClick(&m_tree, Qt::Key_F10);
    EXPECT_EQ(menus.size(), 2u);
}

TEST_F(MarkupTree, NodeMenuOffersTheLinksAndBoxesOfTheNodeAndItsLeaves)
{
    QMenu menu;
    // The site's links come before its box even though the check node was added first: links, then
    // boxes.
    AddNodeActions(m_tree, m_site, menu);
    QStringList captions;
    for (QAction* action : menu.actions())
        captions << action->text();
    EXPECT_EQ(captions, QStringList({"Browse", "Goto", "Register", "Jackpot Alert"}));
    QAction* jackpot = menu.actions().at(3);
    // The box action mirrors the node's ticked state. Triggering it unticks the node, just as a
    // click in the band does.
    EXPECT_TRUE(jackpot->isCheckable() && jackpot->isChecked());
    menu.actions().at(1)->trigger();
    jackpot->trigger();
    EXPECT_EQ(m_anchors, std::vector<std::string>{"l1:12"});
    ASSERT_EQ(m_checks.size(), 1u);
    EXPECT_EQ(m_checks[0].Node, m_check);
    EXPECT_FALSE(m_checks[0].Ticked);

    QMenu section;
    // The section's only child has children of its own, so the section has no leaves and gets no
    // actions.
    AddNodeActions(m_tree, m_tree.topLevelItem(0), section);
    EXPECT_TRUE(section.actions().isEmpty()) << "a section's site is no leaf of it";
}

TEST_F(MarkupTree, AnchorsRaiseTheirTarget)
{
    // A canvas on the viewport with the tree's palette and base font measures runs with the widths
    // the tree draws with.
    QtCanvas canvas(m_tree.viewport(), m_tree.palette(), m_tree.BaseFont());
    const int browse = canvas.TextExtent("Browse").Width;
    const int slash = canvas.TextExtent(" / ").Width;
    // Three pixels into "Browse", then three into "Goto" after "Browse" and " / ". The next click
    // falls on the separator and the last is far right of the text, so only two anchors are
    // raised.
    Click(OnText(m_links, 3));
    Click(OnText(m_links, browse + slash + 3));
    Click(OnText(m_links, browse + 1)); // on the " / " between two links
    Click(OnText(m_links, 280));        // beside the links
    EXPECT_EQ(m_anchors, (std::vector<std::string>{"l3:12", "l1:12"}));

    m_tree.setCurrentItem(m_links);
    // Selection changes the drawing colours but not the anchor layout, so hit testing still finds
    // the first link.
    EXPECT_EQ(m_tree.AnchorAt(m_links, OnText(m_links, 3)), "l3:12") << "a selected node keeps its anchors";
}

TEST_F(MarkupTree, PointerOverAnchorsShowsTheHandAndReportsEnterAndExit)
{
    std::vector<std::string> events;
    m_tree.OnAnchorEnter = [&](TMarkupTreeView&, QTreeWidgetItem*, const std::string& a) { events.push_back("+" + a); };
    m_tree.OnAnchorExit = [&](TMarkupTreeView&, QTreeWidgetItem*, const std::string& a) { events.push_back("-" + a); };
    QtCanvas canvas(m_tree.viewport(), m_tree.palette(), m_tree.BaseFont());
    const int gotoAt = canvas.TextExtent("Browse").Width + canvas.TextExtent(" / ").Width + 3;
    QTest::mouseMove(m_tree.viewport(), OnText(m_links, 3));
    EXPECT_EQ(m_tree.viewport()->cursor().shape(), Qt::PointingHandCursor);
    // Moving within the same anchor raises no event. Moving onto the next one raises the old
    // anchor's exit before the new one's enter, and leaving the links raises the last exit.
    QTest::mouseMove(m_tree.viewport(), OnText(m_links, 4)); // same anchor: nothing new
    QTest::mouseMove(m_tree.viewport(), OnText(m_links, gotoAt));
    QTest::mouseMove(m_tree.viewport(), OnText(m_links, 280));
    EXPECT_NE(m_tree.viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(events, (std::vector<std::string>{"+l3:12", "-l3:12", "+l1:12", "-l1:12"}));
}

TEST_F(MarkupTree, RadioButtonsSwitchWithinTheirParent)
{
    // Both radios are children of the site, so they form one group.
    QTreeWidgetItem* a = m_tree.AddNode(m_site, "first");
    QTreeWidgetItem* b = m_tree.AddNode(m_site, "second");
    m_tree.SetImageIndex(a, TMarkupTreeView::RadioOff);
    m_tree.SetImageIndex(b, TMarkupTreeView::RadioOn);
    int radios = 0;
    m_tree.OnRadioClick = [&](TMarkupTreeView&, QTreeWidgetItem* node) {
        EXPECT_EQ(node, a);
        ++radios;
    };
    // A click in the band turns a on, turns its sibling b off and raises OnRadioClick once for a.
    Click(InBand(a));
    EXPECT_EQ(radios, 1);
    EXPECT_EQ(TMarkupTreeView::ImageIndex(a), TMarkupTreeView::RadioOn);
    EXPECT_EQ(TMarkupTreeView::ImageIndex(b), TMarkupTreeView::RadioOff);
    Click(InBand(a));
    EXPECT_EQ(radios, 1) << "a radio button that is on stays on";
}

// The alert popup's size, sliding into a work area whose bottom is at 1000.
struct SlidingPopup
{
    // WorkArea stands in for the screen, so the start and end of the slide do not depend on the
    // display: the popup starts at the bottom, 1000, and ends 225 higher, at 775.
    SlidingPopup()
    {
        popup.PopupWidth = 210;
        popup.PopupHeight = 225;
        popup.WorkArea = [] { return QRect(0, 0, 1600, 1000); };
    }
    QWidget owner;
    // owner is declared first, so it is built before the popup that takes its address and
    // destroyed after it.
    TMarkupPopup popup{&owner, QString()};
};

TEST(MarkupPopup, SlidesInTwentyPixelsAtATime)
{
    SlidingPopup sliding;
    TMarkupPopup& popup = sliding.popup;
    std::vector<int> tops;
    std::vector<int> waits;
    // Each delay of the slide goes through Wait; logging the top there records where the window
    // was before each step.
    popup.Wait = [&](int ms) {
        waits.push_back(ms);
        tops.push_back(popup.Window()->y());
    };
    popup.SetText({"<b>Hello</b>"});
    popup.SlideIn();
    tops.push_back(popup.Window()->y());
    // Twelve steps of 20 from 1000 reach 780; the next step would pass 775, so the last move stops
    // at 775 with no wait after it.
    const std::vector<int> expected = {1000, 980, 960, 940, 920, 900, 880, 860, 840, 820, 800, 780, 775};
    EXPECT_EQ(tops, expected);
    EXPECT_EQ(waits, std::vector<int>(12, 50));
    // The window sits 20 pixels in from the work area's right edge: 1600 - 210 - 20 = 1370.
    EXPECT_EQ(popup.Window()->x(), 1600 - 210 - 20);
    EXPECT_EQ(popup.Window()->height(), 225);
    EXPECT_TRUE(popup.Window()->isVisible());
    popup.HidePopup();
    EXPECT_FALSE(popup.Window()->isVisible());
}

TEST(MarkupPopup, ASlideInStartedWhileRisingLeavesTheWindowWhereItArrived)
{
    // A link clicked while the window rises hides it and slides in the next message (or only
    // hides it) from inside the rise; the outer rise must follow the window, not its own count.
    struct Row
    {
        const char* name;
        bool slideAgain;
        std::vector<int> tops;
        bool visible;
    };
    const Row rows[] = {
        {"next message", true, {1000, 980, 960, 1000, 980, 960, 940, 920, 900, 880, 860, 840, 820, 800, 780}, true},
        {"closed", false, {1000, 980, 960}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SlidingPopup sliding;
        TMarkupPopup& popup = sliding.popup;
        std::vector<int> tops;
        popup.Wait = [&](int) {
            tops.push_back(popup.Window()->y());
            // Only the third call sees exactly three tops, so the restart happens once even though
            // the inner slide calls Wait again.
            if (tops.size() == 3) {
                popup.HidePopup();
                if (row.slideAgain)
                    popup.SlideIn();
            }
        };
        popup.SlideIn();
        EXPECT_EQ(tops, row.tops);
        EXPECT_EQ(popup.Window()->isVisible(), row.visible);
        if (row.visible) {
            EXPECT_EQ(popup.Window()->y(), 775);
        }
    }
}

TEST(MarkupPopup, RaisesAnAnchorOncePerClickAndNothingForText)
{
    QWidget owner;
    TMarkupPopup popup(&owner, QString());
    popup.PopupWidth = 210;
    popup.PopupHeight = 120;
    // The first line holds only the close anchor and a line break; the second line is plain text.
    popup.SetText({"<a href=\"close\">[ close ]</a><br>", "plain text of the message"});
    std::vector<std::string> clicked;
    popup.OnAnchorClick = [&](TMarkupPopup&, const std::string& anchor) { clicked.push_back(anchor); };
    popup.ShowPopup();
    TMarkupPopupWindow* window = popup.Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The click points use the window's own font height: text.top() + line / 2 is the middle of
    // the first line, and one more line down is the middle of the second.
    const int line = QFontMetrics(window->font(), window).height();
    const QRect text = window->TextRect();

    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(text.left() + 6, text.top() + line + line / 2));
    EXPECT_TRUE(clicked.empty());
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(text.left() + 6, text.top() + line / 2));
    EXPECT_EQ(clicked, std::vector<std::string>{"close"});
    // The click raises the anchor without moving keyboard focus into the popup window.
    EXPECT_FALSE(window->hasFocus());

    // Lines are joined without separator: the second continues the first.
    popup.SetText({"one", "two"});
    EXPECT_EQ(window->Text, "onetwo");
}

TEST(MarkupPopup, AutoSizeFitsTheTextPlusBorderAndMargin)
{
    QWidget owner;
    TMarkupPopup popup(&owner, QString());
    popup.PopupWidth = 300;
    popup.PopupHeight = 300;
    popup.BorderSize = 3;
    popup.SetText({"<b>Hello</b> world<br>", "second line"});
    popup.ShowPopup();
    // With AutoSize off, ShowPopup keeps PopupWidth and PopupHeight whatever the text needs.
    EXPECT_EQ(popup.Window()->size(), QSize(300, 300)) << "without AutoSize the set size stays";

    popup.AutoSize = true;
    popup.ShowPopup();
    QtCanvas canvas(popup.Window(), popup.Window()->palette(), QtCanvas::FromQFont(popup.Font, Qt::black));
    // The height of "gh" is taken as one line, since it covers both the ascent and the descent.
    const int line = canvas.TextExtent("gh").Height;
    MarkupFont bold = canvas.GetFont();
    bold.Bold = true;
    // "second line" is plain, so it is measured before the bold font is set. The font is set back
    // before " " and "world", which lie outside <b>.
    const int second = canvas.TextExtent("second line").Width;
    canvas.SetFont(bold);
    const int first = canvas.TextExtent("Hello").Width;
    canvas.SetFont(QtCanvas::FromQFont(popup.Font, Qt::black));
    const int width = std::max(first + canvas.TextExtent(" ").Width + canvas.TextExtent("world").Width, second);
    // The wider line plus the border on each side (2 * 3) plus 16 more. The height is two lines
    // plus the same 22 pixels.
    EXPECT_EQ(popup.Window()->size(), QSize(width + 2 * 3 + 16, 2 * line + 2 * 3 + 16));
}

class RecordingOpener : public DesktopOpener
{
public:
    // Stands in for the desktop: records each address and reports success without opening
    // anything.
    bool Open(const std::string& url) override
    {
        Opened.push_back(url);
        return true;
    }
    std::vector<std::string> Opened;
};

class MarkupList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_list.resize(305, 169);
        m_list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
        // m_line is the list font's line height, the unit that item heights are built from.
        m_line = QFontMetrics(m_list.font(), m_list.viewport()).height();
    }
    int Width(const std::string& text)
    {
        // Measures with the list's base font on its viewport, as the items are drawn, so the
        // widths match the layout.
        QtCanvas canvas(m_list.viewport(), m_list.palette(), m_list.BaseFont());
        return canvas.TextExtent(text).Width;
    }

    RecordingOpener m_opener;
    // The list keeps a reference to m_opener, which is declared first, so the opener is built
    // before the list and outlives it.
    TMarkupListBox m_list{m_opener, nullptr, QString()};
    int m_line = 0;
};

TEST_F(MarkupList, ItemHeightsFollowTheWrappedText)
{
    // Only the client height counts, the frame excluded; the tallest item is cut to it.
    const int client = m_list.height() - 2 * m_list.frameWidth();
    m_list.AddItem("For your security, never send your personal information through Daubmate while chatting.");
    m_list.AddItem("<font color=\"clBlack\"><b>Ann (01:15:00): </b></font>");
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "line<br>";
    m_list.AddItem(lines);

    EXPECT_GT(m_list.ItemHeightOf(0), m_line + 4) << "the long notice wraps";
    // Each item is a whole number of lines plus 4 pixels of padding.
    EXPECT_EQ((m_list.ItemHeightOf(0) - 4) % m_line, 0);
    EXPECT_EQ(m_list.ItemHeightOf(1), m_line + 4);
    EXPECT_EQ(m_list.ItemHeightOf(2), std::min(client, 251) + 4) << "cut at the client height";
    EXPECT_EQ(m_list.visualItemRect(m_list.item(1)).height(), m_line + 4);
}

TEST_F(MarkupList, ItemsAreMeasuredNarrowerOnceAScrollBarIsNeeded)
{
    // Two words that fit a line 4 pixels narrower than the list but not one a scroll bar
    // narrower.
    const int client = m_list.width() - 2 * m_list.frameWidth();
    // The client width less 4 pixels less the pixel lines start at; withBar takes the scroll-bar
    // extent off instead.
    const int withoutBar = client - 4 - 1;
    const int withBar = client - m_list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_list) - 1;
    std::string text;
    for (int n = 1; n < 200 && text.empty(); ++n) {
        const std::string candidate = std::string(static_cast<size_t>(n), 'x') + " " + "yy";
        // Measured as two runs, the way the engine measures them, rather than as one string.
        const int total = Width(std::string(static_cast<size_t>(n), 'x') + " ") + Width("yy");
        // The first n whose width falls between the two limits is kept, and the loop ends once
        // text is set.
        if (total >= withBar && total < withoutBar)
            text = candidate;
    }
    ASSERT_FALSE(text.empty());
    // Ten items of the nominal 16 pixels fit the 169-pixel list, the eleventh does not.
    for (int i = 0; i < 9; ++i)
        m_list.AddItem("short");
    m_list.AddItem(text);
    m_list.AddItem(text);
    // Item 9 is still the tenth item, measured while no bar is needed, so it stays on one line.
    // Item 10 needs the bar, is measured narrower and wraps; item 9 is not measured again.
    EXPECT_EQ(m_list.ItemHeightOf(9), m_line + 4);
    EXPECT_EQ(m_list.ItemHeightOf(10), 2 * m_line + 4);
}

TEST_F(MarkupList, AnchorsOpenAddressesOrRaiseTheEvent)
{
    std::vector<std::pair<int, std::string>> raised;
    m_list.OnAnchorClick = [&](TMarkupListBox&, int index, const std::string& target) {
        raised.emplace_back(index, target);
    };
    m_list.AddItem("plain");
    m_list.AddItem("<a href=\"http://bingo.example/\">web</a> and <a href=\"mailto:ann@example.com\">mail</a> or "
                   "<a href=\"42\">local</a>");
    const QRect item = m_list.visualItemRect(m_list.item(1));
    const int y = item.top() + m_line / 2;
    const int x0 = item.left() + 3; // 2 into the item, 1 more where lines start
    // The runs before the mail link are "web", the blank after the anchor and "and ", each
    // measured separately.
    const int mail = x0 + Width("web") + Width(" ") + Width("and ");
    const int local = mail + Width("mail") + Width(" ") + Width("or ");
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(x0 + 3, y));
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(mail + 3, y));
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(local + 3, y));
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(item.right() - 5, y));
    // Web and mail addresses go to the opener and are not raised; the bare target "42" is raised
    // with its item index, 1.
    EXPECT_EQ(m_opener.Opened, (std::vector<std::string>{"http://bingo.example/", "mailto:ann@example.com"}));
    EXPECT_EQ(raised, (std::vector<std::pair<int, std::string>>{{1, "42"}}));
    EXPECT_EQ(m_list.ItemIndex(), 1) << "a press beside the anchors selects the item";
}

TEST_F(MarkupList, OnlyWebAndMailAnchorsReachTheDesktop)
{
    // Chat text is written by other users: no other scheme may reach a desktop handler.
    struct Row
    {
        const char* target;
        bool opened;
        bool raised;
    };
    const Row rows[] = {
        {"http://bingo.example/", true, false},  {"HTTPS://bingo.example/", true, false},
        {"MailTo:ann@example.com", true, false}, {"file:///etc/passwd", false, false},
        {"smb://host/share", false, false},      {"ftp://host/file", false, false},
        {"steam://run/1", false, false},         {"x-handler:mailto:ann", false, false},
        {"javascript:alert(1)", false, false},   {"42", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        m_opener.Opened.clear();
        int raised = 0;
        m_list.OnAnchorClick = [&](TMarkupListBox&, int, const std::string&) { ++raised; };
        // Clearing makes the new link item 0, and the callback is replaced for every row, so each
        // row counts only its own click.
        m_list.clear();
        m_list.AddItem(std::string("<a href=\"") + row.target + "\">link</a>");
        const QRect item = m_list.visualItemRect(m_list.item(0));
        QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(item.left() + 6, item.top() + m_line / 2));
        EXPECT_EQ(m_opener.Opened, row.opened ? std::vector<std::string>{row.target} : std::vector<std::string>{});
        EXPECT_EQ(raised, row.raised ? 1 : 0);
    }
}
} // namespace
