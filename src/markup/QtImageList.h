#pragma once
#include "markup/MarkupImageList.h"
#include "markup/QtPicture.h"

#include <QImage>
#include <memory>
#include <vector>

// Images of one logical size ("idx:" + n), such as the icon bank; pictures of another size are
// scaled. An image rendered for a device pixel ratio keeps its resolution.
class QtImageList : public MarkupImageList
{
public:
    QtImageList(int width, int height) : m_width(width), m_height(height) {}
    void Add(const QImage& image);
    void Clear() { m_images.clear(); }
    int Count() const override { return static_cast<int>(m_images.size()); }
    int ImageWidth() const override { return m_width; }
    int ImageHeight() const override { return m_height; }
    const MarkupPicture* Image(int index) const override;

private:
    int m_width;
    int m_height;
    std::vector<std::unique_ptr<QtPicture>> m_images;
};
