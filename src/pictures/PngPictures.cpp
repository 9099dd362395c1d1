#include "pictures/Pictures.h"

#include <QImageReader>
#include <cmath>

// The drawings as the build rendered them beforehand, the nearest rendering scaled to the size
// asked for.
namespace Pictures {

bool Prerendered()
{
    return true;
}

QSize DesignSize(const QString& name)
{
    EnsureResources();
    if (!IsKnown(name))
        return {};
    // The file's header holds the size: no need to decode the picture.
    return QImageReader(PrerenderedPath(name, 1.0)).size();
}

QImage PictureImage(const QString& name, QSize logicalSize, qreal devicePixelRatio)
{
    EnsureResources();
    if (logicalSize.isEmpty() || !(devicePixelRatio > 0) || !IsKnown(name))
        return {};
    const QSize deviceSize(static_cast<int>(std::lround(logicalSize.width() * devicePixelRatio)),
                           static_cast<int>(std::lround(logicalSize.height() * devicePixelRatio)));
    const QSize design = DesignSize(name);
    if (deviceSize.isEmpty() || design.isEmpty())
        return {};
    // The smallest rendering at least as large as the target, so scaling only ever shrinks.
    qreal chosen = PrerenderedRatios[std::size(PrerenderedRatios) - 1];
    for (const qreal ratio : PrerenderedRatios) {
        if (design.width() * ratio >= deviceSize.width() && design.height() * ratio >= deviceSize.height()) {
            chosen = ratio;
            break;
        }
    }
    QImage image = QImage(PrerenderedPath(name, chosen)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    if (image.size() != deviceSize)
        image = image.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace Pictures
