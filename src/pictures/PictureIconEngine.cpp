#include "pictures/PictureIconEngine.h"

#include "pictures/Pictures.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

PictureIconEngine::PictureIconEngine(const QString& name, const QString& smallName, int smallLimit)
    : m_name(name), m_smallName(smallName), m_smallLimit(smallLimit)
{}

void PictureIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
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
    const bool small = !m_smallName.isEmpty() && std::max(device.width(), device.height()) <= m_smallLimit;
    QPixmap pixmap = Pictures::Picture(small ? m_smallName : m_name, size, scale);
    if (mode == QIcon::Disabled && !pixmap.isNull() && qApp) {
        QStyleOption option;
        option.palette = QApplication::palette();
        pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }
    return pixmap;
}

QList<QSize> PictureIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (const int extent : {16, 20, 22, 24, 32, 48, 64, 128, 256})
        sizes << QSize(extent, extent);
    return sizes;
}

QIconEngine* PictureIconEngine::clone() const
{
    return new PictureIconEngine(m_name, m_smallName, m_smallLimit);
}
