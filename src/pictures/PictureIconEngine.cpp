/*
 * Renders a named picture as an icon at whatever size and device pixel ratio is requested. paint
 * and pixmap both go through scaledPixmap, which chooses the small drawing at or below
 * m_smallLimit device pixels, fetches from QPixmapCache or renders through Pictures::Picture, and
 * tints the result for Disabled. clone copies the three fields, so copies of the icon render
 * identically.
 */
#include "pictures/PictureIconEngine.h"

#include "pictures/Pictures.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

PictureIconEngine::PictureIconEngine(const QString& name, const QString& smallName, int smallLimit)
    : m_name(name), m_smallName(smallName), m_smallLimit(smallLimit)
{}

void PictureIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // A painter without a device renders at ratio 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
}

QPixmap PictureIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap PictureIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale)
{
    const QSize device = size * scale;
    // With limit 20, a 16-pixel icon at ratio 1.25 is 20 device pixels and uses the small drawing,
    // while at ratio 1.5 it is 24 and uses the large one.
    const bool small = !m_smallName.isEmpty() && std::max(device.width(), device.height()) <= m_smallLimit;
    const QString& name = small ? m_smallName : m_name;
    // Every window made asks for every size (its icon for the window manager), and the tray for
    // its own on each paint: each is drawn once. A disabled icon is tinted from the palette.
    const bool disabled = mode == QIcon::Disabled && qApp;
    const QString key = QStringLiteral("daubmate-picture:%1:%2x%3@%4:%5")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(scale)
                            .arg(disabled ? QApplication::palette().cacheKey() : -1);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = Pictures::Picture(name, size, scale);
    if (disabled && !pixmap.isNull()) {
        QStyleOption option;
        option.palette = QApplication::palette();
        pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QList<QSize> PictureIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    // The same fixed list serves every mode and state.
    for (const int extent : {16, 20, 22, 24, 32, 48, 64, 128, 256})
        sizes << QSize(extent, extent);
    return sizes;
}

QIconEngine* PictureIconEngine::clone() const
{
    return new PictureIconEngine(m_name, m_smallName, m_smallLimit);
}
