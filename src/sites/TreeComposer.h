#pragma once
#include "contacts/TContacts.h"
#include "sites/TSite.h"
#include "sites/TreeNodeValue.h"

#include <vector>

// The sites view: sections "Daubmate Recommends", "Top UK", "Top 10" and "My Favorites" opened as
// the site order enters their position range, each site with its alert check boxes (not for
// favourites) and its link line; Daubmate Recommends and the last Top 10 and Top UK sections
// expanded.
std::vector<TreeNodeValue> ComposeSitesView(const std::vector<TSite>& sites);

// The contacts view: one "Contacts" root, expanded, with every contact not marked Deleted sorted
// by user name regardless of case, green face when on-line, grey otherwise.
std::vector<TreeNodeValue> ComposeContactsView(const std::vector<TContacts>& contacts);

// Gives node i of the new tree the expansion of node i of the old one, for every i both trees
// have; an old tree of one node or none leaves the new tree as built.
void KeepExpansion(std::vector<TreeNodeValue>& nodes, const std::vector<bool>& oldExpanded);

// What the icon bank pictures in the two views mean, for screen readers: the contact faces
// ("on-line", "off-line") and the NEW badge; empty for the others.
std::string TreeImageText(int index);

// The placement code as an integer; false when it is not a decimal integer.
bool PositionValue(const std::string& position, int& value);
