#pragma once
#include "markup/MarkupPicture.h"

#include <QImage>

// A picture decoded by Qt, drawn by QtCanvas.
class QtPicture : public MarkupPicture
{
public:
    explicit QtPicture(QImage image) : m_image(std::move(image)) {}
    int Width() const override { return m_image.width(); }
    int Height() const override { return m_image.height(); }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};
