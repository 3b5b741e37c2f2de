#pragma once
// The date in a text typed or pasted by the doctor. Blanks around it do not count. Read are the
// day, the month and the year in this order, separated by "/", "-", "." or a blank ("31/08/2026",
// "1-9-2026", "1/9/26"), or packed as six or eight digits ("310826", "31082026"), and the form
// "yyyy-mm-dd" ("2026-08-31"). A year of two digits lies in the 2000s. Anything else, a day the
// month lacks among them, is no date.
#include <QDate>
#include <QString>

#include <optional>

namespace platform {

std::optional<QDate> readDate(const QString &text);

// The date as the fields show it: "31/08/2026".
QString dateText(const QDate &date);

} // namespace platform
