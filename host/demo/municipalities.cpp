/*
 * Reads the shipped municipality list into Municipality records: municipalitiesFile picks the CSV,
 * and loadMunicipalities parses it line by line, deriving each region code and postcode from the
 * file's fields.
 */
#include "host/demo/municipalities.h"

#include "platform/exception.h"
#include "platform/sysenv.h"

#include <QFile>
#include <QHash>

namespace hostdemo {

namespace {

// Postal prefixes of the provinces of the two regions.
QString postalPrefix(const QString &province)
{
    static const QHash<QString, QString> prefixes{
        {"PE", "65"}, {"CH", "66"}, {"AQ", "67"}, {"TE", "64"}, {"FI", "50"}, {"PT", "51"}, {"AR", "52"},
        {"SI", "53"}, {"MS", "54"}, {"LU", "55"}, {"PI", "56"}, {"LI", "57"}, {"GR", "58"}, {"PO", "59"},
    };
    // Provinces outside the table get the prefix "00".
    return prefixes.value(province, QStringLiteral("00"));
}

} // namespace

QString municipalitiesFile()
{
    // A copy beside the program wins over the source-tree one.
    const QString beside = platform::programDirectory() + QStringLiteral("data/comuni.csv");
    if (QFile::exists(beside))
        return beside;
#ifdef ZT_SOURCE_DIR
    const QString source = QStringLiteral(ZT_SOURCE_DIR "/host/data/comuni.csv");
    if (QFile::exists(source))
        return source;
#endif
    return QString();
}

QList<Municipality> loadMunicipalities()
{
    const QString path = municipalitiesFile();
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw platform::Exception(QStringLiteral("municipality data not found (data/comuni.csv)"));
    QList<Municipality> out;
    bool header = true;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Only the first line is skipped as the header; blank lines are skipped anywhere.
        if (header || line.isEmpty()) {
            header = false;
            continue;
        }
        const QStringList c = line.split(QLatin1Char(';'));
        // One bad line aborts the whole load rather than being skipped.
        if (c.size() != 6 || c.at(0).size() != 6 || c.at(3).size() != 4)
            throw platform::Exception(QStringLiteral("malformed municipality line: %1").arg(line));
        Municipality m;
        m.istat = c.at(0);
        m.nome = c.at(1);
        m.siglaProvincia = c.at(2);
        m.catastale = c.at(3);
        // A region field "13" becomes "130".
        m.regione = c.at(4) + QLatin1Char('0');
        m.popolazione = c.at(5).toInt();
        // For example, province "PE" and istat "068028" give "65" + "0" + "28" = "65028".
        m.cap = postalPrefix(m.siglaProvincia) + QLatin1Char('0') + m.istat.right(2);
        out << m;
    }
    return out;
}

} // namespace hostdemo
