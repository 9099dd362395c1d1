/*
 * Keeps images at the list's logical size, scaled to match their device pixel ratio, and hands
 * them out by index.
 */
#include "markup/QtImageList.h"

void QtImageList::Add(const QImage& image)
{
    const qreal ratio = image.devicePixelRatio();
    const QSize device(qRound(m_width * ratio), qRound(m_height * ratio));
    QImage sized =
        image.size() == device ? image : image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    sized.setDevicePixelRatio(ratio);
    m_images.push_back(std::make_unique<QtPicture>(std::move(sized)));
}

const MarkupPicture* QtImageList::Image(int index) const
{
    // An index out of range, negative included, gives null.
    return index >= 0 && index < Count() ? m_images[static_cast<size_t>(index)].get() : nullptr;
}
