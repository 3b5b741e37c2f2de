// The workbook of the vaccinations by band: one sheet per vaccine, categories by band with
// their totals, read back with xlrd.
#include "summary_test_support.h"

#include "xlsreadback.h"

#include "app/application.h"

#include <optional>

using namespace platform;
using summarytest::Fixture;
using summarytest::vaccination;
using xlsreadback::cell;
using Kind = ScriptedUi::Call::Kind;

namespace {

// The code that opens each sheet's title and begins the file name the save dialog suggests; the
// tests compare against this constant instead of repeating it.
const QString kCF = QStringLiteral("RSSGPP60A01H501X");
// Ten band labels, written on row 5. Band index b goes to column b+1, so the tests' "0" lands in
// column 1, "4" in column 2, "64" in column 9 and "65" in column 10.
const QStringList kInfluenzaBands{"6-23 mesi", "2-4 anni",   "5-6 anni",   "7-8 anni",   "9-14 anni",
                                  "15-17 anni", "18-44 anni", "45-59 anni", "60-64 anni", ">65 anni"};

// The head of an influenza sheet: title, period, vaccine and the band header.
QList<QJsonArray> influenzaHead(const QString &tipo, const QString &farmaco)
{
    // The head uses rows 0, 1, 3 and 5; rows 2 and 4 stay empty, so expected lists hold no cells
    // there. Both arguments are written exactly as passed.
    QList<QJsonArray> cells{cell(0, 0, QStringLiteral("Vaccinazioni influenzali 2024 Dr. Niccolò Rossi CF: ") + kCF),
                            cell(1, 0, QStringLiteral("estrazione dal 01-09-2024 al 31-01-2025")),
                            cell(3, 0, tipo + QStringLiteral("  Farmaco: ") + farmaco), cell(5, 0, QStringLiteral("Categoria"))};
    // Column 0 of row 5 keeps "Categoria", so the band headers start at column 1.
    for (int b = 0; b < kInfluenzaBands.size(); ++b)
        cells.append(cell(5, b + 1, kInfluenzaBands.at(b)));
    return cells;
}

// The totals row of an influenza sheet with its K categories; bands not given are 0.
QList<QJsonArray> totalsRow(int categories, const QMap<int, int> &totals)
{
    // Category rows start at row 6, one per category, and the totals follow right after them: two
    // categories put the totals on row 8.
    const int row = 6 + categories;
    int sum = 0;
    QList<QJsonArray> cells;
    for (int b = 0; b < kInfluenzaBands.size(); ++b) {
        // Keys are band indices, not columns. Every band gets a numeric cell even when it is
        // absent, because QMap::value then returns 0, so the row always has 11 cells. For example,
        // {8, 3} fills column 9 with 3.
        cells.append(cell(row, b + 1, double(totals.value(b, 0))));
        sum += totals.value(b, 0);
    }
    // The label carries the grand sum: {{8, 3}, {9, 4}} gives "Totali 7".
    cells.append(cell(row, 0, QStringLiteral("Totali ") + QString::number(sum)));
    return cells;
}

// Queues the path as the answer to the next save dialog, runs the export, then reads the written
// file back with xlrd. The result's ok and problem fields tell whether the read worked.
xlsreadback::Result save(Fixture &f, const QString &name)
{
    f.ui->saveAnswers = {f.file(name)};
    f.window->SalvaRiepilogoExcel();
    return xlsreadback::readWithXlrd(f.file(name));
}

} // namespace

class TstSummaryWorkbook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        summarytest::registerObjects();
        application::UseTitle(); // as the program's entry does
    }

    void oneSheetWithTwoCategories();
    void twoVaccinesTwoSheets();
    void rowsOutsideTheTableCountNowhere();
    void vitaminDViewCountsOnlyShownRows();
    void noRowsGivesAnEmptyWorkbook();
    void cancelWritesNothing();
    void refusedSheetNamesAreTold();
    void failedSaveIsNotReportedAsSaved_data();
    void failedSaveIsNotReportedAsSaved();
    void rowsWithoutVaccineCodeStillGetTheTotalsRow();
};

// A01 gets three "65" and two "64", so it has 3 in column 10 and 2 in column 9. A02 gets one of
// each, which makes the totals 3 and 4, labelled "Totali 7". The index is set to "Nota" first so
// the end check can see it survive.
void TstSummaryWorkbook::oneSheetWithTwoCategories()
{
    Fixture f;
    for (const char *band : {"65", "64", "65", "64", "65"})
        vaccination(*f.window, "FLU1", "M1", "A01", QString::fromLatin1(band));
    vaccination(*f.window, "FLU1", "M1", "A02", "65");
    vaccination(*f.window, "FLU1", "M1", "A02", "64");
    f.window->ClientDSQuorvel()->setIndexFieldNames(QStringLiteral("Nota"));
    const auto book = save(f, QStringLiteral("riepilogo"));
    QVERIFY2(book.ok, qPrintable(book.problem));

    // The name comes back as typed: no extension is added.
    QVERIFY(QFile::exists(f.file(QStringLiteral("riepilogo"))));
    // Exactly one dialog is expected: title "Excel", an .xls filter, no default extension, and a
    // suggested name beginning with kCF.
    const auto saves = summarytest::callsOf(*f.ui, Kind::SaveDialog);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.first().save.title, QStringLiteral("Excel"));
    QCOMPARE(saves.first().save.filter, QStringLiteral("File excel|*.xls"));
    QCOMPARE(saves.first().save.defaultExt, QString());
    QCOMPARE(saves.first().save.fileName, kCF + QStringLiteral("_influenza_Vaccinazioni_2024-11-15.xls"));
    // A success shows a single box with only the OK flag.
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Salvato in: ") + f.file(QStringLiteral("riepilogo")));
    QCOMPARE(boxes.first().caption, QStringLiteral("Export vaccinazioni"));
    QCOMPARE(boxes.first().flags, mb::OK);

    // Every row shares one vaccine and Minsan code, so exactly one sheet is expected.
    QCOMPARE(xlsreadback::sheets(book).size(), 1);
    QCOMPARE(xlsreadback::sheetName(book, 0), QStringLiteral("Vaccinazioni FLU1 M1"));
    QList<QJsonArray> expected = influenzaHead(QStringLiteral("FLU1"), QStringLiteral("Farmaco M1"));
    expected << cell(6, 0, QStringLiteral("Descrizione A01")) << cell(6, 9, 2.0) << cell(6, 10, 3.0);
    expected << cell(7, 0, QStringLiteral("Descrizione A02")) << cell(7, 9, 1.0) << cell(7, 10, 1.0);
    expected << totalsRow(2, {{8, 3}, {9, 4}});
    QCOMPARE(summarytest::inCellOrder(xlsreadback::cells(book, 0)), summarytest::inCellOrder(expected));
    // The grid keeps the order the user chose, not the grouping index the sheets were walked in.
    QCOMPARE(f.window->ClientDSQuorvel()->indexFieldNames(), QStringLiteral("Nota"));
}

// Categories are sorted by code, not by entry order: on the FLU2 sheet A01 comes before A02
// although A02 was entered first. Band "0" gives column 1, and "4" twice gives 2 in column 2, for
// "Totali 3".
void TstSummaryWorkbook::twoVaccinesTwoSheets()
{
    Fixture f;
    vaccination(*f.window, "FLU1", "M1", "A01", "65");
    vaccination(*f.window, "FLU1", "M1", "A01", "65");
    vaccination(*f.window, "FLU2", "M7", "A02", "0");
    vaccination(*f.window, "FLU2", "M7", "A01", "4");
    vaccination(*f.window, "FLU2", "M7", "A01", "4");
    const auto book = save(f, QStringLiteral("due.xls"));
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(xlsreadback::sheets(book).size(), 2);
    QCOMPARE(xlsreadback::sheetName(book, 0), QStringLiteral("Vaccinazioni FLU1 M1"));
    QCOMPARE(xlsreadback::sheetName(book, 1), QStringLiteral("Vaccinazioni FLU2 M7"));

    QList<QJsonArray> first = influenzaHead(QStringLiteral("FLU1"), QStringLiteral("Farmaco M1"));
    first << cell(6, 0, QStringLiteral("Descrizione A01")) << cell(6, 10, 2.0) << totalsRow(1, {{9, 2}});
    QList<QJsonArray> second = influenzaHead(QStringLiteral("FLU2"), QStringLiteral("Farmaco M7"));
    second << cell(6, 0, QStringLiteral("Descrizione A01")) << cell(6, 2, 2.0);
    second << cell(7, 0, QStringLiteral("Descrizione A02")) << cell(7, 1, 1.0) << totalsRow(2, {{0, 1}, {1, 2}});
    QCOMPARE(summarytest::inCellOrder(xlsreadback::cells(book, 0)), summarytest::inCellOrder(first));
    QCOMPARE(summarytest::inCellOrder(xlsreadback::cells(book, 1)), summarytest::inCellOrder(second));
}

// Band "99" matches no header, so its two rows add to no column. The count is checked as 14 head
// cells, 2 category cells and 11 totals cells, which is 27. influenzaHead({}, {}) is called only
// for its size.
void TstSummaryWorkbook::rowsOutsideTheTableCountNowhere()
{
    Fixture f;
    vaccination(*f.window, "FLU1", "M1", "A01", "65");
    vaccination(*f.window, "FLU1", "M1", "A01", "99");
    vaccination(*f.window, "FLU1", "M1", "A01", "99");
    const auto book = save(f, QStringLiteral("fuori.xls"));
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QList<QJsonArray> cells = summarytest::inCellOrder(xlsreadback::cells(book, 0));
    QVERIFY(cells.contains(cell(6, 10, 1.0)));
    QVERIFY(cells.contains(cell(7, 0, QStringLiteral("Totali 1"))));
    QVERIFY(cells.contains(cell(7, 10, 1.0)));
    QCOMPARE(cells.size(), influenzaHead({}, {}).size() + 2 + totalsRow(1, {}).size());
}

// Of the three rows, the test expects exactly one to be counted after choosing the vitamin D
// campaign: 1 in column 10, "Totali 1", and no 1 in column 9.
void TstSummaryWorkbook::vitaminDViewCountsOnlyShownRows()
{
    Fixture f;
    vaccination(*f.window, "FLU1", "M1", "A01", "65", QStringLiteral("vitamina D"));
    vaccination(*f.window, "FLU1", "M1", "A01", "65", QStringLiteral("nessuna"));
    vaccination(*f.window, "FLU1", "M1", "A01", "64", QStringLiteral("vitamina D"));
    f.chooseCampaign("chk_influenza_vit_D");
    const auto book = save(f, QStringLiteral("vitd.xls"));
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QList<QJsonArray> cells = summarytest::inCellOrder(xlsreadback::cells(book, 0));
    QVERIFY(cells.contains(cell(7, 0, QStringLiteral("Totali 1"))));
    QVERIFY(cells.contains(cell(6, 10, 1.0)));
    QVERIFY(!cells.contains(cell(6, 9, 1.0)));
}

// With no rows the file is still written, with a single sheet that has no cells, and it is
// reported as saved.
void TstSummaryWorkbook::noRowsGivesAnEmptyWorkbook()
{
    Fixture f;
    const auto book = save(f, QStringLiteral("vuoto.xls"));
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(xlsreadback::sheets(book).size(), 1);
    QVERIFY(xlsreadback::cells(book, 0).isEmpty());
    QCOMPARE(f.ui->messageBoxes().size(), 1);
    QVERIFY(f.ui->messageBoxes().first().text.startsWith(QStringLiteral("Salvato in: ")));
}

// No answer is queued before the export. The dialog is shown once and no box follows, so nothing
// is reported.
void TstSummaryWorkbook::cancelWritesNothing()
{
    Fixture f;
    vaccination(*f.window, "FLU1", "M1", "A01", "65");
    f.window->SalvaRiepilogoExcel();
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::SaveDialog).size(), 1);
    QVERIFY(f.ui->messageBoxes().isEmpty());
    // The grid keeps its order (by date).
    QCOMPARE(f.window->ClientDSQuorvel()->indexFieldNames(), QStringLiteral("Data"));
}

void TstSummaryWorkbook::refusedSheetNamesAreTold()
{
    // "Vaccinazioni " with a 9-character code and a 9-character Minsan code makes 32 characters:
    // cut to 31, the two sheets get one name, which the workbook refuses.
    Fixture f;
    // The two Minsan codes differ only in their ninth character, which is the one cut off at 31
    // characters.
    vaccination(*f.window, "ABCDEFGHI", "123456780", "A01", "65");
    vaccination(*f.window, "ABCDEFGHI", "123456781", "A01", "65");
    const QString xls = f.file(QStringLiteral("doppio.xls"));
    f.ui->saveAnswers = {xls};
    f.window->SalvaRiepilogoExcel();
    QVERIFY(!QFile::exists(xls));
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Impossibile salvare ") + xls
                                     + QStringLiteral(": Esiste già un foglio di nome \"Vaccinazioni ABCDEFGHI 12345678\""));
    QCOMPARE(boxes.first().caption, QStringLiteral("Export vaccinazioni"));
    QCOMPARE(boxes.first().flags, mb::OK | mb::ICONERROR);
    // The grid's index is back to "Data" after the failed save too.
    QCOMPARE(f.window->ClientDSQuorvel()->indexFieldNames(), QStringLiteral("Data"));
}

void TstSummaryWorkbook::failedSaveIsNotReportedAsSaved_data()
{
    // Each row names a target, says whether to lock its folder, and gives the message the test
    // expects, with %1 replaced by the full path.
    QTest::addColumn<QString>("name");   // in the case's folder
    QTest::addColumn<bool>("readOnly");  // the folder may not be written
    QTest::addColumn<QString>("expected"); // the writer's message, %1 standing for the file
    QTest::newRow("missing folder") << "manca/riepilogo.xls" << false << "Impossibile creare il file \"%1\": la cartella non esiste";
    QTest::newRow("read-only folder") << "riepilogo.xls" << true
                                      << "Impossibile creare il file \"%1\": non si hanno i permessi per scrivere in quella cartella";
    // A name the system refuses is told before anything is written.
    QTest::newRow("name too long") << QString(300, QLatin1Char('x')) + ".xls" << false
                                   << "Impossibile creare il file \"%1\": il nome del file è troppo lungo";
}

void TstSummaryWorkbook::failedSaveIsNotReportedAsSaved()
{
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    QFETCH(QString, expected);
    Fixture f;
    vaccination(*f.window, "FLU1", "M1", "A01", "65");
    const QString target = f.file(name);
    f.ui->saveAnswers = {target};
    {
        // The optional builds the lock only for the read-only row. The inner block limits the
        // lock's life to the single export call, before the checks and the second save.
        std::optional<testsupport::ReadOnlyFolder> locked;
        if (readOnly)
            locked.emplace(QFileInfo(target).absolutePath());
        f.window->SalvaRiepilogoExcel();
    }
    // On every failure row the target file is absent.
    QVERIFY(!QFile::exists(target));
    // The writer tells why, in Italian, under the program's title like every other box; nothing
    // claims the file was saved.
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, expected.arg(target));
    // Unlike the success and sheet-name boxes, which are captioned "Export vaccinazioni", these
    // boxes carry "Quorvel".
    QCOMPARE(boxes.first().caption, QStringLiteral("Quorvel"));

    // The next export starts afresh and succeeds.
    f.ui->clear();
    const auto book = save(f, QStringLiteral("riepilogo.xls"));
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(f.ui->messageBoxes().size(), 1);
    QVERIFY(f.ui->messageBoxes().first().text.startsWith(QStringLiteral("Salvato in: ")));
}

void TstSummaryWorkbook::rowsWithoutVaccineCodeStillGetTheTotalsRow()
{
    // Rows with an empty vaccine and Minsan code start no sheet of their own, yet they are rows:
    // the sheet they were counted on is finished with its totals row.
    Fixture f;
    // Both rows are in band "65" with category A01.
    vaccination(*f.window, "", "", "A01", "65");
    vaccination(*f.window, "", "", "A01", "65");
    const auto book = save(f, QStringLiteral("senza.xls"));
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(xlsreadback::sheets(book).size(), 1);
    // The expected list has no head cells: the sheet holds only the category row at row 6 and the
    // totals at row 7, and both are compared in full.
    QList<QJsonArray> expected{cell(6, 0, QStringLiteral("Descrizione A01")), cell(6, 10, 2.0)};
    expected << totalsRow(1, {{9, 2}});
    QCOMPARE(summarytest::inCellOrder(xlsreadback::cells(book, 0)), summarytest::inCellOrder(expected));
}

// Generates main(), which runs every private slot of the class in order.
QTEST_MAIN(TstSummaryWorkbook)
#include "tst_summary_workbook.moc"
