// Renders every picture of the client, at every ratio of PrerenderedRatios, into PNG files and
// writes the resource file that compiles them in, for builds whose Qt has no SVG renderer; and
// the application icon as a Windows icon file (daubmate.ico) for the program's icon resource.
//   render-pictures <output folder>
#include "pictures/Pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <iostream>

namespace {
// An icon file with one PNG image per size (the form Windows reads since Vista).
QByteArray IconFile(const std::vector<int>& sizes)
{
    std::vector<QByteArray> images;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Pictures::AppIcon().pixmap(size, size).toImage().save(&buffer, "PNG");
        images.push_back(png);
    }
    QByteArray file;
    auto put16 = [&](quint16 v) { file.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2); };
    auto put32 = [&](quint32 v) { file.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4); };
    put16(0); // reserved
    put16(1); // an icon
    put16(static_cast<quint16>(sizes.size()));
    quint32 offset = static_cast<quint32>(6 + 16 * sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const char extent = static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]); // 0 stands for 256
        file.append(extent).append(extent).append('\0').append('\0');
        put16(1);  // planes
        put16(32); // bits per pixel
        put32(static_cast<quint32>(images[i].size()));
        put32(offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images)
        file.append(image);
    return file;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: render-pictures OUTPUT_FOLDER\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("png"))) {
        std::cerr << "render-pictures: cannot make " << argv[1] << "\n";
        return 1;
    }
    QString qrc = QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/pictures\">\n");
    for (const QString& name : Pictures::Names()) {
        const QSize size = Pictures::DesignSize(name);
        for (const qreal ratio : Pictures::PrerenderedRatios) {
            const QString alias = Pictures::PrerenderedPath(name, ratio).mid(QStringLiteral(":/pictures/").size());
            const QString file = QStringLiteral("png/") + alias;
            QImage image = Pictures::PictureImage(name, size, ratio);
            image.setDevicePixelRatio(1.0); // a plain file; the ratio is in its name
            if (image.isNull() || !image.save(out.filePath(file), "PNG")) {
                std::cerr << "render-pictures: cannot render " << alias.toStdString() << "\n";
                return 1;
            }
            qrc += QStringLiteral("        <file alias=\"%1\">%2</file>\n").arg(alias, file);
        }
    }
    qrc += QStringLiteral("    </qresource>\n</RCC>\n");
    QFile icon(out.filePath(QStringLiteral("daubmate.ico")));
    if (!icon.open(QIODevice::WriteOnly) || icon.write(IconFile({16, 20, 24, 32, 48, 64, 128, 256})) < 0) {
        std::cerr << "render-pictures: cannot write daubmate.ico\n";
        return 1;
    }
    // Written last: the build waits for this file.
    QFile file(out.filePath(QStringLiteral("pictures.qrc")));
    if (!file.open(QIODevice::WriteOnly) || file.write(qrc.toUtf8()) < 0) {
        std::cerr << "render-pictures: cannot write pictures.qrc\n";
        return 1;
    }
    return 0;
}
