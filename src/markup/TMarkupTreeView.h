#pragma once
#include "markup/MarkupColor.h"
#include "markup/MarkupFont.h"
#include "markup/MarkupImageList.h"
#include "markup/MarkupReading.h"
#include "markup/QtPictureCache.h"

#include <QTreeWidget>
#include <functional>
#include <string>

// A tree whose node texts are mini-HTML drawn by DrawMarkup, with optional check boxes or radio
// buttons before the text and clickable anchors. The native tree keeps nodes, expansion,
// selection, scrolling and keys; its own item text is the stripped markup and is never drawn.
// Node texts are Windows-1252 markup (NodeText / SetNodeText).
class TMarkupTreeView : public QTreeWidget
{
public:
    enum TControlStyle
    {
        csClassic,
        csFlat
    };
    // The node's "image index" carries its check state.
    enum CheckState
    {
        NoCheck = 0,
        CheckClear = 1,
        CheckTicked = 2,
        RadioOff = 3,
        RadioOn = 4
    };

    // pictureFolder: where "file://" pictures may be loaded from (the program's folder).
    explicit TMarkupTreeView(QWidget* parent = nullptr,
                             const QString& pictureFolder = QtPictureCache::ApplicationFolder());

    // Adds a node as the last child of parent (or as a root node when parent is null).
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const std::string& markup);
    // A node outside any tree, with its text and image index: a whole tree built this way and
    // then added at once spares the view a notice for every node.
    static QTreeWidgetItem* CreateNode(const std::string& markup, int imageIndex = NoCheck);
    static std::string NodeText(const QTreeWidgetItem* node);
    QTreeWidgetItem* NodeFromIndex(const QModelIndex& index) const { return itemFromIndex(index); }
    void SetNodeText(QTreeWidgetItem* node, const std::string& markup);
    static int ImageIndex(const QTreeWidgetItem* node);
    void SetImageIndex(QTreeWidgetItem* node, int index);
    // Gives the node a check box in the given state.
    void SetNodeCheck(QTreeWidgetItem* node, bool ticked);

    // The left-press rules at pos (viewport coordinates), after selecting the node under it:
    // what a right press passed on as a left press does.
    void PressLeftAt(const QPoint& pos);
    // Target of the anchor of node under pos (viewport coordinates), empty when none.
    std::string AnchorAt(QTreeWidgetItem* node, const QPoint& pos);
    // What a click on the node's check box (or radio button) does, also for the keyboard and
    // for screen readers: toggles it and raises OnCheckBoxClick (or OnRadioClick).
    void ToggleCheckBox(QTreeWidgetItem* node);
    // What a click on one of the node's links does: raises OnAnchorClick.
    void ClickAnchor(QTreeWidgetItem* node, const std::string& target);
    // Raises OnKeyboardMenu for the node, below its row.
    void ShowNodeMenu(QTreeWidgetItem* node);
    // What a screen reader reads of the node: its words and its links.
    MarkupReading Reading(const QTreeWidgetItem* node) const;

    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int pixels);
    QtPictureCache& Pictures() { return m_pictures; }
    // A node's text area (the row right of its indentation), in viewport coordinates.
    QRect TextArea(QTreeWidgetItem* node) const;
    // Where the markup of a node starts: 2 pixels into the text area, 16 more after a box.
    static int MarkupLeft(const QRect& textArea, const QTreeWidgetItem* node);
    static bool HasBox(const QTreeWidgetItem* node);
    // The tree's font in its text colour, as the markup's base font.
    MarkupFont BaseFont() const;

    // Properties; call viewport()->update() after changing them on a visible tree.
    MarkupColor URLColor = MarkupColor::FromRgb(0, 0, 255);
    MarkupColor SelectionColor = MarkupColor::FromSystem(SysHighlight);
    MarkupColor SelectionFontColor = MarkupColor::FromSystem(SysHighlightText);
    MarkupColor SelectionNFColor = MarkupColor::FromRgb(192, 192, 192);
    MarkupColor SelectionNFFontColor = MarkupColor::FromRgb(0, 0, 0);
    const MarkupImageList* HTMLImages = nullptr; // not owned; clear it before the list goes away
    TControlStyle ControlStyle = csClassic;
    bool RightClickSelect = false;
    // Says what an "idx:" picture of HTMLImages means, for screen readers.
    MarkupImageText ImageText;

    // Events.
    std::function<void(TMarkupTreeView&, QTreeWidgetItem*, const std::string&)> OnAnchorClick;
    std::function<void(TMarkupTreeView&, QTreeWidgetItem*, bool ticked)> OnCheckBoxClick;
    std::function<void(TMarkupTreeView&, QTreeWidgetItem*)> OnRadioClick;
    std::function<void(TMarkupTreeView&, QTreeWidgetItem*, const std::string&)> OnAnchorEnter;
    std::function<void(TMarkupTreeView&, QTreeWidgetItem*, const std::string&)> OnAnchorExit;
    // Before a node's text is drawn; clearing drawText suppresses it.
    std::function<void(TMarkupTreeView&, QTreeWidgetItem*, QStyle::State, bool& drawText)> OnCustomDrawItem;
    // Every mouse press, after the tree's own handling (button, viewport position).
    std::function<void(TMarkupTreeView&, Qt::MouseButton, const QPoint&)> OnMouseDown;
    // Also raised by Enter on the selected node.
    std::function<void(TMarkupTreeView&)> OnDblClick;
    // The menu key or Shift+F10 on the current node (screen position for the menu); also
    // raised by ShowNodeMenu. The handler may run the menu modally.
    std::function<void(TMarkupTreeView&, QTreeWidgetItem*, const QPoint&)> OnKeyboardMenu;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void HandleLeftPress(const QPoint& pos);
    void ToggleCheck(QTreeWidgetItem* node);
    void SwitchRadioOn(QTreeWidgetItem* node);
    void PointerAt(const QPoint& pos);

    int m_itemHeight = 16;
    QtPictureCache m_pictures;
    std::string m_lastAnchor;
    QPersistentModelIndex m_lastAnchorNode; // the tree may be rebuilt under the pointer
    bool m_handCursor = false;
    // While the node's menu is open, the same key press may come again as a menu request.
    bool m_menuOpen = false;
};
