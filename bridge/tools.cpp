/*
 * Provides the shared helpers of the tools namespace as independent functions; the only state this
 * unit keeps is the last-error text. Conversions trim with trim_controls, and bad input gives a
 * neutral return value, usually after a message through set_last_error; catch-all blocks turn any
 * exception into that same neutral value. Date helpers go through the platform's automation-date
 * conversions, and file writers call create_dir first so the folder exists. first_char_not_in and
 * trim_controls are reused by the number, date and blank tests, so changing their rules changes
 * those callers too.
 */
#include "bridge/tools.h"

#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/oledate.h"
#include "platform/savefile.h"
#include "platform/sysenv.h"
#include "platform/ui.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <cmath>

namespace tools {
namespace {

// A single process-wide text; each set_last_error overwrites it, so only the latest failure
// survives until take_last_error empties it.
QString g_lastError;

// The digit alphabet for bases up to 36: a character's index is its digit value, so 'Z' is 35 and
// base b uses the first b characters.
const QString kBaseDigits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString kHexDigits = QStringLiteral("0123456789ABCDEF");
const QString kDecimalDigits = QStringLiteral("0123456789");
const QString kBaseMessage = QStringLiteral(": radice conversione non consentita ( deve essere >= 2 e <= 36 )");
const QString kException = QStringLiteral(": eccezione");
constexpr qint64 kMsecsPerDay = 86400000;

// ASCII-only case mapping; characters outside the ASCII letters, accented letters included, are
// returned unchanged.
QChar upperAscii(QChar c) { return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c; }
QChar lowerAscii(QChar c) { return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c; }

QString lowerAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = lowerAscii(c);
    return out;
}

// The value of the decimal digits at the first occurrence of token in the pattern, else 0.
int fieldAt(const QString &text, const QString &pattern, const QString &token)
{
    // The position comes from the pattern and is applied to the text, which string2date has
    // checked are the same length; pattern "dd/mm/yyyy" with text "25/12/2023" reads "2023" at
    // index 6.
    const qsizetype pos = pattern.indexOf(token);
    if (pos < 0)
        return 0;
    const QString digits = text.mid(pos, token.size());
    // Any non-digit in the field gives 0, which string2date treats as a missing part.
    if (first_char_not_in(digits, kDecimalDigits, 1) != 0)
        return 0;
    return digits.toInt();
}

bool decodeAutomationDate(double value, QDate &date, QTime &time)
{
    // Only finite values within ten million days, either side of the epoch, reach the day
    // conversion.
    if (!std::isfinite(value) || std::fabs(value) > 1e7)
        return false;
    const double days = std::trunc(value);
    date = platform::automationDay(days);
    // Only years 1 to 9999 pass, so a four-digit year field always fits.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return false;
    // The absolute fraction is the time, so -1.25 gives 06:00. Rounding can reach a full day:
    // 0.9999999999 gives 86400000 ms, which is clamped to 23:59:59.999 instead of spilling into
    // the next day.
    qint64 ms = std::llround(std::fabs(value - days) * double(kMsecsPerDay));
    if (ms >= kMsecsPerDay)
        ms = kMsecsPerDay - 1;
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
    return true;
}

// The file system API ends a name at a zero character: such a name would reach another file.
bool isUsableName(const QString &name) { return !name.contains(QChar(u'\0')); }

// Zero-pads to at least width digits, so padded(7, 2) gives "07"; a wider value is written whole.
QString padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// Number of characters equal to pattern[pos] (ignoring case) from pos on.
qsizetype runLength(const QString &pattern, qsizetype pos)
{
    // Case-insensitive, so "YYyy" counts as one run of four.
    const QChar c = lowerAscii(pattern.at(pos));
    qsizetype n = 1;
    while (pos + n < pattern.size() && lowerAscii(pattern.at(pos + n)) == c)
        ++n;
    return n;
}

} // namespace

// ---- last error ----

void set_last_error(const QString &message) { g_lastError = message; }

QString take_last_error()
{
    // The swap hands over the text and leaves the store empty in one step.
    QString message;
    message.swap(g_lastError);
    return message;
}

// Every registry read made through registry_root uses the local-machine hive.
platform::RegistryRoot registry_root() { return platform::RegistryRoot::LocalMachine; }

// ---- numbers ----

qint32 string2int(const QString &text, qint32 base)
{
    // The prefix is built before the try, so every error message names the call and its arguments.
    const QString prefix = QStringLiteral("tools.string2int(") + text + QStringLiteral(", ") + QString::number(base)
        + QStringLiteral(")");
    try {
        if (base < 2 || base > 36) {
            set_last_error(prefix + kBaseMessage);
            return 0;
        }
        // Only blanks and control characters are trimmed; an empty or blank text gives 0 without
        // recording an error.
        QString digits = trim_controls(text);
        if (digits.isEmpty())
            return 0;
        bool negative = false;
        // One leading minus is allowed; a "-" alone leaves no digits and gives 0.
        if (digits.startsWith(u'-')) {
            negative = true;
            digits.remove(0, 1);
        }
        // Unsigned arithmetic: a value beyond 32 bits wraps around instead of being undefined.
        quint32 value = 0;
        for (const QChar c : std::as_const(digits)) {
            // Digits are looked up ignoring case. In string2int("ff", 16), 'F' is index 15, so the
            // value is 15 and then 15*16+15 = 255.
            const qsizetype pos = kBaseDigits.indexOf(upperAscii(c));
            if (pos < 0) {
                set_last_error(prefix + QStringLiteral(": carattere non consentito (not found)"));
                return 0;
            }
            // A known digit that is too large for the base, such as '8' in base 8, gets its own
            // message.
            if (pos >= base) {
                set_last_error(prefix + QStringLiteral(": carattere non consentito (out of range)"));
                return 0;
            }
            value = value * quint32(base) + quint32(pos);
        }
        // The negation is done in unsigned arithmetic, so "-2147483648" becomes the most negative
        // qint32 without overflowing.
        return qint32(negative ? 0u - value : value);
    } catch (...) {
        set_last_error(prefix + kException);
        return 0;
    }
}

QString int2string(qint32 number, qint32 base)
{
    const QString prefix = QStringLiteral("tools.int2string(") + QString::number(number) + QStringLiteral(", ")
        + QString::number(base) + QStringLiteral(")");
    try {
        if (base < 2 || base > 36) {
            set_last_error(prefix + kBaseMessage);
            return QString();
        }
        if (number == 0)
            return QStringLiteral("0");
        // The magnitude of the most negative number does not fit in 32 signed bits.
        qint64 magnitude = qAbs(qint64(number));
        QString digits;
        while (magnitude > 0) {
            // Digits come out least significant first and are prepended. For 255 in base 16,
            // 255%16=15 gives 'F', then 15 gives another 'F', so the result is "FF".
            digits.prepend(kBaseDigits.at(magnitude % base));
            magnitude /= base;
        }
        return number < 0 ? QStringLiteral("-") + digits : digits;
    } catch (...) {
        set_last_error(prefix + kException);
        return QString();
    }
}

QString string2hex(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        const ushort code = c.unicode();
        // Characters above U+00FF take four digits and the others two, so the output is not
        // fixed-width: "A" gives "41" and U+20AC gives "20AC".
        if (code > 0xFF) {
            out += kHexDigits.at(code >> 12);
            out += kHexDigits.at((code >> 8) & 0xF);
        }
        out += kHexDigits.at((code >> 4) & 0xF);
        out += kHexDigits.at(code & 0xF);
    }
    return out;
}

// ---- logic and text tests ----

bool string2logic(const QString &text)
{
    try {
        // The test ignores case and is true when the first character is t, s, y or 1, so "yes",
        // "Si", "TRUE" and "1" all count; ".t." is matched whole because it starts with a dot.
        const QString value = lowerAscii(trim_controls(text));
        if (value.isEmpty())
            return false;
        const QChar first = value.at(0);
        return first == u't' || first == u's' || first == u'y' || first == u'1' || value == QStringLiteral(".t.");
    } catch (...) {
        return false;
    }
}

QString logic2string(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

int first_char_not_in(const QString &text, const QString &set, int start)
{
    try {
        // A start below 1 counts as 1; the offset applies to the search in set, while text is
        // always scanned from its first character.
        const qsizetype from = qMax(start, 1) - 1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (set.indexOf(text.at(i), from) < 0)
                return int(i + 1);
        }
        // 0 means every character was found, including for an empty text, and callers read 0 as
        // success.
        return 0;
    } catch (...) {
        return 0;
    }
}

bool ends_with(const QString &text, const QString &suffix)
{
    try {
        return text.endsWith(suffix, Qt::CaseSensitive);
    } catch (...) {
        return false;
    }
}

QString trim_controls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Code 32 and below covers space, tab, newline and the other control characters, so "\t ab
    // \r\n" trims to "ab".
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

bool is_blank(const QString &text)
{
    try {
        return trim_controls(text).isEmpty();
    } catch (...) {
        return false;
    }
}

bool is_a_number(const QString &text)
{
    try {
        // An empty text also counts as a number, since no character fails the test.
        return first_char_not_in(text, kDecimalDigits, 1) == 0;
    } catch (...) {
        set_last_error(QStringLiteral("tools.is_a_number()") + kException);
        return false;
    }
}

// ---- lists ----

QString array2string(const StrArray &list, const QString &separator) { return list.join(separator); }

StrArray string2array(const QString &text, const QString &separator)
{
    try {
        // A blank text gives an empty list, not a list with one blank item.
        if (is_blank(text))
            return StrArray();
        // With no separator, the whole text is the only item.
        if (separator.isEmpty())
            return StrArray{text};
        // Empty parts are kept, so "a,,b" split on "," gives three items with an empty middle one.
        return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    } catch (...) {
        set_last_error(QStringLiteral("tools.string2array(): eccezione"));
        return StrArray();
    }
}

// ---- dates ----

double string2date(const QString &text, const QString &pattern)
{
    try {
        // The text must match the pattern's length exactly, because fields are read at the
        // pattern's positions.
        if (text.size() != pattern.size())
            return 0;
        const QString lowered = lowerAscii(pattern);
        const int year = fieldAt(text, lowered, QStringLiteral("yyyy"));
        const int month = fieldAt(text, lowered, QStringLiteral("mm"));
        const int day = fieldAt(text, lowered, QStringLiteral("dd"));
        // A missing field or a zero value returns 0, the no-date value.
        if (year == 0 || month == 0 || day == 0)
            return 0;
        const QDate date(year, month, day);
        // Impossible dates such as 31 February are refused by QDate and also give 0.
        if (!date.isValid())
            return 0;
        return platform::toAutomationDate(date);
    } catch (...) {
        return 0;
    }
}

QString date2string(double dateTime, const QString &pattern)
{
    try {
        QDate date;
        QTime time;
        // An undecodable value gives an empty text, not a default date.
        if (!decodeAutomationDate(dateTime, date, time))
            return QString();
        QString out;
        qsizetype pos = 0;
        while (pos < pattern.size()) {
            // Each step reads a run of equal letters and writes one field, so "dd/mm/yy" for 25
            // December 2023 gives "25/12/23".
            const QChar c = lowerAscii(pattern.at(pos));
            const qsizetype run = runLength(pattern, pos);
            if (c == u'y') {
                // One or two y's give the year modulo 100; three or more give four digits, but at
                // most four letters are consumed, so in "yyyyy" the fifth y starts a new two-digit
                // run.
                out += run <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
                pos += run <= 2 ? run : qMin<qsizetype>(run, 4);
                continue;
            }
            int value = -1;
            switch (c.unicode()) {
            case u'm': value = date.month(); break;
            case u'd': value = date.day(); break;
            case u'h': value = time.hour(); break;
            case u'n': value = time.minute(); break;
            case u's': value = time.second(); break;
            default: break;
            }
            if (value >= 0) {
                // A single letter means no padding; two or more give two digits but consume only
                // two letters, so in "ddd" the third d writes the day again.
                const int width = run >= 2 ? 2 : 1;
                out += padded(value, width);
                pos += width;
            } else {
                // "/" and ":" stand for the separators of the Italian format settings, which are themselves.
                out += pattern.at(pos);
                ++pos;
            }
        }
        return out;
    } catch (...) {
        return QString();
    }
}

// ---- files and folders ----

QString file2string(const QString &fileName)
{
    try {
        QFile file(fileName);
        // A name with an embedded zero is refused before the file is opened.
        if (!isUsableName(fileName) || !file.open(QIODevice::ReadOnly))
            return QString();
        QByteArray bytes = file.readAll();
        // A read error gives an empty text rather than partial content.
        if (file.error() != QFileDevice::NoError)
            return QString();
        const qsizetype zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        // Each byte maps to the character with the same code.
        return platform::fromLatin1Bytes(bytes);
    } catch (...) {
        return QString();
    }
}

bool memowrit(const QString &fileName, const QString &text)
{
    try {
        // The folder part is everything up to the last slash; a bare name gives an empty folder
        // part.
        create_dir(fileName.left(fileName.lastIndexOf(u'/') + 1));
        // The new text replaces the file only once it is wholly on disk; a failure while writing
        // (a full disk) leaves the earlier file and records nothing. A name the system refuses is
        // recorded, whether the refusal comes as the file is made or as it is renamed into place.
        const platform::SaveResult result = fileName.isEmpty() || !isUsableName(fileName)
            ? platform::SaveResult::OpenFailed
            : platform::saveWholeFile(fileName, platform::toWindows1252(text));
        // Only a refused name is recorded; other failures return false without a message.
        if (result == platform::SaveResult::OpenFailed)
            set_last_error(QStringLiteral("tools.memowrit(): filename non corretto (") + fileName + QStringLiteral(")"));
        return result == platform::SaveResult::Saved;
    } catch (...) {
        return false;
    }
}

QString read_registry_string(platform::RegistryRoot root, const QString &keyPath, const QString &valueName)
{
    try {
        // Read access only: an ordinary user may read the keys of the machine but not write them.
        return platform::registry::readString(root, keyPath, valueName).value_or(QString());
    } catch (...) {
        return QString();
    }
}

QString file_name_no_ext(const QString &path)
{
    try {
        // The name is cut at its first dot, so "a.tar.gz" gives "a", and a name with no dot gives
        // an empty text.
        const QString name = path.mid(path.lastIndexOf(u'/') + 1);
        const qsizetype dot = name.indexOf(u'.');
        return dot < 0 ? QString() : name.left(dot);
    } catch (...) {
        return QString();
    }
}

QString unique_file_name(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension starts at the last dot, unlike file_name_no_ext, which cuts at the first.
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const QString base = file_name_no_ext(path);

    create_dir(folder);
    QString candidate = path;
    // Counters are inserted before the extension until a free name is found; "logs/out.txt" is
    // followed by "logs/out1.txt", then "logs/out2.txt".
    for (int counter = 1; QFileInfo::exists(candidate); ++counter)
        candidate = folder + base + QString::number(counter) + extension;
    return candidate;
}

QString create_dir(const QString &path)
{
    QString dir = path;
    // Backslashes become slashes and a final slash is added, so C:\a\b becomes "C:/a/b/".
    dir.replace(u'\\', u'/');
    if (!ends_with(dir, QStringLiteral("/")))
        dir += u'/';
    const auto failed = [&dir]() {
        set_last_error(QStringLiteral("tools.create_dir(): errore nella creazione della directory: '") + dir
            + QStringLiteral("'"));
        return QString();
    };
    try {
        if (!isUsableName(dir))
            return failed();
        // An existing folder returns at once, without checking each level.
        if (QFileInfo(dir).isDir())
            return dir;
        // Each prefix ending in a slash is one level: "C:/", "C:/a/", "C:/a/b/". Existing levels
        // are skipped and missing ones are made in order from the root.
        for (qsizetype end = dir.indexOf(u'/'); end >= 0; end = dir.indexOf(u'/', end + 1)) {
            const QString level = dir.left(end + 1);
            if (QFileInfo(level).isDir())
                continue;
            platform::sleepMs(100);
            // The first level that cannot be made stops the walk and records the whole path;
            // levels made before it remain.
            if (!QDir().mkdir(level))
                return failed();
        }
        return dir;
    } catch (...) {
        set_last_error(QStringLiteral("tools.create_dir(): eccezione nella creazione della directory: '") + dir
            + QStringLiteral("'"));
        return QString();
    }
}

// ---- user interface ----

qint32 message_box(const QString &text, const QString &caption, qint32 style)
{
    try {
        platform::MessageBoxRequest request;
        request.text = text;
        request.caption = caption;
        // The system-modal flag is added to the caller's style bits by arithmetic; the result is
        // the button code returned by the platform box.
        request.flags = qint32(quint32(style) + quint32(platform::mb::SYSTEMMODAL));
        request.owner = nullptr;
        return platform::ui().messageBox(request);
    } catch (...) {
        return 0;
    }
}

// ---- XSLT ----

QString xslt_converter_string_to_xml_string(const QString &xslFileName, const QString &xml)
{
    const QString prefix = QStringLiteral("tools.xslt_converter_string_to_xml_string()");
    try {
        // Relative stylesheet names are read from below the program's own folder.
        platform::setCurrentDirectory(platform::programDirectory());
        if (!QFileInfo(xslFileName).isFile()) {
            set_last_error(prefix + QStringLiteral(": file xslt non trovato (") + xslFileName + QStringLiteral(")"));
            return QString();
        }
        // A blank XML text is refused before the automation object is created.
        if (is_blank(xml)) {
            set_last_error(prefix + QStringLiteral(": stringa di input assente"));
            return QString();
        }
        // Each invoke returns a nonzero code on failure; parsing, converting and reading the "xml"
        // property run in this order on the same object.
        const platform::DispatchPtr xdom = platform::automation::createOleObject(QStringLiteral("QRB_XDOM.XDOM"));
        platform::OleArgs parseArgs{platform::OleVariant(xml)};
        if (xdom->invoke(QStringLiteral("ParseString"), parseArgs).toInt() != 0) {
            set_last_error(prefix + QStringLiteral(": xml di input mal formato"));
            return QString();
        }
        platform::OleArgs convertArgs{platform::OleVariant(xslFileName)};
        if (xdom->invoke(QStringLiteral("ConvertByXsl"), convertArgs).toInt() != 0) {
            set_last_error(prefix + QStringLiteral(": errore nella conversione xslt"));
            return QString();
        }
        platform::OleArgs noArgs;
        return xdom->invoke(QStringLiteral("xml"), noArgs).toString();
    } catch (...) {
        set_last_error(prefix + kException);
        return QString();
    }
}

} // namespace tools
