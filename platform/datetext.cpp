/*
 * readDate tries the year-first pattern, then the day-first one with separators, then packed
 * digits. The numbers it captures go to QDate, which turns away a day the month lacks. dateText
 * writes the form the day-first pattern reads back.
 */
#include "platform/datetext.h"

#include <QRegularExpression>

namespace platform {

std::optional<QDate> readDate(const QString &text)
{
    // [0-9], not \d: a digit of another script is no digit of a date here.
    static const QRegularExpression dayFirst(
        QStringLiteral("^([0-9]{1,2})[/.\\- ]([0-9]{1,2})[/.\\- ]([0-9]{2}|[0-9]{4})$"));
    // The first two groups take exactly two digits each, so "310826" splits as 31, 08, 26 and
    // "31082026" as 31, 08, 2026.
    static const QRegularExpression packed(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{2}|[0-9]{4})$"));
    static const QRegularExpression yearFirst(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const QString written = text.trimmed();
    int day = 0, month = 0, year = 0;
    QString yearText;
    if (QRegularExpressionMatch m = yearFirst.match(written); m.hasMatch()) {
        yearText = m.captured(1);
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else {
        m = dayFirst.match(written);
        if (!m.hasMatch())
            m = packed.match(written);
        if (!m.hasMatch())
            return std::nullopt;
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        yearText = m.captured(3);
    }
    year = yearText.toInt();
    // "1/9/26" gives year 26 + 2000 = 2026, while a four-digit "0026" stays year 26.
    if (yearText.size() == 2)
        year += 2000; // a campaign period lies in this century
    // QDate(2026, 2, 30) is invalid, so "30/02/2026" yields no date.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString dateText(const QDate &date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace platform
