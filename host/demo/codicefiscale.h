#pragma once
// Italian fiscal codes of synthetic people: the 16 characters with their check letter.
#include <QDate>
#include <QString>

namespace hostdemo {

// Surname, name, birth date, sex and the cadastral code of the birthplace give the code.
QString fiscalCode(const QString &surname, const QString &name, const QDate &birth, bool female,
                   const QString &cadastralCode);
// The check letter of the first 15 characters.
QChar fiscalCodeCheck(const QString &first15);
// Form and check letter (no omocodia).
bool isValidFiscalCode(const QString &code);

} // namespace hostdemo
