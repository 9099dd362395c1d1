#pragma once
#include "markup/MarkupColor.h"
#include "markup/MarkupFont.h"
#include "markup/MarkupImageList.h"
#include "markup/MarkupReading.h"
#include "markup/PictureContainer.h"
#include "markup/QtPictureCache.h"

#include <QListWidget>
#include <functional>
#include <string>

class DesktopOpener;

// A list whose items are mini-HTML texts (Windows-1252), each as high as its wrapped text.
// Item heights are fixed when an item is added or inserted.
class TMarkupListBox : public QListWidget
{
public:
    struct TSelectionColors
    {
        MarkupColor ColorFrom = MarkupColor::FromSystem(SysHighlight);
        MarkupColor ColorTo;                                             // none: solid ColorFrom
        MarkupColor BorderColor = MarkupColor::FromSystem(SysHighlight); // outline of the gradient
        bool Direction = false;                                          // off: top to bottom
    };

    // opener opens http, https and mailto anchors; an anchor of any other scheme does nothing,
    // one without a scheme raises OnAnchorClick. pictureFolder is the only folder "file://"
    // pictures may be loaded from.
    TMarkupListBox(DesktopOpener& opener, QWidget* parent, const QString& pictureFolder);

    int AddItem(const std::string& markup);
    void InsertItem(int index, const std::string& markup);
    void DeleteItem(int index);
    std::string Item(int index) const;
    int Count() const { return count(); }
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }
    int TopIndex() const;
    void SetTopIndex(int index);
    // The height fixed for an item when it was added.
    int ItemHeightOf(int index) const;
    // Item and target of the anchor under pos (viewport coordinates); index -1 when none.
    std::pair<int, std::string> AnchorAt(const QPoint& pos);
    MarkupFont BaseFont() const;
    // What a press on an anchor of the item does: web and mail addresses open on the desktop,
    // other schemes do nothing, anything else raises OnAnchorClick.
    void ClickAnchor(int index, const std::string& target);
    // What a screen reader reads of the item: its words and its links.
    MarkupReading Reading(int index) const;
    QtPictureCache& Pictures() { return m_pictures; }

    int ItemHeight = 16; // nominal height: decides when a scroll bar is counted
    MarkupColor URLColor = MarkupColor::FromRgb(0, 0, 255);
    TSelectionColors SelectionColors;
    MarkupColor SelectionFontColor = MarkupColor::FromSystem(SysHighlightText);
    bool ShowSelection = true;
    bool Ellipsis = false;
    MarkupColor ShadowColor = MarkupColor::FromRgb(128, 128, 128);
    int ShadowOffset = 1;
    int LineSpacing = 0;
    const MarkupImageList* Images = nullptr;
    const PictureContainer* NamedPictures = nullptr;
    bool ScrollHorizontal = false;
    // Says what an "idx:" picture of Images means, for screen readers.
    MarkupImageText ImageText;

    std::function<void(TMarkupListBox&, int index, const std::string&)> OnAnchorClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int MeasureItem(const std::string& markup, int countWithIt);

    DesktopOpener& m_opener;
    QtPictureCache m_pictures;
};
