// The workbook level: platform/xls (BIFF8 records in an OLE2 compound file), read back with xlrd.
#include "platform/exception.h"
#include "platform/xls/compoundfile.h"
#include "platform/xls/workbook.h"
#include "filesizelimit.h"
#include "xlsreadback.h"

#include <QDir>

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

using namespace platform;
using namespace platform::xls;
using namespace xlsreadback;

// Each test builds a Workbook in memory, saves it into m_dir and checks what the readback helpers
// report. Rows and columns given to Workbook count from 1, while the reader reports indices from
// 0.
class TstXlsWorkbook : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cellValuesRoundTrip_data();
    void cellValuesRoundTrip();
    void lastWriteWinsInAnyOrder();
    void limitsOfTheFormat_data();
    void limitsOfTheFormat();
    void sheetNameRules_data();
    void sheetNameRules();
    void duplicateSheetNamesAreRefused();
    void activeSheet();
    void mergedRanges();
    void smallWorkbookFillsRegularSectors();
    void largeWorkbookNeedsContinueAndDifat();
    void savingReplacesAndFailsCleanly();
    void fullDiskKeepsTheEarlierFile();
    void textsBeyondTheBasicPlane_data();
    void textsBeyondTheBasicPlane();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Saves, then reads back with both readers; any complaint fails the test.
    Result saveAndRead(Workbook &book, const QString &name);
    // Shared by all slots; files of the same name are overwritten from one test to the next.
    QTemporaryDir m_dir;
};

// QTemporaryDir can fail to create its folder; checking before each test makes that fail at once
// rather than at the first save.
void TstXlsWorkbook::init() { QVERIFY(m_dir.isValid()); }

// Both readers' complaints are logged before deciding, so a failure shows what each said;
// ssconvert complaints turn ok false even when xlrd read the file.
Result TstXlsWorkbook::saveAndRead(Workbook &book, const QString &name)
{
    book.save(path(name));
    const QString complaints = ssconvertComplaints(path(name));
    if (!complaints.isEmpty())
        qWarning().noquote() << "ssconvert:" << complaints;
    Result r = readWithXlrd(path(name));
    if (!r.ok)
        qWarning().noquote() << "xlrd:" << r.problem;
    if (!complaints.isEmpty())
        r.ok = false;
    return r;
}

void TstXlsWorkbook::cellValuesRoundTrip_data()
{
    QTest::addColumn<QJsonArray>("expected"); // [type, value] as xlrd reports it
    QTest::addColumn<bool>("isText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    // Each helper adds one row; the unused value column gets an empty string or 0.0, so every row
    // fills all four columns.
    auto text = [](const char *name, const QString &s) {
        QTest::newRow(name) << QJsonArray{QStringLiteral("text"), s} << true << s << 0.0;
    };
    auto number = [](const char *name, double v) {
        QTest::newRow(name) << QJsonArray{QStringLiteral("number"), v} << false << QString() << v;
    };
    text("ascii", QStringLiteral("Rossi Mario"));
    // The text rows span characters that fit in Latin-1 and characters beyond it, such as € and a
    // character outside the basic plane.
    text("latin-1 accents, compressed", QStringLiteral("Età"));
    text("vowels with grave accents", QStringLiteral("à è ì ò ù"));
    text("euro needs utf-16", QStringLiteral("€"));
    text("mixed latin-1 and utf-16", QStringLiteral("Perché costa 5 €?"));
    // "42" set as text must come back typed as text, not as a number.
    text("digits stay text", QStringLiteral("42"));
    text("outside the basic plane", QString::fromUtf8("\xF0\x9F\x92\x89 vaccino"));
    // kMaxTextLength euro signs: the longest accepted text, with no unit in Latin-1.
    text("longest cell text", QString(kMaxTextLength, QChar(0x20AC)));
    number("whole number", 42);
    number("negative", -7);
    number("fraction", 3.5);
    // -(1 << 29) = -536870912 and (1 << 29) - 1 = 536870911 are the ends of the signed 30-bit
    // range; 1 << 29 = 536870912 is one past the top.
    number("smallest RK integer", -(1 << 29));
    number("largest RK integer", (1 << 29) - 1);
    number("beyond RK", double(1 << 29));
    number("large", 1e15);
    number("tiny", 1e-300);
}

void TstXlsWorkbook::cellValuesRoundTrip()
{
    QFETCH(QJsonArray, expected);
    QFETCH(bool, isText);
    QFETCH(QString, text);
    QFETCH(double, number);
    Workbook book;
    if (isText)
        book.setCellText(3, 2, text);
    else
        book.setCellNumber(3, 2, number);
    const Result r = saveAndRead(book, QStringLiteral("value.xls"));
    QVERIFY(r.ok);
    // Row 3, column 2 comes back as row index 2 and column index 1; c holds row, column, type and
    // value in that order.
    QCOMPARE(cells(r, 0).size(), 1);
    const QJsonArray c = cells(r, 0).at(0).toArray();
    QCOMPARE(c.at(0).toInt(), 2);
    QCOMPARE(c.at(1).toInt(), 1);
    QCOMPARE(c.at(2), expected.at(0));
    if (isText)
        QCOMPARE(c.at(3).toString(), text);
    else
        QCOMPARE(c.at(3).toDouble(), number);
}

void TstXlsWorkbook::lastWriteWinsInAnyOrder()
{
    Workbook book;
    book.setCellText(5, 1, QStringLiteral("late row"));
    book.setCellText(1, 3, QStringLiteral("first"));
    book.setCellNumber(1, 3, 7);                    // replaces the text
    book.setCellText(1, 1, QStringLiteral("A1"));
    book.setCellText(5, 1, QString());              // clears the earlier text
    book.setCellNumber(40, 2, 1);                   // second row block
    book.setCellText(1, 3, QStringLiteral("again")); // replaces the number again
    const Result r = saveAndRead(book, QStringLiteral("order.xls"));
    QVERIFY(r.ok);
    // Only the last write to each cell counts: (1, 3) ends as "again", the cleared cell in row 5
    // is gone, and row 40 reads as index 39. Cells come back sorted by row, then column, whatever
    // order they were set in.
    const QJsonArray expected{cell(0, 0, QStringLiteral("A1")), cell(0, 2, QStringLiteral("again")), cell(39, 1, 1.0)};
    QCOMPARE(cells(r, 0), expected);
}

void TstXlsWorkbook::limitsOfTheFormat_data()
{
    // qint64 lets values such as 1 + INT_MAX reach Workbook without being narrowed by the test.
    QTest::addColumn<qint64>("row");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("first cell") << qint64(1) << qint64(1) << true;
    // 65536 rows by 256 columns is the largest accepted cell; 0 and each bound plus one must be
    // refused.
    QTest::newRow("last cell of the format") << qint64(65536) << qint64(256) << true;
    QTest::newRow("row 0") << qint64(0) << qint64(1) << false;
    QTest::newRow("row beyond the format") << qint64(65537) << qint64(1) << false;
    QTest::newRow("column 0") << qint64(1) << qint64(0) << false;
    QTest::newRow("column beyond the format") << qint64(1) << qint64(257) << false;
    // 2147483648, larger than any int.
    QTest::newRow("far beyond") << qint64(1) << qint64(1) + INT_MAX << false;
}

void TstXlsWorkbook::limitsOfTheFormat()
{
    QFETCH(qint64, row);
    QFETCH(qint64, column);
    QFETCH(bool, accepted);
    Workbook book;
    try {
        book.setCellText(row, column, QStringLiteral("x"));
        QVERIFY(accepted);
    } catch (const Exception &e) {
        QVERIFY2(!accepted, qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("fuori dai limiti")));
        // The message must name the offending coordinate: the row when the row is out of range,
        // otherwise the column. Row 65537 must appear as 65537; row 1, column 257 must show 257.
        QVERIFY(e.message().contains(QString::number(row < 1 || row > kMaxRows ? row : column)));
    }
    // setCellNumber and mergeCells must throw exactly when setCellText did. On an accepted cell,
    // the number 1 replaces the text "x", which is why the saved cell holds 1.0.
    QCOMPARE(!accepted, [&] {
        try {
            book.setCellNumber(row, column, 1);
            book.mergeCells(row, column, row, column);
            return false;
        } catch (const Exception &) {
            return true;
        }
    }());
    // Refused calls leave no trace: the file stays valid and holds no cells at all.
    const Result r = saveAndRead(book, QStringLiteral("limits.xls"));
    QVERIFY(r.ok);
    QCOMPARE(cells(r, 0).size(), accepted ? 1 : 0);
    if (accepted)
        QCOMPARE(cells(r, 0).at(0).toArray(), cell(int(row - 1), int(column - 1), 1.0));

    // One unit beyond kMaxTextLength, and NaN, are refused even for the valid cell A1.
    QVERIFY_THROWS_EXCEPTION(Exception, book.setCellText(1, 1, QString(kMaxTextLength + 1, QLatin1Char('a'))));
    QVERIFY_THROWS_EXCEPTION(Exception, book.setCellNumber(1, 1, std::numeric_limits<double>::quiet_NaN()));
}

void TstXlsWorkbook::sheetNameRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "Vaccinati" << "Vaccinati";
    // 40 units are cut to the first 31.
    QTest::newRow("40 characters cut to 31") << QString(40, QLatin1Char('x')).replace(0, 3, QStringLiteral("abc"))
                                             << QString(31, QLatin1Char('x')).replace(0, 3, QStringLiteral("abc"));
    QTest::newRow("forbidden characters") << "a/b\\c?d[e]f*g:h" << "a_b_c_d_e_f_g.h";
    // An empty name is stored as one space.
    QTest::newRow("empty") << "" << " ";
    // An apostrophe in the first or last place becomes _, while one inside the name is kept.
    QTest::newRow("apostrophes at both ends") << "'65 anni'" << "_65 anni_";
    QTest::newRow("apostrophe inside stays") << "Sant'Anna" << "Sant'Anna";
    // 32 units cut to 31 leave 30 a and b, so the cut removes the apostrophe before the end rule
    // could turn it into _.
    QTest::newRow("cut before the apostrophe rule") << QString(30, QLatin1Char('a')) + "b'" << QString(30, QLatin1Char('a')) + "b";
    QTest::newRow("utf-16 name") << "Età € 2024" << "Età € 2024";
    // A character beyond the basic plane takes two units: the cut never keeps half of it.
    QTest::newRow("pair across the cut") << QString(30, QLatin1Char('a')) + QStringLiteral("\U0001F600b")
                                         << QString(30, QLatin1Char('a'));
    // 29 a plus the pair fill exactly 31 units, so the pair is kept and b, c are cut.
    QTest::newRow("pair ending at the cut") << QString(29, QLatin1Char('a')) + QStringLiteral("\U0001F600bc")
                                            << QString(29, QLatin1Char('a')) + QStringLiteral("\U0001F600");
}

void TstXlsWorkbook::sheetNameRules()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    // validSheetName is checked alone, then through the second sheet, so the first keeps its
    // default Sheet1 in the saved file.
    QCOMPARE(Workbook::validSheetName(name), stored);
    Workbook book(2);
    book.setActiveSheet(2);
    book.setActiveSheetName(name);
    QCOMPARE(book.sheetName(2), stored);
    const Result r = saveAndRead(book, QStringLiteral("names.xls"));
    QVERIFY(r.ok);
    QCOMPARE(sheetName(r, 0), QStringLiteral("Sheet1"));
    QCOMPARE(sheetName(r, 1), stored);
}

void TstXlsWorkbook::duplicateSheetNamesAreRefused()
{
    Workbook book(3);
    book.setActiveSheetName(QStringLiteral("Fascia"));
    book.setActiveSheetName(QStringLiteral("Fascia")); // its own name: no change
    book.setActiveSheet(2);
    // Names compare without regard to case, and another sheet's default name such as Sheet3 counts
    // as taken.
    QVERIFY_THROWS_EXCEPTION(Exception, book.setActiveSheetName(QStringLiteral("FASCIA")));
    QVERIFY_THROWS_EXCEPTION(Exception, book.setActiveSheetName(QStringLiteral("Sheet3")));
    // A refused name leaves the sheet's earlier name in place.
    QCOMPARE(book.sheetName(2), QStringLiteral("Sheet2"));
    const QString long40 = QString(40, QLatin1Char('n'));
    book.setActiveSheetName(long40);
    book.setActiveSheet(3);
    // Comparison happens after the cut: 40 n and 40 n plus more both store as 31 n, so the second
    // is refused and the message shows the stored form.
    try {
        book.setActiveSheetName(long40 + QStringLiteral("other end"));
        QFAIL("a name equal in its first 31 characters was accepted");
    } catch (const Exception &e) {
        QVERIFY(e.message().contains(QString(31, QLatin1Char('n'))));
    }
}

void TstXlsWorkbook::activeSheet()
{
    // A workbook needs at least one sheet. Sheets count from 1, the first is active at start, and
    // an out-of-range index leaves the active sheet as it was.
    QVERIFY_THROWS_EXCEPTION(Exception, Workbook(0));
    Workbook book(3);
    QCOMPARE(book.sheetCount(), 3);
    QCOMPARE(book.activeSheet(), 1);
    QVERIFY_THROWS_EXCEPTION(Exception, book.setActiveSheet(0));
    QVERIFY_THROWS_EXCEPTION(Exception, book.setActiveSheet(4));
    QCOMPARE(book.activeSheet(), 1);
    // Cell writes go to the active sheet, so A1 of sheet s holds s.
    for (int s = 1; s <= 3; ++s) {
        book.setActiveSheet(s);
        book.setCellNumber(1, 1, s);
    }
    const Result r = saveAndRead(book, QStringLiteral("sheets.xls"));
    QVERIFY(r.ok);
    QCOMPARE(sheets(r).size(), 3);
    for (int s = 0; s < 3; ++s) {
        QCOMPARE(sheetName(r, s), QStringLiteral("Sheet%1").arg(s + 1));
        QCOMPARE(cells(r, s), arrayOf({cell(0, 0, double(s + 1))}));
    }
}

void TstXlsWorkbook::mergedRanges()
{
    Workbook book(2);
    book.mergeCells(1, 1, 1, 4);  // A1:D1
    book.mergeCells(5, 3, 3, 2);  // corners in any order: B3:C5
    book.mergeCells(4, 3, 6, 5);  // overlaps B3:C5, absorbs it: B3:E6
    book.mergeCells(8, 8, 8, 8);  // a single cell: nothing to merge
    book.setActiveSheet(2);
    // More than one MERGEDCELLS record holds.
    const int many = 2 * 1026 + 5;
    for (int i = 0; i < many; ++i)
        book.mergeCells(i + 1, 1, i + 1, 2);
    const Result r = saveAndRead(book, QStringLiteral("merged.xls"));
    QVERIFY(r.ok);
    // The reader reports first row, row after last, first column and column after last, all from
    // 0: A1:D1 reads 0, 1, 0, 4 and B3:E6 reads 2, 6, 1, 5. The absorbed B3:C5 and the single cell
    // H8 do not appear.
    const QJsonArray first{QJsonArray{0, 1, 0, 4}, QJsonArray{2, 6, 1, 5}};
    QCOMPARE(merged(r, 0), first);
    const QJsonArray second = merged(r, 1);
    QCOMPARE(second.size(), many);
    for (int i = 0; i < many; ++i)
        QCOMPARE(second.at(i).toArray(), (QJsonArray{i, i + 1, 0, 2}));
}

namespace {
// Reads the little-endian 32-bit field at a byte offset of the compound file header.
quint32 headerField(const QByteArray &file, int offset) { return qFromLittleEndian<quint32>(file.constData() + offset); }
} // namespace

void TstXlsWorkbook::smallWorkbookFillsRegularSectors()
{
    Workbook book;
    book.setCellText(1, 1, QStringLiteral("Età"));
    // The stream is exactly kMiniStreamCutoff bytes: the smallest size the compound file format
    // keeps in regular sectors rather than in the mini stream.
    QVERIFY(book.workbookStream().size() == kMiniStreamCutoff);
    const Result r = saveAndRead(book, QStringLiteral("small.xls"));
    QVERIFY(r.ok);
    QCOMPARE(cells(r, 0), arrayOf({cell(0, 0, QStringLiteral("Età"))}));
    QFile f(path(QStringLiteral("small.xls")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    // Header, 8 stream sectors, directory, FAT.
    QCOMPARE(file.size(), 512 + (8 + 1 + 1) * 512);
    QCOMPARE(headerField(file, 60), 0xFFFFFFFEu); // no mini FAT
    QCOMPARE(headerField(file, 72), 0u);          // no DIFAT sector
}

void TstXlsWorkbook::largeWorkbookNeedsContinueAndDifat()
{
    // Distinct strings of every shape: compressed and UTF-16, short and long, so that the
    // shared string table runs over many CONTINUE records and splits strings at their edges.
    QRandomGenerator rng(20240917);
    QStringList expected;
    qint64 bytes = 0;
    static const QString alphabets[3] = {QStringLiteral("abcdefghijklmnopqrstuvwxyz àèìòù"),
                                         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ €ÀÈ"),
                                         QStringLiteral("0123456789 -/")};
    // Strings are added until their estimated stored size reaches 7,600,000 bytes: one byte per
    // unit for the first and third alphabets, two for the second, plus 3 each.
    while (bytes < 7600000) {
        const int n = expected.size();
        const QString &alphabet = alphabets[n % 3];
        // Every 97th string, string 0 included, is 4000 to 12999 units long, the rest 1 to 700.
        // Each starts with its index and a space, so all of them differ.
        const int length = n % 97 == 0 ? 4000 + int(rng.bounded(9000)) : 1 + int(rng.bounded(700));
        QString s = QString::number(n) + QLatin1Char(' ');
        while (s.size() < length)
            s += alphabet.at(int(rng.bounded(alphabet.size())));
        bytes += s.size() * (n % 3 == 1 ? 2 : 1) + 3;
        expected << s;
    }
    Workbook book(2);
    // Ten strings per row: string i goes to row i / 10 + 1 and column i % 10 + 1, so string 23
    // lands in row 3, column 4; the reader returns them in that same order.
    for (int i = 0; i < expected.size(); ++i)
        book.setCellText(i / 10 + 1, i % 10 + 1, expected.at(i));
    // A second sheet after the large one must still be found and read.
    book.setActiveSheet(2);
    book.setCellNumber(1, 1, 1);
    const Result r = saveAndRead(book, QStringLiteral("large.xls"));
    QVERIFY(r.ok);

    QFile f(path(QStringLiteral("large.xls")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // 109 FAT sectors of 128 entries map at most 109 × 128 × 512 = 7,135,232 bytes, the most the
    // header's own FAT list can point to; a larger file needs more FAT sectors and a DIFAT sector.
    QVERIFY(f.size() > 109LL * 128 * 512);
    const QByteArray header = f.read(512);
    QVERIFY(headerField(header, 44) > 109); // FAT sectors
    QVERIFY(headerField(header, 72) >= 1);  // DIFAT sectors

    const QJsonArray got = cells(r, 0);
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonArray c = got.at(i).toArray();
        // A failure reports only the index, not the string, which may be thousands of units long.
        if (c.at(3).toString() != expected.at(i))
            QFAIL(qPrintable(QStringLiteral("string %1 differs").arg(i)));
    }
    QCOMPARE(cells(r, 1), arrayOf({cell(0, 0, 1.0)}));
}

void TstXlsWorkbook::savingReplacesAndFailsCleanly()
{
    const QString file = path(QStringLiteral("replace.xls"));
    {
        // The 3000-row file on disk is larger than the next one, so saving the small workbook must
        // replace it entirely, with no leftover bytes for the readers to find.
        Workbook big;
        for (int i = 1; i <= 3000; ++i)
            big.setCellText(i, 1, QStringLiteral("riga %1").arg(i));
        big.save(file);
    }
    Workbook small;
    small.setCellNumber(1, 1, 5);
    const Result r = saveAndRead(small, QStringLiteral("replace.xls"));
    QVERIFY(r.ok);
    QCOMPARE(cells(r, 0), arrayOf({cell(0, 0, 5.0)}));

    // Saving into a folder that does not exist must throw, name the path and create nothing; an
    // empty path must throw too.
    const QString missing = path(QStringLiteral("no such folder/out.xls"));
    try {
        small.save(missing);
        QFAIL("saving into a missing folder succeeded");
    } catch (const Exception &e) {
        QVERIFY(e.message().contains(missing));
    }
    QVERIFY(!QFile::exists(missing));
    QVERIFY_THROWS_EXCEPTION(Exception, small.save(QString()));
}

void TstXlsWorkbook::fullDiskKeepsTheEarlierFile()
{
    const QString file = path(QStringLiteral("full.xls"));
    {
        Workbook earlier;
        earlier.setCellText(1, 1, QStringLiteral("earlier"));
        earlier.save(file);
    }
    // The earlier file's bytes, compared again after the refused save.
    const QByteArray before = filesizelimit::bytesOf(file);
    // 0: saved; 1: refused, naming the file; 2: refused otherwise.
    // A small workbook stays in the file's buffer until the final flush, which meets the limit.
    const int code = filesizelimit::runLimited(4096, [&] {
        Workbook book;
        for (int i = 1; i <= 20; ++i)
            book.setCellText(i, 1, QStringLiteral("riga %1").arg(i));
        try {
            book.save(file);
            return 0;
        } catch (const Exception &e) {
            return e.message().contains(file) ? 1 : 2;
        }
    });
    QCOMPARE(code, 1);
    // The earlier file keeps its exact bytes, and the listing of full.xls* holds only that name,
    // so no partial or side file is left behind.
    QCOMPARE(filesizelimit::bytesOf(file), before);
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("full.xls*")}, QDir::Files), QStringList{QStringLiteral("full.xls")});
}

void TstXlsWorkbook::textsBeyondTheBasicPlane_data()
{
    QTest::addColumn<QStringList>("texts");
    const QString emoji = QStringLiteral("\U0001F600");
    QStringList many;
    // Each row ends with an emoji, two UTF-16 units, so across 20,000 rows the pairs land at many
    // positions relative to record edges.
    for (int n = 1; n <= 20000; ++n)
        many << QStringLiteral("r%1 ").arg(n) + emoji;
    QTest::newRow("20,000 cells r<n> with an emoji") << many;
    // 5,001 units: one letter, then pairs, so that the end of the first record falls inside a pair.
    QString longText = QStringLiteral("x");
    // One letter plus 2500 pairs makes 5001 units.
    while (longText.size() < 5001)
        longText += emoji;
    QTest::newRow("5,001-character text of emoji") << QStringList{longText};
    // Dropping the x and adding y keeps 5001 units but moves every pair one unit earlier, so where
    // one row puts a record end between pairs, the other puts it inside one.
    QTest::newRow("5,001-character text of emoji, shifted") << QStringList{QStringLiteral("a"), longText.mid(1) + QStringLiteral("y")};
}

void TstXlsWorkbook::textsBeyondTheBasicPlane()
{
    QFETCH(QStringList, texts);
    Workbook book;
    for (int i = 0; i < texts.size(); ++i)
        book.setCellText(i + 1, 1, texts.at(i));
    const Result r = saveAndRead(book, QStringLiteral("emoji.xls"));
    QVERIFY(r.ok);
    const QJsonArray got = cells(r, 0);
    QCOMPARE(got.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        if (got.at(i).toArray() != cell(i, 0, texts.at(i)))
            QFAIL(qPrintable(QStringLiteral("xlrd: cell %1 differs").arg(i)));
    }
    QString problem;
    // The same file is read again through ssconvert, whose first column must give back every text
    // unchanged; a mismatch shows the first 80 characters.
    const QStringList gnumeric = ssconvertFirstColumn(path(QStringLiteral("emoji.xls")), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(gnumeric.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        if (gnumeric.at(i) != texts.at(i))
            QFAIL(qPrintable(QStringLiteral("ssconvert: row %1 reads \"%2\"").arg(i).arg(gnumeric.at(i).left(80))));
    }
}

QTEST_GUILESS_MAIN(TstXlsWorkbook)
#include "tst_xls_workbook.moc"
