#pragma once
#include <string>

// What the tree's context menu shows when it opens; captions are set as written here.
struct TreeMenuState
{
    bool AddBuddyVisible = false;
    bool DeleteBuddyVisible = false;
    std::string DeleteBuddyCaption = "Delete Contact";
    bool MessageBuddyVisible = false;
    bool MessageBuddyEnabled = true;
    std::string MessageBuddyCaption = "Send a Message...";
    bool MoveUpVisible = false;
    bool MoveDownVisible = false;
    // The contact of the selected node, or -1.
    int ContactIndex = -1;
};
