#pragma once
// The automation date of the platform's components: days since 30 December 1899, the time of day
// as the fraction. One conversion for every layer that meets it.
#include <QDate>
#include <QDateTime>

#include <cmath>

namespace platform {

inline QDate automationEpoch() { return QDate(1899, 12, 30); }

// A day as an automation date (no time).
inline double toAutomationDate(const QDate &day) { return double(automationEpoch().daysTo(day)); }

// A moment as an automation date-time.
inline double toAutomationDateTime(const QDateTime &moment)
{
    return toAutomationDate(moment.date()) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

// The calendar day of an automation date, the time part dropped towards zero. The caller keeps the
// value inside the calendar.
inline QDate automationDay(double value) { return automationEpoch().addDays(qint64(std::trunc(value))); }

} // namespace platform
