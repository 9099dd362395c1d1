// Draws every picture at 1x and 2x on one PNG, the icon bank also enlarged pixel by pixel and
// on the backgrounds it meets (tree, selection, toolbar), so a designer can judge them at a glance.
#include "pictures/Pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {
const QColor Toolbar(239, 198, 82);
const QColor Selection(51, 153, 255);
const QColor Tray(40, 40, 48);

// The image at its device pixels, ignoring its ratio, so 2x shows twice as large.
void DrawDevice(QPainter& p, int x, int y, QImage image, int zoom = 1)
{
    image.setDevicePixelRatio(1.0);
    if (zoom > 1)
        image = image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    p.drawImage(x, y, image);
}

void Label(QPainter& p, int x, int y, const QString& text)
{
    p.setPen(Qt::black);
    p.drawText(x, y, text);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictures_sheet <output.png>\n");
        return 2;
    }

    QImage sheet(1800, 1450, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);

    // Icon bank: 1x on three backgrounds, 2x, and the 1x pixels enlarged eight times.
    int y = 10;
    Label(p, 10, y + 10,
          QStringLiteral("icon bank: 1x on white / selection / toolbar / dark tray, 2x, 1x enlarged x8"));
    y += 18;
    for (int i = 0; i < Pictures::IconBankCount; ++i) {
        const int x = 10 + i * 136;
        const QImage one = Pictures::IconBankImage(i, 1.0);
        const QImage two = Pictures::IconBankImage(i, 2.0);
        const QColor backs[] = {Qt::white, Selection, Toolbar, Tray};
        for (int b = 0; b < 4; ++b) {
            p.fillRect(x + b * 20, y, 20, 20, backs[b]);
            DrawDevice(p, x + b * 20 + 2, y + 2, one);
        }
        p.fillRect(x + 82, y, 36, 36, Qt::white);
        DrawDevice(p, x + 84, y + 2, two);
        p.fillRect(x, y + 40, 132, 132, QColor(255, 255, 255));
        DrawDevice(p, x, y + 40, one, 8);
        Label(p, x, y + 185, QString::number(i));
    }
    y += 200;

    // Application icon at the sizes the desktop asks for, on a dark tray and a light panel.
    Label(p, 10, y + 10, QStringLiteral("application icon: 16 22 24 32 48 64 on dark and light, 256, 16 enlarged x8"));
    y += 18;
    const QIcon icon = Pictures::AppIcon();
    int x = 10;
    for (const int extent : {16, 22, 24, 32, 48, 64}) {
        const QImage image = icon.pixmap(extent, extent).toImage();
        p.fillRect(x, y, extent + 8, extent + 8, Tray);
        DrawDevice(p, x + 4, y + 4, image);
        p.fillRect(x, y + 80, extent + 8, extent + 8, QColor(245, 245, 245));
        DrawDevice(p, x + 4, y + 84, image);
        x += extent + 16;
    }
    DrawDevice(p, x, y, Pictures::PictureImage(QStringLiteral("daubmate"), QSize(256, 256), 1.0));
    x += 270;
    DrawDevice(p, x, y, icon.pixmap(16, 16).toImage(), 8);
    y += 270;

    // Every other picture at 1x and 2x.
    x = 10;
    int rowHeight = 0;
    for (const QString& name : Pictures::Names()) {
        if (name.startsWith(QStringLiteral("iconbank_")) || name.startsWith(QStringLiteral("daubmate")))
            continue;
        const QSize size = Pictures::DesignSize(name);
        const int width = size.width() * 3 + 20;
        if (x + width > sheet.width()) {
            x = 10;
            y += rowHeight + 24;
            rowHeight = 0;
        }
        Label(p, x, y + 10, QStringLiteral("%1 %2x%3").arg(name).arg(size.width()).arg(size.height()));
        p.fillRect(x, y + 14, size.width(), size.height(), Toolbar);
        DrawDevice(p, x, y + 14, Pictures::PictureImage(name, size, 1.0));
        DrawDevice(p, x + size.width() + 8, y + 14, Pictures::PictureImage(name, size, 2.0));
        x += width;
        rowHeight = std::max(rowHeight, size.height() * 2 + 14);
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
