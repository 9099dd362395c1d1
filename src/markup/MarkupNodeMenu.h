#pragma once
class QMenu;
class QTreeWidgetItem;
class TMarkupTreeView;

// What the keyboard reaches of a node without the mouse: the links and the check box of the
// node and of its leaf children (a site's Browse, Goto and Register and its alert switches),
// added to menu as commands that do what a click on them does.
void AddNodeActions(TMarkupTreeView& tree, QTreeWidgetItem* node, QMenu& menu);
