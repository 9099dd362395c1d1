/*
 * Builds the tree's context menu from five actions, each passing the selected node's text to a
 * Commands callback. Before the menu shows, Update asks state about the selection and sets each
 * action's visibility, caption and enabling. ShowForKeyboard builds a temporary menu with the
 * node's own actions first, then the visible items.
 */
#include "app/TreeViewMenu.h"

#include "markup/MarkupNodeMenu.h"
#include "markup/TMarkupTreeView.h"
#include "platform/Codec1252.h"

#include <QMenu>

TreeViewMenu::TreeViewMenu(TMarkupTreeView& tree, QWidget* owner, Commands commands)
    : m_tree(tree), m_owner(owner), m_commands(std::move(commands)), m_menu(new QMenu(owner))
{
    m_menu->setObjectName(QStringLiteral("TreeViewPopup"));
    auto item = [this](const char* caption, const char* name, std::function<void()> run) {
        QAction* action = m_menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        // Update finds actions again by these object names, so the names here and there must
        // match.
        QObject::connect(action, &QAction::triggered, m_owner, std::move(run));
    };
    item("&Add Contact", "AddBuddy", [this] { m_commands.addContact(); });
    item("&Delete Contact", "DeleteBuddy", [this] { m_commands.deleteContact(SelectedNodeText()); });
    item("&Send a Message...", "MessageBuddy", [this] { m_commands.messageContact(SelectedNodeText()); });
    // A moved site leaves the selection, as the tree is built again.
    item("Move &Up", "MoveUp", [this] {
        if (m_commands.moveUp(SelectedNodeText()))
            m_tree.clearSelection();
    });
    item("Move D&own", "MoveDown", [this] {
        if (m_commands.moveDown(SelectedNodeText()))
            m_tree.clearSelection();
    });
    QObject::connect(m_menu, &QMenu::aboutToShow, m_owner, [this] { Update(); });
}

std::optional<std::string> TreeViewMenu::SelectedNodeText() const
{
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // When several items are selected, only the first one counts.
    return TMarkupTreeView::NodeText(selected.first());
}

void TreeViewMenu::Update()
{
    const TreeMenuState state = m_commands.state(SelectedNodeText());
    // Captions carry a user name: its own "&" must show, not become a mnemonic.
    auto caption = [](const std::string& text) {
        // Example: "Tom & Jerry" becomes "&Tom && Jerry", so T is the mnemonic and the ampersand
        // shows.
        return QLatin1Char('&') + Cp1252ToQString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
    };
    auto set = [this](const char* name, bool visible) {
        QAction* action = m_menu->findChild<QAction*>(QString::fromLatin1(name));
        // findChild returns null for an unknown name; every name passed here is one added in the
        // constructor.
        action->setVisible(visible);
        return action;
    };
    set("AddBuddy", state.AddBuddyVisible);
    set("DeleteBuddy", state.DeleteBuddyVisible)->setText(caption(state.DeleteBuddyCaption));
    QAction* message = set("MessageBuddy", state.MessageBuddyVisible);
    message->setEnabled(state.MessageBuddyEnabled);
    message->setText(caption(state.MessageBuddyCaption));
    set("MoveUp", state.MoveUpVisible);
    set("MoveDown", state.MoveDownVisible);
}

void TreeViewMenu::ShowForKeyboard(QTreeWidgetItem* node, const QPoint& at)
{
    QMenu menu(m_owner);
    menu.setObjectName(QStringLiteral("TreeKeyboardMenu"));
    AddNodeActions(m_tree, node, menu);
    // Update is called here because this menu opens without m_menu's aboutToShow.
    Update();
    // The separator comes only between the node's actions and the menu's items, so none is added
    // when the node gave no actions.
    bool separated = menu.actions().isEmpty();
    for (QAction* action : m_menu->actions()) {
        if (!action->isVisible())
            continue;
        if (!separated)
            menu.addSeparator();
        separated = true;
        // The items are shared with m_menu, and the temporary menu does not take ownership of
        // them.
        menu.addAction(action);
    }
    if (!menu.actions().isEmpty())
        menu.exec(at);
}
