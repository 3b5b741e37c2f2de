/*
 * Builds and checks 16-character Italian fiscal codes. Surname and name each give three letters
 * from their plain A to Z letters, followed by a two-digit year, a month letter, the day (plus 40
 * for women), the birthplace's cadastral code and a check letter. The check letter comes from the
 * first 15 characters. Validation checks which positions hold letters or digits and recomputes
 * that letter.
 */
#include "host/demo/codicefiscale.h"

namespace hostdemo {

namespace {

// Letters A to Z only: accents dropped, apostrophes and blanks gone.
QString plainLetters(const QString &text)
{
    QString out;
    // Decomposition splits an accented letter into its base letter plus a mark, so the base letter
    // survives the filter. For example, Cantù gives CANTU and D'Angelo gives DANGELO.
    for (const QChar c : text.normalized(QString::NormalizationForm_D).toUpper())
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            out += c;
    return out;
}

bool isVowel(QChar c) { return QStringLiteral("AEIOU").contains(c); }

QString part(const QString &text, bool isName)
{
    const QString letters = plainLetters(text);
    QString consonants, vowels;
    for (const QChar c : letters)
        (isVowel(c) ? vowels : consonants) += c;
    // A name with four or more consonants skips the second one: Francesco, with consonants FRNCSC,
    // gives FNC. Otherwise consonants come first, then vowels, then X padding: Ugo gives GUO.
    if (isName && consonants.size() >= 4)
        return QString(consonants.at(0)) + consonants.at(2) + consonants.at(3);
    return (consonants + vowels + QStringLiteral("XXX")).left(3);
}

int oddValue(QChar c)
{
    static const int table[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    const int i = c.isDigit() ? c.digitValue() : c.unicode() - 'A';
    return table[i];
}

int evenValue(QChar c) { return c.isDigit() ? c.digitValue() : c.unicode() - 'A'; }

} // namespace

QChar fiscalCodeCheck(const QString &first15)
{
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        const QChar c = first15.at(i).toUpper();
        // Even indexes (first, third and later characters) use the table and odd indexes use the
        // plain value. Digits and letters index by digit value or alphabet position, and first15
        // must hold at least 15 characters.
        sum += (i % 2 == 0) ? oddValue(c) : evenValue(c);
    }
    return QChar('A' + sum % 26);
}

QString fiscalCode(const QString &surname, const QString &name, const QDate &birth, bool female,
                   const QString &cadastralCode)
{
    static const char months[] = "ABCDEHLMPRST";
    QString code = part(surname, false) + part(name, true);
    code += QStringLiteral("%1").arg(birth.year() % 100, 2, 10, QLatin1Char('0'));
    code += QLatin1Char(months[birth.month() - 1]);
    // A woman born on the 5th gets 45, a man 05.
    code += QStringLiteral("%1").arg(birth.day() + (female ? 40 : 0), 2, 10, QLatin1Char('0'));
    code += cadastralCode.toUpper();
    return code + fiscalCodeCheck(code);
}

bool isValidFiscalCode(const QString &code)
{
    if (code.size() != 16)
        return false;
    for (int i = 0; i < 16; ++i) {
        const QChar c = code.at(i);
        // Positions 6-7, 9-10 and 12-14 must be digits and all others upper-case A to Z, so
        // lower-case input fails.
        const bool digit = (i >= 6 && i <= 7) || (i >= 9 && i <= 10) || (i >= 12 && i <= 14);
        if (digit ? !c.isDigit() : !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return false;
    }
    return fiscalCodeCheck(code.left(15)) == code.at(15);
}

} // namespace hostdemo
