/*
 * Paints its named picture over the whole label, re-rendering only when the kept image's ratio or
 * logical size no longer matches the widget.
 */
#include "pictures/PictureLabel.h"

#include "pictures/Pictures.h"

#include <QPainter>

PictureLabel::PictureLabel(const QString& name, QWidget* parent) : QLabel(parent), m_name(name) {}

void PictureLabel::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    if (m_rendered.isNull() || m_rendered.devicePixelRatio() != ratio || m_rendered.deviceIndependentSize() != size())
        m_rendered = Pictures::PictureImage(m_name, size(), ratio);
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_rendered);
}
