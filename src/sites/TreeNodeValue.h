#pragma once
#include <string>

// One node of the main tree as the window loads it, in flat order (parents before children).
struct TreeNodeValue
{
    // Check state as the markup tree keeps it in the image index.
    enum ImageIndex : int
    {
        NoCheckBox = 0,
        CheckBoxClear = 1,
        CheckBoxTicked = 2,
    };

    // Index of the parent in the same list; -1 for a root node.
    int Parent = -1;
    int Level = 0;
    // Mini-HTML, with the node's hidden tag where it has one.
    std::string Text;
    int Image = NoCheckBox;
    bool Expanded = false;
};
