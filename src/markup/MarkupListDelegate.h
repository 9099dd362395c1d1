#pragma once
#include <QStyledItemDelegate>

class TMarkupListBox;

// Paints an item of TMarkupListBox and gives it the height fixed when it was added.
class MarkupListDelegate : public QStyledItemDelegate
{
public:
    explicit MarkupListDelegate(TMarkupListBox& list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int MarkupRole = Qt::UserRole + 1;
    static constexpr int HeightRole = Qt::UserRole + 2;

private:
    TMarkupListBox& m_list;
};
