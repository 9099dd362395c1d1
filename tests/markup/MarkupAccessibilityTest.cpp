// The markup controls through Qt's accessibility interfaces, as a screen reader gets them: the
// tree of accessible objects, names, roles, states and actions, and the events sent.
#include "markup/TMarkupListBox.h"
#include "markup/TMarkupPopup.h"
#include "markup/TMarkupTreeView.h"
#include "platform/DesktopOpener.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <gtest/gtest.h>

// Declared in Qt's namespace so that argument-dependent lookup finds it for QString when gtest
// prints a failed comparison.
QT_BEGIN_NAMESPACE
// Failures print texts, not their bytes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// What an event said when it was sent (its interface may be gone by the time a test looks).
struct SentEvent
{
    // Copies of what the interface reported at send time, since the interface may be released
    // before the test reads them.
    QAccessible::Event Type;
    QAccessible::Role Role;
    QString Name;
    bool Checked;
};

// A function-local static, because Record is installed as a plain function pointer and cannot
// capture anything.
std::vector<SentEvent>& Sent()
{
    static std::vector<SentEvent> events;
    return events;
}

// An event may carry no interface; it is then kept with NoRole, an empty name and unchecked.
void Record(QAccessibleEvent* event)
{
    QAccessibleInterface* iface = event->accessibleInterface();
    Sent().push_back({event->type(), iface ? iface->role() : QAccessible::NoRole,
                      iface ? iface->text(QAccessible::Name) : QString(), iface && iface->state().checked});
}

// Does nothing when the platform integration offers no accessibility backend.
void SetListening(bool on)
{
    // The platform's switch, which a screen reader on the bus flips on a desktop.
    if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(on);
}

// Screen reader "on": events reach the recorder instead of a platform bridge.
class Listening : public ::testing::Test
{
protected:
    // The recorder is installed before accessibility is switched on, so the first events after
    // activation are caught too; the previous handler is kept for TearDown.
    void SetUp() override
    {
        Sent().clear();
        m_previous = QAccessible::installUpdateHandler(Record);
        SetListening(true);
        ASSERT_TRUE(QAccessible::isActive());
    }
    // Reverses SetUp, so later tests start with accessibility off and the original handler back.
    void TearDown() override
    {
        SetListening(false);
        QAccessible::installUpdateHandler(m_previous);
    }
    // Keeps the matching events in the order they were sent.
    static std::vector<SentEvent> SentOf(QAccessible::Event type)
    {
        std::vector<SentEvent> found;
        for (const SentEvent& e : Sent())
            if (e.Type == type)
                found.push_back(e);
        return found;
    }

private:
    QAccessible::UpdateHandler m_previous = nullptr;
};

// Names of the direct children only, in index order.
QStringList Names(QAccessibleInterface* parent)
{
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i)
        names << parent->child(i)->text(QAccessible::Name);
    return names;
}

// Null-safe, so a missing interface yields no action interface instead of a crash.
QAccessibleActionInterface* Actions(QAccessibleInterface* iface)
{
    return iface ? iface->actionInterface() : nullptr;
}

class AccessibleTree : public Listening
{
protected:
    // Builds a section holding a site with two children (a checked box and a line of two links),
    // plus a second top-level node; the section is expanded and the site left collapsed.
    void SetUp() override
    {
        Listening::SetUp();
        m_tree.resize(320, 240);
        // Only image index 12 has a text, which is why the site's name ends in "new".
        m_tree.ImageText = [](int index) { return index == 12 ? std::string("new") : std::string(); };
        m_section = m_tree.AddNode(nullptr, "<font color=\"clPurple\"><b>Daubmate Recommends</b></font>");
        m_site = m_tree.AddNode(m_section, "<!-i12--><font color=\"#2C3A81\">Bingo &amp; Co</font> <img "
                                           "src=\"idx:12\">");
        m_check = m_tree.AddNode(m_site, "<!-j12-->Jackpot Alert");
        m_tree.SetNodeCheck(m_check, true);
        m_links = m_tree.AddNode(m_site, "<a href=\"l3:12\">Browse</a> / <a href=\"l1:12\">Goto</a>");
        m_tree.AddNode(nullptr, "<b>My Favorites</b>");
        m_section->setExpanded(true);
        // Each click is logged as the node's text, a space and the link target.
        m_tree.OnAnchorClick = [this](TMarkupTreeView&, QTreeWidgetItem* node, const std::string& target) {
            m_anchors.push_back(TMarkupTreeView::NodeText(node) + " " + target);
        };
        m_tree.OnCheckBoxClick = [this](TMarkupTreeView&, QTreeWidgetItem*, bool ticked) { m_ticks.push_back(ticked); };
        m_tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tree));
        m_iface = QAccessible::queryAccessibleInterface(&m_tree);
        ASSERT_NE(m_iface, nullptr);
    }
    // The site node: the first child of the first top-level node.
    QAccessibleInterface* Site() const { return m_iface->child(0)->child(0); }

    TMarkupTreeView m_tree{nullptr, QString()};
    QTreeWidgetItem* m_section = nullptr;
    QTreeWidgetItem* m_site = nullptr;
    QTreeWidgetItem* m_check = nullptr;
    QTreeWidgetItem* m_links = nullptr;
    QAccessibleInterface* m_iface = nullptr;
    std::vector<std::string> m_anchors;
    std::vector<bool> m_ticks;
};

TEST_F(AccessibleTree, NodesAreATreeOfItemsCheckBoxesAndLinks)
{
    EXPECT_EQ(m_iface->role(), QAccessible::Tree);
    EXPECT_EQ(Names(m_iface), QStringList({"Daubmate Recommends", "My Favorites"}));
    QAccessibleInterface* section = m_iface->child(0);
    EXPECT_EQ(section->role(), QAccessible::TreeItem);
    EXPECT_TRUE(section->state().expandable && section->state().expanded);
    EXPECT_EQ(section->parent(), m_iface);
    EXPECT_EQ(m_iface->indexOfChild(section), 0);

    QAccessibleInterface* site = Site();
    // "&amp;" becomes "&", the leading hidden tag disappears and the picture contributes its image
    // text: "Bingo & Co new".
    EXPECT_EQ(site->text(QAccessible::Name), "Bingo & Co new") << "entities decoded, hidden tag gone, badge read";
    EXPECT_TRUE(site->state().collapsed);
    EXPECT_EQ(site->parent(), section);
    ASSERT_EQ(site->childCount(), 2);

    QAccessibleInterface* check = site->child(0);
    EXPECT_EQ(check->role(), QAccessible::CheckBox);
    EXPECT_EQ(check->text(QAccessible::Name), "Jackpot Alert") << "no blanks padding the box";
    EXPECT_TRUE(check->state().checkable && check->state().checked);
    // The box counts as invisible only because its parent site is collapsed.
    EXPECT_TRUE(check->state().invisible) << "its site is collapsed";

    QAccessibleInterface* line = site->child(1);
    EXPECT_EQ(line->text(QAccessible::Name), "Browse / Goto");
    EXPECT_EQ(Names(line), QStringList({"Browse", "Goto"}));
    EXPECT_EQ(line->child(1)->role(), QAccessible::Link);
    EXPECT_EQ(line->child(1)->parent(), line);
    EXPECT_EQ(line->indexOfChild(line->child(1)), 1);
}

TEST_F(AccessibleTree, ActionsDoWhatClicksDo)
{
    // The second link, "Goto", on the site's link line.
    QAccessibleInterface* goTo = Site()->child(1)->child(1);
    ASSERT_NE(Actions(goTo), nullptr);
    EXPECT_EQ(Actions(goTo)->actionNames(), QStringList({QAccessibleActionInterface::pressAction()}));
    Actions(goTo)->doAction(QAccessibleActionInterface::pressAction());
    // Pressing queues the click; the callback runs only once the event loop turns.
    EXPECT_TRUE(m_anchors.empty()) << "a link's page opens once the screen reader's call has returned";
    QCoreApplication::processEvents();
    EXPECT_EQ(m_anchors, std::vector<std::string>({TMarkupTreeView::NodeText(m_links) + " l1:12"}));

    QAccessibleInterface* check = Site()->child(0);
    Sent().clear();
    ASSERT_TRUE(Actions(check)->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    Actions(check)->doAction(QAccessibleActionInterface::toggleAction());
    QCoreApplication::processEvents();
    // Toggling the box that started checked reports one untick and exactly one StateChanged event,
    // with its name and new state.
    EXPECT_EQ(m_ticks, std::vector<bool>({false}));
    EXPECT_FALSE(check->state().checked);
    const auto changes = SentOf(QAccessible::StateChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Name, "Jackpot Alert");
    EXPECT_FALSE(changes[0].Checked);

    // The site node itself is not checkable, so it offers no toggle.
    EXPECT_FALSE(Actions(Site())->actionNames().contains(QAccessibleActionInterface::toggleAction()));
}

TEST_F(AccessibleTree, FocusAndSelectionAreToldForTheNodeItself)
{
    m_tree.setFocus();
    // Focus events are sent only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_tree));
    Sent().clear();
    m_tree.setCurrentItem(m_site);
    const auto focus = SentOf(QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().Name, "Bingo & Co new");
    EXPECT_EQ(focus.back().Role, QAccessible::TreeItem);
    // Every recorded event is checked, not only the focus ones, so the section's name must appear
    // in none of them.
    for (const SentEvent& e : Sent())
        EXPECT_NE(e.Name, "Daubmate Recommends") << "no event may name another row";
    const auto selected = SentOf(QAccessible::SelectionAdd);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].Name, "Bingo & Co new");
    EXPECT_TRUE(Site()->state().focused && Site()->state().selected);
    EXPECT_EQ(m_iface->focusChild(), Site());
}

TEST_F(AccessibleTree, ARebuiltTreeLeavesNoStaleNode)
{
    QAccessibleInterface* old = Site();
    const QAccessible::Id id = QAccessible::uniqueId(old);
    m_tree.clear();
    // Clearing the tree must release the node's interface, so its old id no longer resolves.
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << "released with its node";
    EXPECT_EQ(m_iface->childCount(), 0);
    m_tree.AddNode(nullptr, "Contacts");
    EXPECT_EQ(Names(m_iface), QStringList({"Contacts"}));
}

// Stands in for the desktop: records each URL and reports success without opening anything.
class RecordingOpener : public DesktopOpener
{
public:
    bool Open(const std::string& url) override
    {
        Opened.push_back(url);
        return true;
    }
    std::vector<std::string> Opened;
};

TEST_F(Listening, ListItemsAreTheConversationLinesWithTheirLinks)
{
    RecordingOpener opener;
    TMarkupListBox list(opener, nullptr, QString());
    list.resize(305, 169);
    std::vector<std::string> raised;
    list.OnAnchorClick = [&](TMarkupListBox&, int index, const std::string& target) {
        raised.push_back(std::to_string(index) + target);
    };
    list.AddItem("For your security, never send your personal information through Daubmate while chatting.");
    list.AddItem("<font color=\"clBlack\"><b>demo (14:05:01): </b></font>");
    // Three links of different kinds: an http address, a file address and a bare number.
    list.AddItem("<ind x=\"10\"><font color=\"#0000FF\">see <a href=\"http://bingo.example\">this</a> or "
                 "<a href=\"file:///etc/passwd\">that</a> or <a href=\"7\">me</a></font></ind>");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(iface, nullptr);

    EXPECT_EQ(iface->role(), QAccessible::List);
    EXPECT_EQ(Names(iface), QStringList({"For your security, never send your personal information through Daubmate "
                                         "while chatting.",
                                         "demo (14:05:01):", "see this or that or me"}));
    QAccessibleInterface* body = iface->child(2);
    EXPECT_EQ(body->role(), QAccessible::ListItem);
    EXPECT_EQ(iface->indexOfChild(body), 2);
    EXPECT_EQ(Names(body), QStringList({"this", "that", "me"}));
    for (int i = 0; i < 3; ++i)
        Actions(body->child(i))->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    // Only the http link reaches the opener; the file link goes nowhere.
    EXPECT_EQ(opener.Opened, std::vector<std::string>({"http://bingo.example"})) << "file: never reaches the desktop";
    // The bare "7" link raises OnAnchorClick with item index 2 and target "7", concatenated as
    // "27".
    EXPECT_EQ(raised, std::vector<std::string>({"27"}));

    list.setFocus();
    list.setCurrentRow(1);
    EXPECT_TRUE(iface->child(1)->state().selected);
    // Whether the list really holds focus depends on the window being active, so the expected
    // focus child follows hasFocus().
    EXPECT_EQ(iface->focusChild() ? iface->focusChild()->text(QAccessible::Name) : QString(),
              list.hasFocus() ? "demo (14:05:01):" : QString());

    Sent().clear();
    list.AddItem("<b>bingofan (14:06:00): </b>");
    const auto created = SentOf(QAccessible::ObjectCreated);
    ASSERT_EQ(created.size(), 1u);
    // The trailing space of the markup is not part of the accessible name.
    EXPECT_EQ(created[0].Name, "bingofan (14:06:00):");
    list.DeleteItem(0);
    // After the first line is deleted, the former second line is child 0.
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), "demo (14:05:01):");
}

TEST_F(Listening, PopupAnnouncesItselfWithoutTakingTheFocus)
{
    QWidget owner;
    auto* field = new QLineEdit(&owner);
    owner.show();
    owner.activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    TMarkupPopup popup(&owner, QString());
    // A fixed work area and a no-op Wait let SlideIn finish at once without depending on the
    // screen.
    popup.WorkArea = [] { return QRect(0, 0, 1600, 1000); };
    popup.Wait = [](int) {};
    std::vector<std::string> clicked;
    popup.OnAnchorClick = [&](TMarkupPopup&, const std::string& anchor) { clicked.push_back(anchor); };
    popup.SetText(
        {"<a href=\"close\">[ close ]</a><br><a href=\"http://x|http://t\"><b>JACKPOT</b></a><br>", "&pound;5 to win"});
    Sent().clear();
    popup.SlideIn();

    // Showing the popup must leave both the focused field and the active window unchanged.
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(popup.Window());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Notification);
    EXPECT_EQ(iface->text(QAccessible::Name), "[ close ] JACKPOT pound;5 to win");
    EXPECT_FALSE(iface->state().focusable);
    bool announced = false;
    // Either showing or alerting counts, as long as a Notification naming JACKPOT is announced.
    for (const SentEvent& e : Sent())
        announced |= (e.Type == QAccessible::ObjectShow || e.Type == QAccessible::Alert) &&
                     e.Role == QAccessible::Notification && e.Name.contains("JACKPOT");
    EXPECT_TRUE(announced);
    EXPECT_FALSE(SentOf(QAccessible::Alert).empty());

    EXPECT_EQ(Names(iface), QStringList({"[ close ]", "JACKPOT"}));
    Actions(iface->child(1))->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    // The whole href, including the "|" and the text after it, is passed to the callback.
    EXPECT_EQ(clicked, std::vector<std::string>({"http://x|http://t"}));

    Sent().clear();
    // Replacing the text must update the name and children in place and send NameChanged.
    popup.SetText({"<a href=\"history\">[ history ]</a> Tournament"});
    EXPECT_EQ(iface->text(QAccessible::Name), "[ history ] Tournament");
    EXPECT_EQ(Names(iface), QStringList({"[ history ]"}));
    EXPECT_FALSE(SentOf(QAccessible::NameChanged).empty());
}

} // namespace
