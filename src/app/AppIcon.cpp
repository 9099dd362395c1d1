/*
 * Builds the application icon on the first call and returns the same QIcon afterwards. It uses the
 * resource picture when the resource exists, otherwise a 32 by 32 picture drawn here.
 */
#include "app/AppIcon.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>

QIcon AppIcon()
{
    static const QIcon icon = [] {
        if (QFile::exists(QStringLiteral(":/pictures/daubmate.svg")))
            return QIcon(QStringLiteral(":/pictures/daubmate.svg"));
        // Until the picture set lands: a bingo ball drawn here.
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(44, 58, 129));
        p.setPen(Qt::NoPen);
        // A blue disc with a white inner disc, the letter centred in the inner disc's 16-pixel
        // square.
        p.drawEllipse(1, 1, 30, 30);
        p.setBrush(Qt::white);
        p.drawEllipse(8, 8, 16, 16);
        p.setPen(QColor(44, 58, 129));
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(12);
        p.setFont(font);
        p.drawText(QRect(8, 8, 16, 16), Qt::AlignCenter, QStringLiteral("D"));
        return QIcon(pixmap);
    }();
    return icon;
}
