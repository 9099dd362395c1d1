/*
 * Tests for Pictures, checked against the Expected table of names, design sizes and coverage
 * floors. The tests check that resource files match the list, that renders at several ratios have
 * consistent pixel and logical sizes, and that 2x averages back to 1x. The icon-bank checks cover
 * distinctness, crisp edges and colour. Bad requests must give null results, and kept app-icon
 * pixmaps must equal fresh drawings. CoveredShare and MeanColour reduce an image to one number or
 * colour so the checks can use thresholds rather than exact pixels.
 */
#include "pictures/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// Share of pixels that are not fully transparent.
double CoveredShare(const QImage& image)
{
    // Converting first lets qAlpha read straight alpha whatever format the picture came in. A null
    // image runs no loop iterations, and the final line returns 0.0 instead of dividing by zero.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int covered = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            covered += qAlpha(argb.pixel(x, y)) > 0 ? 1 : 0;
    // Example: a 16x16 icon with 64 pixels of non-zero alpha gives 64 / 256 = 0.25.
    return argb.isNull() ? 0.0 : double(covered) / (argb.width() * argb.height());
}

// Mean colour of the covered pixels.
QColor MeanColour(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0, weight = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb px = argb.pixel(x, y);
            // Each channel is weighted by alpha, so a pixel at alpha 51 counts a fifth as much as
            // an opaque one, and soft edges barely pull the mean.
            const double a = qAlpha(px) / 255.0;
            r += qRed(px) * a;
            g += qGreen(px) * a;
            b += qBlue(px) * a;
            weight += a;
        }
    // A fully transparent or null image has zero total weight and gives an invalid QColor.
    if (weight == 0)
        return {};
    return QColor(int(r / weight), int(g / weight), int(b / weight));
}

struct Documented
{
    const char* name;
    QSize size;
    // This value is compared with CoveredShare at every ratio in the rendering test, and the
    // icon-bank test applies its own floor of 0.1.
    double minCovered; // pictures that fill their box must not come out with holes
};

// The row order matters: the first test compares it with Pictures::Names() as an ordered list.
const Documented Expected[] = {
    {"daubmate", {256, 256}, 0.5},      {"daubmate_16", {16, 16}, 0.5},        {"banner", {265, 33}, 0.99},
    {"toolbar_sites", {36, 103}, 0.97}, {"toolbar_contacts", {36, 103}, 0.97}, {"toolbar_add", {36, 103}, 0.97},
    {"iconbank_00", {16, 16}, 0.15},    {"iconbank_01", {16, 16}, 0.3},        {"iconbank_02", {16, 16}, 0.6},
    {"iconbank_03", {16, 16}, 0.6},     {"iconbank_04", {16, 16}, 0.6},        {"iconbank_05", {16, 16}, 0.6},
    {"iconbank_06", {16, 16}, 0.4},     {"iconbank_07", {16, 16}, 0.3},        {"iconbank_08", {16, 16}, 0.2},
    {"iconbank_09", {16, 16}, 0.3},     {"iconbank_10", {16, 16}, 0.2},        {"iconbank_11", {16, 16}, 0.3},
    {"iconbank_12", {16, 16}, 0.5},     {"splash_header", {377, 50}, 0.99},    {"splash_side", {110, 104}, 0.99},
    {"dialog_header", {257, 33}, 0.99}, {"dialog_side", {80, 200}, 0.99},
};

TEST(Pictures, EveryResourceIsListedAndEveryListedNameHasItsDocumentedSize)
{
    Pictures::EnsureResources();
    QStringList expectedNames;
    for (const Documented& row : Expected)
        expectedNames << QString::fromLatin1(row.name);
    EXPECT_EQ(Pictures::Names(), expectedNames);

    // No stray file in the resource folder that the list forgets: each drawing, or where the build
    // has no SVG renderer (Windows) each drawing rendered beforehand at every ratio the client uses.
    const QStringList files = QDir(QStringLiteral(":/pictures")).entryList(QDir::Files, QDir::Name);
    QStringList listed;
    for (const QString& name : expectedNames) {
        // Prerendered decides which files the folder must hold: one .svg per name, or one PNG per
        // ratio in 1, 1.25, 1.5 and 2.
        if (!Pictures::Prerendered())
            listed << name + QStringLiteral(".svg");
        else
            for (const char* ratio : {"1", "1.25", "1.5", "2"})
                listed << QStringLiteral("%1@%2x.png").arg(name, QLatin1String(ratio));
    }
    // The QDir listing is sorted by name, so the expected list is sorted too and the comparison
    // does not depend on the table's order.
    listed.sort();
    EXPECT_EQ(files, listed) << files.join(QLatin1Char(' ')).toStdString();

    for (const Documented& row : Expected) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Pictures::DesignSize(QString::fromLatin1(row.name)), row.size);
    }
    // The path the application icon has always been looked up by.
    EXPECT_TRUE(QFile::exists(Pictures::Prerendered() ? QStringLiteral(":/pictures/daubmate@1x.png")
                                                      : QStringLiteral(":/pictures/daubmate.svg")));
}

TEST(Pictures, RenderAtOneAndTwoTimesWithMatchingDevicePixels)
{
    for (const Documented& row : Expected) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        // 1.5 checks a fractional ratio. Example: banner 265x33 gives 397.5x49.5, which toSize
        // rounds to 398x50.
        for (const qreal ratio : {1.0, 2.0, 1.5}) {
            SCOPED_TRACE(ratio);
            const QPixmap pixmap = Pictures::Picture(name, row.size, ratio);
            ASSERT_FALSE(pixmap.isNull());
            EXPECT_EQ(pixmap.size(), (QSizeF(row.size) * ratio).toSize());
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
            // Dividing back gives 265.33x33.33, which rounds to the design size. A render that
            // rounded differently would fail here.
            EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), row.size);
            EXPECT_GE(CoveredShare(pixmap.toImage()), row.minCovered);
        }
    }
}

TEST(Pictures, TwoTimesIsTheSameDrawingAsOneTime)
{
    // Averaging each 2x2 block of the 2x rendering must give back the 1x rendering; a picture
    // that drew differently per size (clipping, a missing view box) would not.
    for (const Documented& row : Expected) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        const QImage one = Pictures::PictureImage(name, row.size, 1.0).convertToFormat(QImage::Format_ARGB32);
        const QImage two = Pictures::PictureImage(name, row.size, 2.0).convertToFormat(QImage::Format_ARGB32);
        double total = 0;
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x) {
                // Only alpha is compared, so this checks coverage and shape, not colour.
                int alpha = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        alpha += qAlpha(two.pixel(2 * x + dx, 2 * y + dy));
                // The integer division truncates. Example: alphas 255, 255, 0, 0 sum to 510 and
                // give 127, which is then compared with the 1x pixel.
                total += std::abs(alpha / 4 - qAlpha(one.pixel(x, y)));
            }
        // The mean absolute alpha error per 1x pixel must stay under 6 out of 255.
        EXPECT_LT(total / (one.width() * one.height()), 6.0);
    }
}

TEST(Pictures, IconBankHasThirteenDistinctSixteenPixelImages)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const std::vector<QPixmap> bank = Pictures::IconBank(ratio);
        ASSERT_EQ(bank.size(), size_t(Pictures::IconBankCount));
        for (int i = 0; i < Pictures::IconBankCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bank[i].deviceIndependentSize().toSize(), QSize(16, 16));
            // int(ratio) is exact only because both ratios here are whole numbers.
            EXPECT_EQ(bank[i].size(), QSize(16, 16) * int(ratio));
            EXPECT_GT(CoveredShare(bank[i].toImage()), 0.1);
            // Comparing only with earlier images checks each pair once, n(n-1)/2 comparisons per
            // ratio.
            for (int j = 0; j < i; ++j)
                EXPECT_NE(bank[i].toImage(), bank[j].toImage()) << "same as " << j;
        }
    }
    // Indices on both sides of the valid range must give null images, not clamp to an end.
    EXPECT_TRUE(Pictures::IconBankImage(-1, 1.0).isNull());
    EXPECT_TRUE(Pictures::IconBankImage(Pictures::IconBankCount, 1.0).isNull());
}

TEST(Pictures, SquareCutIconsStayCrispAtSixteenPixels)
{
    // Letters and bars are drawn on whole pixels; half-pixel coordinates would smear them
    // into blended edges at 16 pixels. The badge's rounded corners are its only soft pixels.
    struct Case
    {
        const char* name;
        int index;
        int maxSoftPixels;
    } cases[] = {{"T", 8, 0}, {"S", 10, 0}, {"NEW", 12, 12}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QImage image = Pictures::IconBankImage(row.index, 1.0).convertToFormat(QImage::Format_ARGB32);
        int soft = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                // A pixel is soft when its alpha lies strictly between 0 and 255. Fully clear and
                // fully opaque pixels do not count.
                soft += alpha > 0 && alpha < 255 ? 1 : 0;
            }
        EXPECT_LE(soft, row.maxSoftPixels);
    }
}

TEST(Pictures, PresenceFacesAreGreyOffLineAndGreenOnLine)
{
    const QColor offline = MeanColour(Pictures::IconBankImage(4, 1.0));
    const QColor online = MeanColour(Pictures::IconBankImage(5, 1.0));
    // A saturation below 0.2 counts as grey. Green must exceed both red and blue by more than 30.
    EXPECT_LT(offline.hsvSaturationF(), 0.2);
    EXPECT_GT(online.green(), online.red() + 30);
    EXPECT_GT(online.green(), online.blue() + 30);
    // Same for the grey and green "CM" symbols.
    EXPECT_LT(MeanColour(Pictures::IconBankImage(2, 1.0)).hsvSaturationF(), 0.2);
    const QColor green = MeanColour(Pictures::IconBankImage(3, 1.0));
    EXPECT_GT(green.green(), green.red() + 30);
}

TEST(Pictures, BadRequestsGiveNullPictures)
{
    const QSize size(16, 16);
    struct Case
    {
        const char* name;
        QString picture;
        QSize size;
        qreal ratio;
    } cases[] = {
        {"unknown name", QStringLiteral("nope"), size, 1.0},
        {"empty name", QString(), size, 1.0},
        {"path outside the folder", QStringLiteral("../pictures/banner"), size, 1.0},
        {"empty size", QStringLiteral("banner"), QSize(0, 33), 1.0},
        {"zero ratio", QStringLiteral("banner"), size, 0.0},
        {"negative ratio", QStringLiteral("banner"), size, -2.0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(Pictures::Picture(row.picture, row.size, row.ratio).isNull());
    }
    // DesignSize signals an unknown name with an invalid QSize rather than a zero one.
    EXPECT_FALSE(Pictures::DesignSize(QStringLiteral("nope")).isValid());
}

TEST(Pictures, AppIconOffersTraySizesAndLargeSizes)
{
    const QIcon icon = Pictures::AppIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const QSize wanted : {QSize(16, 16), QSize(32, 32), QSize(256, 256)})
        EXPECT_TRUE(sizes.contains(wanted)) << wanted.width();
    EXPECT_GT(CoveredShare(icon.pixmap(16, 16).toImage()), 0.5);
    // The tray size is the hand-tuned drawing, not the large one shrunk.
    EXPECT_EQ(icon.pixmap(16, 16).toImage(), Pictures::PictureImage(QStringLiteral("daubmate_16"), QSize(16, 16), 1.0)
                                                 .convertToFormat(icon.pixmap(16, 16).toImage().format()));
}

// Icons are drawn once per size and kept: what comes back the second time must be what a fresh
// drawing gives, at each size, and a disabled icon must follow the palette it is tinted from.
TEST(Pictures, KeptIconsDrawAsFreshOnes)
{
    const QIcon icon = Pictures::AppIcon();
    for (const QSize size : icon.availableSizes()) {
        SCOPED_TRACE(size.width());
        // Sizes up to 20 are expected from the 16-pixel drawing and larger ones from the 256
        // drawing. For example, 22 and 24 come from the large drawing.
        const QString name = size.width() <= 20 ? QStringLiteral("daubmate_16") : QStringLiteral("daubmate");
        const QImage fresh = Pictures::PictureImage(name, size, 1.0);
        // The second pass reads whatever the icon kept from the first, which must still match the
        // fresh drawing.
        for (int again = 0; again < 2; ++again)
            EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(fresh.format()), fresh);
    }
    const QImage lightDisabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    // Only the disabled Window colour changes, so any difference in the disabled pixmap comes from
    // that colour alone.
    dark.setColor(QPalette::Disabled, QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    const QImage darkDisabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    // The palette is restored before the checks, so later tests run with the light palette.
    QApplication::setPalette(light);
    EXPECT_NE(darkDisabled, lightDisabled);
    // After the restore, the icon must not hand back the pixmap it tinted for the dark palette.
    EXPECT_EQ(icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage(), lightDisabled);
}

} // namespace
