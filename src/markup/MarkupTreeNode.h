#pragma once
#include <QString>
#include <QTreeWidgetItem>
#include <string>

// A node of TMarkupTreeView. Its markup, its image index (which carries the check state) and
// the stripped text the native tree lays out are members, not item data: a tree of thousands
// of nodes is rebuilt often, and item data costs an allocation per value.
class MarkupTreeNode : public QTreeWidgetItem
{
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 1;

    MarkupTreeNode(std::string markup, int imageIndex);

    const std::string& Markup() const { return m_markup; }
    void SetMarkup(std::string markup);
    int ImageIndex() const { return m_image; }
    void SetImageIndex(int index);
    bool HasBox() const;

    // The native text as the display role; everything else as any item keeps it.
    QVariant data(int column, int role) const override;

private:
    void UpdateNativeText();

    std::string m_markup;
    int m_image;
    QString m_native;
};
