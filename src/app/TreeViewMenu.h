#pragma once
#include "sites/TreeMenuState.h"

#include <functional>
#include <optional>
#include <string>

class QMenu;
class QPoint;
class QTreeWidgetItem;
class QWidget;
class TMarkupTreeView;

// The tree's context menu: contacts' and sites' commands for the selected node, shown as the
// selection allows when the menu opens; from the keyboard, the node's own links come first.
class TreeViewMenu
{
public:
    struct Commands
    {
        std::function<TreeMenuState(const std::optional<std::string>& selectedNodeText)> state;
        std::function<void()> addContact;
        std::function<void(const std::optional<std::string>& selectedNodeText)> deleteContact;
        std::function<void(const std::optional<std::string>& selectedNodeText)> messageContact;
        // Each says whether the site moved.
        std::function<bool(const std::optional<std::string>& selectedNodeText)> moveUp;
        std::function<bool(const std::optional<std::string>& selectedNodeText)> moveDown;
    };
    TreeViewMenu(TMarkupTreeView& tree, QWidget* owner, Commands commands);

    QMenu* Menu() const { return m_menu; }
    // The selected node's text, when one is selected.
    std::optional<std::string> SelectedNodeText() const;
    // Shows and hides the items, and sets their captions, for the selection.
    void Update();
    // The menu key on a node: its links and check boxes, then the menu's items.
    void ShowForKeyboard(QTreeWidgetItem* node, const QPoint& at);

private:
    TMarkupTreeView& m_tree;
    QWidget* m_owner;
    Commands m_commands;
    QMenu* m_menu;
};
