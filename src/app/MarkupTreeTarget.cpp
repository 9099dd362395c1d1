#include "app/MarkupTreeTarget.h"

#include "markup/TMarkupTreeView.h"

#include <QTreeWidgetItemIterator>

std::vector<bool> MarkupTreeTarget::ExpansionStates() const
{
    std::vector<bool> states;
    for (QTreeWidgetItemIterator it(&m_tree); *it != nullptr; ++it)
        states.push_back((*it)->isExpanded());
    return states;
}

void MarkupTreeTarget::LoadNodes(const std::vector<TreeNodeValue>& nodes)
{
    // The new tree is built apart and handed to the view in one piece, with one repaint.
    m_tree.setUpdatesEnabled(false);
    m_tree.clear();
    std::vector<QTreeWidgetItem*> items;
    items.reserve(nodes.size());
    QList<QTreeWidgetItem*> roots;
    for (const TreeNodeValue& node : nodes) {
        QTreeWidgetItem* item = TMarkupTreeView::CreateNode(node.Text, node.Image);
        if (node.Parent >= 0 && node.Parent < static_cast<int>(items.size()))
            items[static_cast<size_t>(node.Parent)]->addChild(item);
        else
            roots.append(item);
        items.push_back(item);
    }
    // Leaves are marked so: the view then answers for them without looking them up.
    for (QTreeWidgetItem* item : items) {
        if (item->childCount() == 0)
            item->setFlags(item->flags() | Qt::ItemNeverHasChildren);
    }
    m_tree.addTopLevelItems(roots);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].Expanded)
            items[i]->setExpanded(true);
    }
    m_tree.setUpdatesEnabled(true);
}
