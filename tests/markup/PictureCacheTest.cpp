// The picture cache decodes pictures from the application folder only, and the Qt canvas draws
// what the engine lays out.
#include "markup/DrawMarkup.h"
#include "markup/QtCanvas.h"
#include "markup/QtImageList.h"
#include "markup/QtPictureCache.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
// A 1 by 1 GIF (Qt reads GIF but does not write it).
const QByteArray TinyGif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c000000000100"
                                               "0100000202440100"
                                               "3b");

// Writes the bytes to a new file. A failed open ends only this helper, because ASSERT returns from
// the function it is in; the calling test carries on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds an application folder holding a GIF, a BMP in a subfolder, a JPEG, a PNG, metafile bytes
// and a link pointing outside, plus a GIF outside the folder. Each address must then decode to a
// picture of the listed width, or to null.
TEST(QtPictureCache, LoadsOnlyKnownFormatsFromTheApplicationFolder)
{
    TempDir root;
    const QString app = QString::fromStdString(root.File("app"));
    const QString outside = QString::fromStdString(root.File("outside"));
    QDir().mkpath(app + "/logos");
    QDir().mkpath(outside);
    WriteFile(app + "/mess-attention.gif", TinyGif);
    WriteFile(outside + "/secret.gif", TinyGif);
    // The widths 1, 3 and 4 differ, so the width that comes back shows which file was decoded.
    ASSERT_TRUE(QImage(3, 2, QImage::Format_RGB32).save(app + "/logos/wide.bmp", "BMP"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(app + "/photo.jpg", "JPEG"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(app + "/picture.png", "PNG"));
    WriteFile(app + "/drawing.wmf", QByteArray::fromHex("d7cdc69a0000") + QByteArray(64, '\0'));
    // The link sits inside the folder but leads to the outside GIF. Its row expects null, so a
    // path inside the folder is not enough when the file it leads to lies outside.
    QFile::link(outside + "/secret.gif", app + "/link.gif");

    struct Row
    {
        const char* Name;
        std::string Address;
        int Width; // 0: no picture
    };
    const std::string a = app.toStdString();
    const std::vector<Row> rows = {
        {"gif by absolute path", "file://" + a + "/mess-attention.gif", 1},
        {"scheme in any case", "FILE://" + a + "/mess-attention.gif", 1},
        {"bitmap in a subfolder", "file://" + a + "/logos/wide.bmp", 3},
        {"jpeg", "file://" + a + "/photo.jpg", 4},
        {"relative to the folder", "file://mess-attention.gif", 1},
        {"png is not a format of ours", "file://" + a + "/picture.png", 0},
        {"metafiles are not decoded", "file://" + a + "/drawing.wmf", 0},
        {"absolute path elsewhere", "file://" + outside.toStdString() + "/secret.gif", 0},
        {"dot-dot out of the folder", "file://" + a + "/../outside/secret.gif", 0},
        {"relative dot-dot", "file://../outside/secret.gif", 0},
        {"symbolic link leading out", "file://" + a + "/link.gif", 0},
        {"missing file", "file://" + a + "/none.gif", 0},
        {"folder itself", "file://" + a, 0},
        {"web address is kept without a picture", "http://example.com/logo.gif", 0},
        {"missing resource", "res://NOSUCH", 0},
    };
    // Every lookup is bounded by the app folder given here.
    QtPictureCache cache(app);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const MarkupPicture* picture = cache.Find(row.Address);
        if (row.Width == 0) {
            EXPECT_EQ(picture, nullptr);
        } else {
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->Width(), row.Width);
            // A second Find must return the same pointer, so each decoded picture is kept by the
            // cache and the caller does not own it.
            EXPECT_EQ(cache.Find(row.Address), picture) << "decoded once, then kept";
        }
    }
}

// Draws a tiled 8 by 8 green background, icon 0 (magenta, 16 by 16) and text in #2C3A81. It then
// checks a far corner for the tile, the origin for the icon, and the area right of the icon for
// the text colour 44, 58, 129.
TEST(QtCanvas, DrawsTextImagesAndBackgroundsIntoAnImage)
{
    TempDir root;
    const QString app = QString::fromStdString(root.Path());
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(QColor(0, 200, 0));
    ASSERT_TRUE(logo.save(app + "/1_logo.bmp", "BMP"));
    QtPictureCache cache(app);
    QtImageList icons(16, 16);
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(QColor(255, 0, 255));
    icons.Add(icon);

    QImage target(200, 60, QImage::Format_RGB32);
    target.fill(Qt::white);
    MarkupResult result;
    {
        QPainter painter(&target);
        QtCanvas canvas(painter, QPalette(), MarkupFont{});
        MarkupOptions o;
        o.Images = &icons;
        o.Pictures = &cache;
        // The background uses an absolute path inside the cache's folder, so it passes the folder
        // check.
        const std::string text = "<body background=\"file://" + root.Path() +
                                 "/1_logo.bmp\"><img src=\"idx:0\"><font color=\"#2C3A81\" "
                                 "size=\"12\">WWWW</font>";
        result = DrawMarkup(canvas, text, {0, 0, 200, 60}, o);
    }
    EXPECT_EQ(target.pixelColor(150, 50), QColor(0, 200, 0)) << "background tiled over the area";
    EXPECT_EQ(target.pixelColor(5, 5), QColor(255, 0, 255)) << "icon drawn";
    bool textColour = false;
    // Scanning starts at x = 17, past the 16 pixel icon, so only pixels to its right are searched.
    for (int y = 0; y < target.height(); ++y)
        for (int x = 17; x < 100; ++x)
            textColour = textColour || target.pixelColor(x, y) == QColor(44, 58, 129);
    EXPECT_TRUE(textColour);
    // A width above 16 shows that the layout extends past the icon into the text.
    EXPECT_GT(result.Width, 16);
}
} // namespace
