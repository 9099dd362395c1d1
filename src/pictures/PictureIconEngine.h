#pragma once
#include <QIconEngine>

// An icon drawn from one of the client's pictures at whatever size and device pixel ratio it is
// asked for; the application icon takes its small drawing below SmallLimit device pixels.
class PictureIconEngine : public QIconEngine
{
public:
    explicit PictureIconEngine(const QString& name, const QString& smallName = {}, int smallLimit = 0);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    // What a tray or a window manager that asks for a list of sizes picks from.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override { return QStringLiteral("DaubmatePicture"); }

private:
    QString m_name;
    QString m_smallName;
    int m_smallLimit;
};
