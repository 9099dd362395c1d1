/*
 * Holds a tree node's markup and image index, and derives from them a plain native text that the
 * item gives as its display text. Both setters rebuild that text and emit a data change, so the
 * view lays the row out again.
 */
#include "markup/MarkupTreeNode.h"

#include "markup/StripMarkup.h"
#include "markup/TMarkupTreeView.h"
#include "platform/Codec1252.h"

namespace {
constexpr size_t MaxNativeText = 255;
} // namespace

MarkupTreeNode::MarkupTreeNode(std::string markup, int imageIndex)
    : QTreeWidgetItem(NodeType), m_markup(std::move(markup)), m_image(imageIndex)
{
    UpdateNativeText();
}

void MarkupTreeNode::SetMarkup(std::string markup)
{
    m_markup = std::move(markup);
    UpdateNativeText();
    emitDataChanged();
}

void MarkupTreeNode::SetImageIndex(int index)
{
    m_image = index;
    UpdateNativeText();
    emitDataChanged();
}

bool MarkupTreeNode::HasBox() const
{
    // Box images are the contiguous range from CheckClear to RadioOn.
    return m_image >= TMarkupTreeView::CheckClear && m_image <= TMarkupTreeView::RadioOn;
}

QVariant MarkupTreeNode::data(int column, int role) const
{
    // Only column 0's display role is replaced; all other data comes from QTreeWidgetItem.
    if (column == 0 && role == Qt::DisplayRole)
        return m_native;
    return QTreeWidgetItem::data(column, role);
}

void MarkupTreeNode::UpdateNativeText()
{
    // The native text only gives the tree its layout (scroll range); the delegate never draws it.
    std::string plain = StripMarkup(m_markup);
    // Seven blanks widen the native text for the box drawn before the markup.
    if (HasBox())
        plain += "       ";
    // The native text is cut at 255 bytes.
    if (plain.size() > MaxNativeText)
        plain.resize(MaxNativeText);
    m_native = Cp1252ToQString(plain);
}
