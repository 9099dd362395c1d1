/*
 * Lists the picture names and builds the objects that callers use from them. EnsureResources
 * registers the compiled-in resources once per process; IsKnown limits which names reach
 * rendering; Picture wraps PictureImage as a pixmap; AppIcon and Icon wrap PictureIconEngine;
 * IconBankImage and IconBank give the bank images by index.
 */
#include "pictures/Pictures.h"

#include "pictures/PictureIconEngine.h"

#include <QPainter>

// Resources of a static library are only linked in when something references their
// initialiser; this reference does that. Q_INIT_RESOURCE must be used outside any namespace.
static void InitPicturesResource()
{
    Q_INIT_RESOURCE(pictures);
}

namespace Pictures {

namespace {
// Below this many device pixels the hand-tuned small icon stays sharper than the large one.
constexpr int SmallAppIconLimit = 20;

QString IconBankName(int index)
{
    // Zero-padded to two digits: index 3 gives iconbank_03 and index 12 gives iconbank_12.
    return QStringLiteral("iconbank_%1").arg(index, 2, 10, QLatin1Char('0'));
}

} // namespace

bool IsKnown(const QString& name)
{
    // Names() is rebuilt on every call and searched linearly.
    return Names().contains(name);
}

QString PrerenderedPath(const QString& name, qreal ratio)
{
    // The ratio is formatted in its shortest form, so 1.0 gives "@1x" and 1.25 gives "@1.25x".
    return QStringLiteral(":/pictures/%1@%2x.png").arg(name).arg(ratio);
}

void EnsureResources()
{
    // A function-local static is initialised exactly once, even when threads call this
    // concurrently.
    static const bool done = [] {
        InitPicturesResource();
        return true;
    }();
    (void)done;
}

QStringList Names()
{
    QStringList names = {QStringLiteral("daubmate"),         QStringLiteral("daubmate_16"),
                         QStringLiteral("banner"),           QStringLiteral("toolbar_sites"),
                         QStringLiteral("toolbar_contacts"), QStringLiteral("toolbar_add")};
    // The bank names sit between the toolbar and splash names, matching the order of the header's
    // table.
    for (int i = 0; i < IconBankCount; ++i)
        names << IconBankName(i);
    names << QStringLiteral("splash_header") << QStringLiteral("splash_side") << QStringLiteral("dialog_header")
          << QStringLiteral("dialog_side");
    return names;
}

QPixmap Picture(const QString& name, QSize logicalSize, qreal devicePixelRatio)
{
    const QImage image = PictureImage(name, logicalSize, devicePixelRatio);
    // A null image yields a null pixmap rather than being converted.
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon AppIcon()
{
    // At or below SmallAppIconLimit device pixels the 16-pixel drawing is used.
    return QIcon(new PictureIconEngine(QStringLiteral("daubmate"), QStringLiteral("daubmate_16"), SmallAppIconLimit));
}

QIcon Icon(const QString& name)
{
    // An unknown name gives an empty icon, so no engine is built for it.
    return IsKnown(name) ? QIcon(new PictureIconEngine(name)) : QIcon();
}

QImage IconBankImage(int index, qreal devicePixelRatio)
{
    // Checked before building a name: index 13 or -1 gives a null image.
    if (index < 0 || index >= IconBankCount)
        return {};
    return PictureImage(IconBankName(index), QSize(IconBankExtent, IconBankExtent), devicePixelRatio);
}

std::vector<QPixmap> IconBank(qreal devicePixelRatio)
{
    std::vector<QPixmap> bank;
    bank.reserve(IconBankCount);
    for (int i = 0; i < IconBankCount; ++i)
        bank.push_back(QPixmap::fromImage(IconBankImage(i, devicePixelRatio)));
    return bank;
}

} // namespace Pictures
