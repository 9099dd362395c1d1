#include "markup/QtImageList.h"

void QtImageList::Add(const QImage& image)
{
    QImage sized = image.size() == QSize(m_width, m_height)
                       ? image
                       : image.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_images.push_back(std::make_unique<QtPicture>(std::move(sized)));
}

const MarkupPicture* QtImageList::Image(int index) const
{
    return index >= 0 && index < Count() ? m_images[static_cast<size_t>(index)].get() : nullptr;
}
