#pragma once
#include <QImage>
#include <QRect>
#include <QTransform>
#include <cstddef>

class QPainter;

// The pixels a kept paint left on an image, beside the pixels it found there. Each pixel a paint
// draws comes from that pixel alone, so while the image holds the same pixels under the paint
// again, copying the kept ones back gives what painting again gives, bit for bit, whatever the
// control painted beneath: a gradient, a selection, a focus rectangle. Only where copying cannot
// differ from painting: the painter draws on an image (a widget's backing store is one) with no
// clip narrower than the paint, plain source-over at full opacity, moved by whole device pixels.
class KeptPixels
{
public:
    // Takes what the painter's image holds where a paint touching area (in the painter's
    // coordinates) draws, in place of what was kept; false, keeping what was kept, when copying
    // could differ from painting there (a repaint of part of a widget, say).
    bool Before(const QPainter& painter, const QRect& area);
    // Takes what the paint left there.
    void After(const QPainter& painter);
    // Copies the kept paint's pixels onto the painter's image when it holds what it held before
    // the kept paint, at the same place; false otherwise, having drawn nothing.
    bool Put(QPainter& painter) const;
    bool Kept() const { return !m_after.isNull(); }
    size_t Bytes() const { return static_cast<size_t>(m_before.sizeInBytes() + m_after.sizeInBytes()); }

private:
    QTransform m_device; // the painter's device transform at the kept paint
    QRect m_area;        // in device pixels
    QImage m_before;
    QImage m_after;
};
