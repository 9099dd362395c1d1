#pragma once
#include <functional>
#include <string>

class QDateTime;
class QLocale;

// Local date and time as days since 1899-12-30 00:00; the fraction is the time of day. The
// popup queue keeps its times in this form; tests inject their own clock.
using DateTimeClock = std::function<double()>;

double CurrentDateTime();
double ToDateTime(const QDateTime& dateTime);
QDateTime FromDateTime(double dateTime);

// Short date, a blank and the long time of locale, without a time-zone name; only the date when
// the time is exactly midnight.
std::string PopupTimeText(double dateTime, const QLocale& locale);
// The same in the user's locale.
std::string PopupTimeText(double dateTime);
