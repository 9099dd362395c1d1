#include "pictures/Pictures.h"

#include "pictures/PictureIconEngine.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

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
    return QStringLiteral("iconbank_%1").arg(index, 2, 10, QLatin1Char('0'));
}

// Only our own names reach the resource system, so a name can never point elsewhere.
bool IsKnown(const QString& name)
{
    return Names().contains(name);
}
} // namespace

void EnsureResources()
{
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
    for (int i = 0; i < IconBankCount; ++i)
        names << IconBankName(i);
    names << QStringLiteral("splash_header") << QStringLiteral("splash_side") << QStringLiteral("dialog_header")
          << QStringLiteral("dialog_side");
    return names;
}

QString ResourcePath(const QString& name)
{
    return QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
}

QSize DesignSize(const QString& name)
{
    EnsureResources();
    if (!IsKnown(name))
        return {};
    QSvgRenderer renderer(ResourcePath(name));
    if (!renderer.isValid())
        return {};
    return renderer.viewBox().size();
}

QImage PictureImage(const QString& name, QSize logicalSize, qreal devicePixelRatio)
{
    EnsureResources();
    if (logicalSize.isEmpty() || !(devicePixelRatio > 0) || !IsKnown(name))
        return {};
    QSvgRenderer renderer(ResourcePath(name));
    if (!renderer.isValid())
        return {};
    const QSize deviceSize(static_cast<int>(std::lround(logicalSize.width() * devicePixelRatio)),
                           static_cast<int>(std::lround(logicalSize.height() * devicePixelRatio)));
    if (deviceSize.isEmpty())
        return {};
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(deviceSize)));
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPixmap Picture(const QString& name, QSize logicalSize, qreal devicePixelRatio)
{
    const QImage image = PictureImage(name, logicalSize, devicePixelRatio);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon AppIcon()
{
    return QIcon(new PictureIconEngine(QStringLiteral("daubmate"), QStringLiteral("daubmate_16"), SmallAppIconLimit));
}

QIcon Icon(const QString& name)
{
    return IsKnown(name) ? QIcon(new PictureIconEngine(name)) : QIcon();
}

QImage IconBankImage(int index, qreal devicePixelRatio)
{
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
