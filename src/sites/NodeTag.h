#pragma once
#include <string>

// The identity a site-view node carries in its hidden tag "<!-" + kind + ID + "-->".
struct NodeTag
{
    // 'i' site node; 's', 't', 'j', 'd' its alert check boxes; 0 when the node has no tag.
    char Kind = 0;
    std::string ID;
};

// Reads the hidden tag of a node text. The tag and kind letter are found regardless of letter
// case; the ID keeps its case so that IDs with capitals still find their site.
NodeTag ReadNodeTag(const std::string& nodeText);
