#pragma once
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

class TMarkupTreeView;

// Paints a node of TMarkupTreeView: row background, selection, check box or radio button, and
// the node's markup.
class MarkupTreeDelegate : public QStyledItemDelegate
{
public:
    explicit MarkupTreeDelegate(TMarkupTreeView& tree);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TMarkupTreeView& m_tree;
    // Widths of native texts in m_widthFont: the view asks for up to a thousand rows at every
    // layout, and a tree rebuilt shows the same texts again.
    mutable QHash<QString, int> m_widths;
    mutable QFont m_widthFont;
};
