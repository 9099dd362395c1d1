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
    // One repaint for the whole rebuild.
    m_tree.setUpdatesEnabled(false);
    m_tree.clear();
    std::vector<QTreeWidgetItem*> items;
    items.reserve(nodes.size());
    for (const TreeNodeValue& node : nodes) {
        QTreeWidgetItem* parent = node.Parent >= 0 && node.Parent < static_cast<int>(items.size())
                                      ? items[static_cast<size_t>(node.Parent)]
                                      : nullptr;
        QTreeWidgetItem* item = m_tree.AddNode(parent, node.Text);
        if (node.Image != TreeNodeValue::NoCheckBox)
            m_tree.SetImageIndex(item, node.Image);
        items.push_back(item);
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        items[i]->setExpanded(nodes[i].Expanded);
    m_tree.setUpdatesEnabled(true);
}
