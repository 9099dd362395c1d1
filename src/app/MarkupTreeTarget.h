#pragma once
#include "sites/TreeTarget.h"

class TMarkupTreeView;

// RebuildTree's view of the main window's markup tree.
class MarkupTreeTarget : public TreeTarget
{
public:
    explicit MarkupTreeTarget(TMarkupTreeView& tree) : m_tree(tree) {}
    std::vector<bool> ExpansionStates() const override;
    void LoadNodes(const std::vector<TreeNodeValue>& nodes) override;

private:
    TMarkupTreeView& m_tree;
};
