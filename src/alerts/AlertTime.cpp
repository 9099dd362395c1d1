#include "alerts/AlertTime.h"

#include "platform/Codec1252.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace {
constexpr qint64 MsecsPerDay = 86400000;

QDate Epoch()
{
    return QDate(1899, 12, 30);
}

// The locale's long time format without its time-zone letters: the popup shows the time of
// day, and a zone name would only crowd the small window.
QString LongTimeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        kept += c;
    }
    return kept.trimmed();
}
} // namespace

double ToDateTime(const QDateTime& dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    return static_cast<double>(Epoch().daysTo(local.date())) +
           static_cast<double>(local.time().msecsSinceStartOfDay()) / MsecsPerDay;
}

QDateTime FromDateTime(double dateTime)
{
    const double days = std::floor(dateTime);
    qint64 msecs = std::llround((dateTime - days) * MsecsPerDay);
    QDate date = Epoch().addDays(static_cast<qint64>(days));
    if (msecs >= MsecsPerDay) {
        date = date.addDays(1);
        msecs = 0;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

double CurrentDateTime()
{
    return ToDateTime(QDateTime::currentDateTime());
}

std::string PopupTimeText(double dateTime, const QLocale& locale)
{
    const QDateTime value = FromDateTime(dateTime);
    QString text = locale.toString(value.date(), QLocale::ShortFormat);
    if (value.time().msecsSinceStartOfDay() != 0)
        text += QLatin1Char(' ') + locale.toString(value.time(), LongTimeFormatWithoutZone(locale));
    // Some locales separate the time from its AM/PM mark with a narrow no-break space, which the
    // single-byte markup cannot hold.
    text.replace(QChar(0x202F), QLatin1Char(' '));
    return QStringToCp1252(text);
}

std::string PopupTimeText(double dateTime)
{
    return PopupTimeText(dateTime, QLocale::system());
}
