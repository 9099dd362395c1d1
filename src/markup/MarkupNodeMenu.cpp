/*
 * Turns the links and check boxes of a tree node, and of its direct children that have no
 * children, into menu commands. Each command captures a guarded pointer to the tree and a
 * persistent index of its item, so it acts only while both still exist, and then calls ClickAnchor
 * or ToggleCheckBox as a click would.
 */
#include "markup/MarkupNodeMenu.h"

#include "markup/TMarkupTreeView.h"
#include "platform/Codec1252.h"

#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>
#include <vector>

namespace {
// Words from markup keep their own "&": none of them becomes a mnemonic.
QString Caption(const std::string& words)
{
    // The text is converted from Windows-1252 first, then every "&" is doubled so Qt shows it
    // literally: "R&D" becomes "R&&D".
    return Cp1252ToQString(words).replace(QLatin1Char('&'), QLatin1String("&&"));
}
} // namespace

void AddNodeActions(TMarkupTreeView& tree, QTreeWidgetItem* node, QMenu& menu)
{
    if (!node)
        return;
    // The node itself comes first, then only its leaf children; grandchildren are never reached.
    std::vector<QTreeWidgetItem*> nodes{node};
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->childCount() == 0)
            nodes.push_back(node->child(i));
    }
    const QPointer<TMarkupTreeView> view(&tree);
    // A tree rebuilt while the menu is open leaves its commands without effect.
    auto at = [view](QTreeWidgetItem* item) { return QPersistentModelIndex(view->indexFromItem(item)); };
    for (QTreeWidgetItem* item : nodes) {
        // The link commands of all listed items come before any check box command.
        for (const MarkupLink& link : tree.Reading(item).Links) {
            QObject::connect(menu.addAction(Caption(link.Text)), &QAction::triggered, &tree,
                             [view, index = at(item), target = link.Target] {
                                 if (view && index.isValid())
                                     view->ClickAnchor(view->NodeFromIndex(index), target);
                             });
        }
    }
    for (QTreeWidgetItem* item : nodes) {
        if (!TMarkupTreeView::HasBox(item))
            continue;
        QAction* action = menu.addAction(Caption(tree.Reading(item).OneLine()));
        action->setCheckable(true);
        const int image = TMarkupTreeView::ImageIndex(item);
        // Ticked check boxes and selected radio buttons both show as checked actions.
        action->setChecked(image == TMarkupTreeView::CheckTicked || image == TMarkupTreeView::RadioOn);
        QObject::connect(action, &QAction::triggered, &tree, [view, index = at(item)] {
            if (view && index.isValid())
                view->ToggleCheckBox(view->NodeFromIndex(index));
        });
    }
}
