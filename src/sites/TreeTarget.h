#pragma once
#include "sites/TreeNodeValue.h"

#include <vector>

// The tree control as RebuildTree sees it; the main window implements it with its markup tree.
class TreeTarget
{
public:
    virtual ~TreeTarget() = default;
    // Whether each node is expanded, in flat order (parents before children, siblings in order).
    virtual std::vector<bool> ExpansionStates() const = 0;
    // Clears the tree and adds these nodes in order, with their check state and expansion.
    virtual void LoadNodes(const std::vector<TreeNodeValue>& nodes) = 0;
};
