#include "markup/KeptPixels.h"

#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace {
const QImage* TargetImage(const QPainter& painter)
{
    // The engine's device is the one drawn on: a widget's backing store rather than the widget.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    return image->depth() == 32 ? image : nullptr;
}

// Whether copying pixels back onto the painter's image in device area can differ from painting
// there: whole pixels at the image's resolution, nothing that blends or clips the paint.
bool Copyable(const QPainter& painter, const QImage& image, const QRect& device)
{
    const QTransform& t = painter.deviceTransform();
    const qreal ratio = image.devicePixelRatio();
    if (t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio || t.dx() != std::floor(t.dx()) ||
        t.dy() != std::floor(t.dy()))
        return false;
    if (painter.hasClipping() || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0 || device.isEmpty() || !image.rect().contains(device))
        return false;
    // Pixels the system clip (a widget's dirty region) leaves out are not painted.
    const QRegion system = painter.paintEngine()->systemClip();
    return system.isEmpty() || system.contains(device);
}
} // namespace

bool KeptPixels::Before(const QPainter& painter, const QRect& area)
{
    const QImage* image = TargetImage(painter);
    if (!image || area.isEmpty())
        return false;
    // Antialiased edges may spill a pixel past what the paint touches at whole pixels.
    const QRect device = painter.deviceTransform().mapRect(QRectF(area)).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!Copyable(painter, *image, device))
        return false;
    *this = {};
    m_area = device;
    m_device = painter.deviceTransform();
    m_before = image->copy(m_area);
    return true;
}

void KeptPixels::After(const QPainter& painter)
{
    const QImage* image = TargetImage(painter);
    if (image && !m_before.isNull() && painter.deviceTransform() == m_device)
        m_after = image->copy(m_area);
}

bool KeptPixels::Put(QPainter& painter) const
{
    const QImage* image = TargetImage(painter);
    if (!Kept() || !image || image->format() != m_before.format() || painter.deviceTransform() != m_device ||
        !Copyable(painter, *image, m_area))
        return false;
    const size_t bytes = static_cast<size_t>(m_area.width()) * 4;
    const size_t offset = static_cast<size_t>(m_area.left()) * 4;
    for (int y = 0; y < m_area.height(); ++y) {
        if (std::memcmp(image->constScanLine(m_area.top() + y) + offset, m_before.constScanLine(y), bytes) != 0)
            return false;
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QPointF at = m_device.inverted().map(QPointF(m_area.topLeft()));
    painter.drawImage(QRectF(at, QSizeF(m_area.size()) / image->devicePixelRatio()), m_after);
    painter.restore();
    return true;
}
