/*
 * Renders named pictures from the SVG resources compiled in under ":/pictures/". Each call checks
 * the name, loads a fresh renderer from its resource path, and then either reports the picture's
 * view-box size or paints it into a transparent image measured in device pixels. Prerendered
 * reports false for this build.
 */
#include "pictures/Pictures.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

// The drawings themselves, rendered at the size asked for.
namespace Pictures {

namespace {
QString ResourcePath(const QString& name)
{
    return QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
}
} // namespace

bool Prerendered()
{
    return false;
}

QSize DesignSize(const QString& name)
{
    EnsureResources();
    if (!IsKnown(name))
        return {};
    QSvgRenderer renderer(ResourcePath(name));
    if (!renderer.isValid())
        return {};
    return renderer.viewBox().size();
}

QImage PictureImage(const QString& name, QSize logicalSize, qreal devicePixelRatio)
{
    EnsureResources();
    if (logicalSize.isEmpty() || !(devicePixelRatio > 0) || !IsKnown(name))
        return {};
    QSvgRenderer renderer(ResourcePath(name));
    if (!renderer.isValid())
        return {};
    // Logical size times the ratio, rounded to the nearest pixel: 24x24 at ratio 1.25 gives 30x30,
    // and 20x20 at 1.5 gives 30x30.
    const QSize deviceSize(static_cast<int>(std::lround(logicalSize.width() * devicePixelRatio)),
                           static_cast<int>(std::lround(logicalSize.height() * devicePixelRatio)));
    if (deviceSize.isEmpty())
        return {};
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter is scoped so that it finishes with the image before the ratio is set and the
        // image returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(deviceSize)));
    }
    // With the ratio set, the image paints at its logical size, not its pixel size.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace Pictures
