#pragma once
#include "sites/TreeTarget.h"

#include <vector>

// A tree that keeps what it was given; expansion can be changed as a user would.
class RecordingTree : public TreeTarget
{
public:
    std::vector<bool> ExpansionStates() const override
    {
        std::vector<bool> states;
        for (const TreeNodeValue& node : nodes)
            states.push_back(node.Expanded);
        return states;
    }
    void LoadNodes(const std::vector<TreeNodeValue>& newNodes) override
    {
        nodes = newNodes;
        ++loads;
    }

    std::vector<TreeNodeValue> nodes;
    int loads = 0;
};
