#pragma once
class QTreeWidgetItem;
class QWidget;
class TMarkupPopupWindow;

class TMarkupTreeView;

// Screen readers read the markup controls through Qt's accessibility layer (AT-SPI on Linux,
// UI Automation on Windows). The controls tell it what changed through these calls; each does
// nothing while no assistive technology listens.
namespace MarkupAccessibility {

// Makes Qt take our interfaces for the tree view, the list box and the popup window; each of
// them calls it at the end of its constructor. An interface Qt made for the control while its
// base class was being constructed (an event sent from there) is dropped for ours.
void Install(QWidget& control);

void TreeNodeFocused(TMarkupTreeView& tree, QTreeWidgetItem* node);
void TreeNodeSelected(TMarkupTreeView& tree, QTreeWidgetItem* node);
void TreeNodeChecked(TMarkupTreeView& tree, QTreeWidgetItem* node);

// The popup window got another text (its links are new ones); while it shows, its name changed.
void PopupTextChanged(TMarkupPopupWindow& popup);
// The popup has been shown: it announces itself, without taking the focus.
void PopupShown(TMarkupPopupWindow& popup);

} // namespace MarkupAccessibility
