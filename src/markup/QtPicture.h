#pragma once
#include "markup/MarkupPicture.h"

#include <QImage>

// A picture decoded by Qt, drawn by QtCanvas. One rendered for a device pixel ratio above 1
// measures its logical size, so it takes the room of its design and is drawn at full resolution.
class QtPicture : public MarkupPicture
{
public:
    explicit QtPicture(QImage image) : m_image(std::move(image)) {}
    int Width() const override { return qRound(m_image.deviceIndependentSize().width()); }
    int Height() const override { return qRound(m_image.deviceIndependentSize().height()); }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};
