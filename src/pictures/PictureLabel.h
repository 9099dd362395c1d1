#pragma once
#include <QImage>
#include <QLabel>

// A label that shows one of the client's pictures stretched over it, rendered when painted at
// the device pixel ratio of the screen it is on: sharp at any scale, also after the window moves
// to a screen with another scale.
class PictureLabel : public QLabel
{
public:
    PictureLabel(const QString& name, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QImage m_rendered;
};
