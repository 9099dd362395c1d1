#pragma once

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TMarkupTreeView;

// The main window's controls at their designed places: the banner, the toolbar of views, the tree
// and the refer-a-friend box below it.
struct MainWindowControls
{
    QLabel* header_img = nullptr;
    QWidget* ToolBar1 = nullptr;
    QToolButton* tb_Sites = nullptr;
    QToolButton* tb_Contact = nullptr;
    QToolButton* tb_Add = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edt_Email = nullptr;
    QToolButton* sb_Option = nullptr;

    // Builds them on client, the tree put in its place among them.
    static MainWindowControls Build(QWidget* client, TMarkupTreeView& tree);
};
