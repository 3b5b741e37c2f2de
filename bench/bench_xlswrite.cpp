// Writes a workbook of 65,000 patient rows by 18 text cells plus a sheet of numbers through
// TXLSWrite, then the same workbook with xlwt as the anchor, and prints time and peak memory.
#include "bridge/XLSWrite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Rows per sheet; both sheets use it, staying below the 65,536 rows a sheet of the Excel 97-2003
// format holds.
constexpr int kRows = 65000;
// Must equal the 18 entries makeData gives each text row: main reads row.at(c) for every c below
// it.
constexpr int kColumns = 18;
// Width of the number sheet and the size of each row's std::array.
constexpr int kNumberColumns = 6;

// On Linux ru_maxrss is the peak resident size in kilobytes; it only ever rises, so a difference
// of two readings shows how far a step pushed the peak above all earlier use, and 0 if it stayed
// below it.
long maxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Row r of each vector is row r of the matching sheet.
struct Data {
    std::vector<QStringList> texts;
    std::vector<std::array<int, kNumberColumns>> numbers;
};

Data makeData()
{
    static const QStringList surnames{"Rossi", "Bianchi", "Esposito", "Colombo", "Ricci", "Marino", "Greco", "Bruno",
                                      "Gallo", "Conti", "De Luca", "Mancini", "Costa", "Giordano", "Lombardi",
                                      "Moretti", "Barbieri", "Fontana", "Santoro", "Mariani", "D'Angelo", "Caruso"};
    static const QStringList names{"Niccolò", "Nicolò", "Andrea", "Lucia", "Giuseppe", "Maria", "Francesco", "Anna",
                                   "Giovanni", "Rosa", "Antonio", "Angela", "Mario", "Giulia", "Luigi", "Teresa",
                                   "Zoè", "Noè", "Raffaele", "Carmela"};
    static const QStringList towns{"Forlì", "Cantù", "Città di Castello", "Sant'Agata de' Goti", "Portici",
                                   "Ercolano", "Napoli", "Torre del Greco", "Pozzuoli", "Casoria", "Afragola",
                                   "Marano di Napoli", "Acerra", "Giugliano in Campania", "Sessa Aurunca"};
    static const QStringList streets{"Via Roma", "Corso Umberto I", "Piazza del Popolo", "Via Giuseppe Garibaldi",
                                     "Viale della Libertà", "Via dell'Università", "Vico Santa Maria", "Via Nazionale"};
    static const QStringList vaccines{"Influvac Tetra", "Vaxigrip Tetra", "Flucelvax Tetra", "Fluad Tetra",
                                      "Efluelda", "Prevenar 20", "Comirnaty JN.1", "Shingrix"};
    static const QStringList categories{"Età pari o superiore a 60 anni", "Esenzione per patologia",
                                        "Diagnosi di rischio", "Gravidanza", "Insegnante o militare"};
    static const QStringList bands{"0-17", "18-59", "60-64", "65-74", "75-84", "85 e più"};
    static const QStringList notes{"", "", "", "Già vaccinato l'anno scorso", "Reazione lieve al braccio",
                                   "Somministrazione a domicilio", "Seconda dose già prenotata", "Perché richiesto"};

    // A fixed seed gives the same rows on every run, so both writers get identical content and
    // runs compare.
    QRandomGenerator rng(65000);
    auto pick = [&](const QStringList &list) { return list.at(int(rng.bounded(quint32(list.size())))); };
    auto digits = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + int(rng.bounded(10)));
        return s;
    };
    // Day 1–28 is valid in every month; the year runs from fromYear to fromYear + years - 1, so
    // date(2024, 1) is always in 2024, e.g. "05-11-2024".
    auto date = [&](int fromYear, int years) {
        return QStringLiteral("%1-%2-%3")
            .arg(1 + rng.bounded(28), 2, 10, QLatin1Char('0'))
            .arg(1 + rng.bounded(12), 2, 10, QLatin1Char('0'))
            .arg(fromYear + int(rng.bounded(years)));
    };

    Data data;
    data.texts.reserve(kRows);
    data.numbers.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        const QString surname = pick(surnames), name = pick(names);
        // Three letters of surname and of name, upper-cased, then 2 digits, a letter A–L, 2
        // digits, F, 3 digits and a letter A–Z: 6 + 2 + 1 + 2 + 1 + 3 + 1 = 16 characters for
        // Rossi and Andrea ("ROSAND…").
        QString fiscal = (surname.left(3) + name.left(3)).toUpper() + digits(2) + QChar(u'A' + int(rng.bounded(12)))
            + digits(2) + QChar(u'F') + digits(3) + QChar(u'A' + int(rng.bounded(26)));
        // The position in this list is the column index; three of the eight notes are empty, so
        // about 3 rows in 8 get an empty cell.
        data.texts.push_back(QStringList{
            surname, name, fiscal.left(16), date(1930, 90), rng.bounded(2) ? "F" : "M", pick(towns),
            pick(streets) + QStringLiteral(", ") + QString::number(1 + rng.bounded(200)), QStringLiteral("3") + digits(9),
            pick(vaccines), QStringLiteral("L") + digits(6), date(2024, 1), QString::number(1 + rng.bounded(2)),
            pick(categories), pick(bands), QStringLiteral("ASL Napoli ") + QString::number(1 + rng.bounded(3)),
            QStringLiteral("Dott. Rossi Mario"), pick(notes), QStringLiteral("Sì")});
        // Each value lies in -50000 … 49999.
        std::array<int, kNumberColumns> numbers{};
        for (int &n : numbers)
            n = int(rng.bounded(100000)) - 50000;
        data.numbers.push_back(numbers);
    }
    return data;
}

// Hands the same data to the xlwt script: tab-separated text rows, a "#numbers" line, then the
// number rows; no generated text holds a tab or newline, so each field stays one cell.
void writeTsv(const Data &data, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QTextStream out(&f);
    // UTF-8 keeps the accented names intact for the script.
    out.setEncoding(QStringConverter::Utf8);
    for (const QStringList &row : data.texts)
        out << row.join(QLatin1Char('\t')) << '\n';
    out << "#numbers\n";
    for (const auto &row : data.numbers) {
        for (int c = 0; c < kNumberColumns; ++c)
            out << (c ? "\t" : "") << row[size_t(c)];
        out << '\n';
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The folder and every file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const Data data = makeData();
    const QString ours = dir.filePath(QStringLiteral("ours.xls"));
    const QString tsv = dir.filePath(QStringLiteral("data.tsv"));
    // Written before the timer starts, so its cost stays out of our figures.
    writeTsv(data, tsv);

    // Taken after makeData, so the generated data counts only where the writer raises the peak
    // above it.
    const long rssBefore = maxRssKb();
    QElapsedTimer timer;
    timer.start();
    {
        TXLSWrite writer;
        writer.setFileName(ours);
        // Two names make OpenFile build two sheets, the first one active.
        writer.Sheets() << QStringLiteral("Vaccinati") << QStringLiteral("Numeri");
        writer.OpenFile();
        for (int r = 0; r < kRows; ++r) {
            const QStringList &row = data.texts[size_t(r)];
            for (int c = 0; c < kColumns; ++c)
                writer.WriteString(c, r, 0, row.at(c));
        }
        // Moves to the second sheet for the numbers.
        writer.NextSheet();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kNumberColumns; ++c)
                writer.WriteNumber(c, r, 0, data.numbers[size_t(r)][size_t(c)]);
        // Past the last sheet NextSheet wraps, so the first sheet is active again when the file is
        // saved.
        writer.NextSheet();
        // A failed save has already shown its message box; qFatal then ends the run.
        if (!writer.CloseFile())
            qFatal("saving failed");
    }
    const double ourSeconds = timer.nsecsElapsed() / 1e9;
    const long ourPeakKb = maxRssKb() - rssBefore;
    const qint64 ourSize = QFileInfo(ours).size();

    // The script is expected to print "seconds peakKb"; a missing field reads as 0 through
    // value().
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ZT_SOURCE_DIR "/bench/xlwt_anchor.py"), tsv, dir.filePath(QStringLiteral("xlwt.xls"))});
    // -1 waits with no time limit.
    if (!python.waitForFinished(-1) || python.exitCode() != 0)
        qFatal("xlwt anchor failed: %s", python.readAllStandardError().constData());
    const QStringList anchor = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char(' '));
    const double xlwtSeconds = anchor.value(0).toDouble();
    const long xlwtPeakKb = anchor.value(1).trimmed().toLong();
    const qint64 xlwtSize = QFileInfo(dir.filePath(QStringLiteral("xlwt.xls"))).size();

    std::printf("workbook: %d rows x %d text cells + %d rows x %d numbers\n", kRows, kColumns, kRows, kNumberColumns);
    // The memory-to-file ratio is the peak growth in bytes over the file size: a 30 MB rise for a
    // 10 MB file prints 3.00.
    std::printf("ours: %.3f s, peak memory +%.1f MB, file %.1f MB (memory %.2f x file)\n", ourSeconds,
                ourPeakKb / 1024.0, ourSize / 1048576.0, ourPeakKb * 1024.0 / double(ourSize));
    std::printf("xlwt: %.3f s, peak memory +%.1f MB, file %.1f MB\n", xlwtSeconds, xlwtPeakKb / 1024.0,
                xlwtSize / 1048576.0);
    // xlwt's time over ours: 6.0 s against 1.5 s prints 4.0 x.
    std::printf("speed-up over xlwt: %.1f x\n", xlwtSeconds / ourSeconds);
    return 0;
}
