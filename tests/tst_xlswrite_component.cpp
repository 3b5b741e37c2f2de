// The component level: TXLSWrite of bridge/ (sheets, cells, save and its errors) over platform/xls,
// read back with xlrd.
#include "bridge/XLSWrite.h"
#include "platform/exception.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"
#include "filesizelimit.h"
#include "xlsreadback.h"

#include <QFile>
#include <QtTest>

using namespace platform;
using namespace xlsreadback;

// Each slot builds its own TXLSWrite inside a ScopedScriptedUi, so the message boxes the writer
// asks for can be counted through ui->calls and ui->messageBoxes(). Every file goes into m_dir.
class TstXlsWriteComponent : public QObject {
    Q_OBJECT
private slots:
    void init();
    void emptySheetsListGivesTemplateSheet();
    void sheetsInOrderAndNextSheetWraps();
    void singleSheetStaysActive();
    void cellsAtZeroBasedAddresses();
    void refusedCellsShowTheirError_data();
    void refusedCellsShowTheirError();
    void nothingHappensWithoutWorkbook();
    void longSheetNameIsCut();
    void duplicateSheetNameFailsOpenFile();
    void failedSaveKeepsWorkbookOpen();
    void savingReplacesExistingFile();
    void fullDiskKeepsTheEarlierFile();
    void alwaysExcel97Format_data();
    void alwaysExcel97Format();

private:
    // Joins a file name to the temporary folder. QTemporaryDir removes that folder, with
    // everything in it, when the test object is destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Saves through CloseFile and reads the file back with both readers.
    Result closeAndRead(TXLSWrite &writer);
    // There is one folder for the whole test object, and init only checks that it was made. Files
    // from earlier slots therefore stay in it, which is why each slot saves under its own file
    // name.
    QTemporaryDir m_dir;
};

// Runs before every slot. If the folder could not be made, the slot fails before any writer uses a
// path inside it.
void TstXlsWriteComponent::init() { QVERIFY(m_dir.isValid()); }

// The Result is marked failed when CloseFile returns false. It is also marked failed when
// ssconvert complains, even if xlrd read the file without trouble, so either reader can fail the
// test.
Result TstXlsWriteComponent::closeAndRead(TXLSWrite &writer)
{
    Result r;
    // When the save fails, no reader runs, and r keeps its default fields apart from problem.
    if (!writer.CloseFile()) {
        r.problem = QStringLiteral("CloseFile failed");
        return r;
    }
    const QString complaints = ssconvertComplaints(writer.FileName());
    r = readWithXlrd(writer.FileName());
    // The complaint is applied only after the xlrd result has been assigned, because that
    // assignment replaces the whole Result and would erase anything set earlier.
    if (!complaints.isEmpty()) {
        r.ok = false;
        r.problem += QStringLiteral("ssconvert: ") + complaints;
    }
    if (!r.ok)
        qWarning().noquote() << r.problem;
    return r;
}

// Sheets() is left empty, yet OpenFile still makes one sheet named Sheet1, and a write there
// raises no box.
void TstXlsWriteComponent::emptySheetsListGivesTemplateSheet()
{
    ScopedScriptedUi ui;
    TXLSWrite writer;
    writer.setFileName(path(QStringLiteral("empty.xls")));
    writer.OpenFile();
    writer.WriteString(0, 0, 0, QStringLiteral("solo"));
    const Result r = closeAndRead(writer);
    QVERIFY(r.ok);
    QCOMPARE(sheets(r).size(), 1);
    QCOMPARE(sheetName(r, 0), QStringLiteral("Sheet1"));
    QCOMPARE(cells(r, 0), arrayOf({cell(0, 0, QStringLiteral("solo"))}));
    QVERIFY(ui->calls.isEmpty());
}

void TstXlsWriteComponent::sheetsInOrderAndNextSheetWraps()
{
    ScopedScriptedUi ui;
    TXLSWrite writer;
    writer.setFileName(path(QStringLiteral("three.xls")));
    writer.Sheets() << QStringLiteral("A") << QStringLiteral("B") << QStringLiteral("C");
    writer.OpenFile();
    // Each write lands in the sheet active at that moment: A, B, C, then A again.
    for (int step = 0; step < 4; ++step) {
        writer.WriteNumber(0, step, 0, step);
        // NextSheet is also called after the last write, so the writer ends with B active. That
        // extra switch must add neither cells nor sheets.
        writer.NextSheet();
    }
    const Result r = closeAndRead(writer);
    QVERIFY(r.ok);
    QCOMPARE(sheets(r).size(), 3);
    QCOMPARE(sheetName(r, 0), QStringLiteral("A"));
    QCOMPARE(sheetName(r, 1), QStringLiteral("B"));
    QCOMPARE(sheetName(r, 2), QStringLiteral("C"));
    // Sheet A holds rows 0 and 3. The third NextSheet, called after C, wrapped back to A before
    // step 3 wrote.
    QCOMPARE(cells(r, 0), arrayOf({cell(0, 0, 0.0), cell(3, 0, 3.0)}));
    QCOMPARE(cells(r, 1), arrayOf({cell(1, 0, 1.0)}));
    QCOMPARE(cells(r, 2), arrayOf({cell(2, 0, 2.0)}));
    QVERIFY(ui->calls.isEmpty());
}

void TstXlsWriteComponent::singleSheetStaysActive()
{
    ScopedScriptedUi ui;
    TXLSWrite writer;
    writer.setFileName(path(QStringLiteral("single.xls")));
    writer.Sheets() << QStringLiteral("Unico");
    writer.OpenFile();
    // With only one sheet, NextSheet wraps to that same sheet, so the write that follows still
    // lands in Unico.
    writer.NextSheet();
    writer.WriteString(1, 1, 0, QStringLiteral("B2"));
    const Result r = closeAndRead(writer);
    QVERIFY(r.ok);
    QCOMPARE(sheets(r).size(), 1);
    QCOMPARE(cells(r, 0), arrayOf({cell(1, 1, QStringLiteral("B2"))}));
}

void TstXlsWriteComponent::cellsAtZeroBasedAddresses()
{
    ScopedScriptedUi ui;
    TXLSWrite writer;
    writer.setFileName(path(QStringLiteral("cells.xls")));
    writer.Sheets() << QStringLiteral("Dati");
    writer.OpenFile();
    // Writes take the column first and the row second, both counted from zero. cell() in the
    // expectations takes the row first. So (2, 4) is column C, row 5, and it reads back as cell(4,
    // 2). A third argument of 7 still leaves the cell in the only sheet.
    writer.WriteString(0, 0, 7, QStringLiteral("A1"));
    writer.WriteString(2, 4, 0, QStringLiteral("C5"));
    // The number 42 and the text "42" must stay distinct: one reads back as 42.0, the other as a
    // string.
    writer.WriteNumber(0, 6, 0, 42);
    writer.WriteString(1, 6, 0, QStringLiteral("42"));
    // Accented letters and the euro sign must come back unchanged.
    writer.WriteString(2, 6, 0, QStringLiteral("Età € à è ì ò ù"));
    writer.WriteColumn(0, 3, 0, 40); // no effect: widths stay the default
    writer.MergeCells(0, 7, 2, 8);
    const Result r = closeAndRead(writer);
    QVERIFY(r.ok);
    const QJsonArray expected{cell(0, 0, QStringLiteral("A1")), cell(4, 2, QStringLiteral("C5")), cell(6, 0, 42.0),
                              cell(6, 1, QStringLiteral("42")), cell(6, 2, QStringLiteral("Età € à è ì ò ù"))};
    QCOMPARE(cells(r, 0), expected);
    // The merge read back is first row, the row past the last, first column, the column past the
    // last. The inclusive block of rows 7 to 8 and columns 0 to 2 given to MergeCells therefore
    // reads back as 7, 9, 0, 3.
    QCOMPARE(merged(r, 0), arrayOf({QJsonArray({7, 9, 0, 3})}));
    QVERIFY(ui->calls.isEmpty());
}

void TstXlsWriteComponent::refusedCellsShowTheirError_data()
{
    QTest::addColumn<int>("operation"); // 0 text, 1 number, 2 merge
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown"); // part of the message
    // The message counts positions from one: column -1 is shown as Colonna 0, and row 65536 as
    // Riga 65537.
    QTest::newRow("text at column -1") << 0 << -1 << 0 << "Colonna 0";
    QTest::newRow("number at row -1") << 1 << 0 << -1 << "Riga 0";
    // 65536 rows and 256 columns are the limits. The refusedCellsShowTheirError slot accepts a
    // write at column 255, row 65535, right afterwards.
    QTest::newRow("text at row 65536, beyond the format") << 0 << 0 << 65536 << "Riga 65537";
    QTest::newRow("number at column 256, beyond the format") << 1 << 256 << 0 << "Colonna 257";
    QTest::newRow("text beyond the largest sheet") << 0 << 16384 << 1048576 << "Riga 1048577";
    // INT_MAX plus one is shown as 2147483648, so the one-based number must be computed without
    // overflowing int.
    QTest::newRow("text at the largest int") << 0 << 0 << INT_MAX << "Riga 2147483648";
    // For a merge, col and row give the far corner; the near corner is 0, 0.
    QTest::newRow("merge down to row 65536") << 2 << 0 << 65536 << "Riga 65537";
}

void TstXlsWriteComponent::refusedCellsShowTheirError()
{
    QFETCH(int, operation);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, shown);
    ScopedScriptedUi ui;
    TXLSWrite writer;
    writer.setFileName(path(QStringLiteral("refused.xls")));
    writer.OpenFile();
    if (operation == 0)
        writer.WriteString(col, row, 0, QStringLiteral("perso"));
    else if (operation == 1)
        writer.WriteNumber(col, row, 0, 1);
    else
        writer.MergeCells(0, 0, col, row);
    // Each refused call raises exactly one box, with only an OK button and no owner window.
    QCOMPARE(ui->messageBoxes().size(), 1);
    const MessageBoxRequest box = ui->messageBoxes().at(0);
    QVERIFY2(box.text.contains(shown), qPrintable(box.text));
    QCOMPARE(box.flags, mb::OK);
    QCOMPARE(box.owner, nullptr);
    // The writer goes on as before.
    writer.WriteString(0, 0, 0, QStringLiteral("dopo"));
    // Column 255, row 65535 is the last cell allowed, and it must still be accepted after a
    // refusal.
    writer.WriteNumber(255, 65535, 0, 9);
    const Result r = closeAndRead(writer);
    QVERIFY(r.ok);
    QCOMPARE(cells(r, 0), arrayOf({cell(0, 0, QStringLiteral("dopo")), cell(65535, 255, 9.0)}));
    // A refused merge leaves no merged range behind.
    QVERIFY(merged(r, 0).isEmpty());
    // The writes after the refusal raise no further box.
    QCOMPARE(ui->messageBoxes().size(), 1);
}

void TstXlsWriteComponent::nothingHappensWithoutWorkbook()
{
    ScopedScriptedUi ui;
    TXLSWrite writer;
    const QString file = path(QStringLiteral("never.xls"));
    writer.setFileName(file);
    // Each call here must do nothing without an open workbook. That includes column -1, which
    // would otherwise raise a box.
    auto everything = [&] {
        writer.WriteString(-1, 0, 0, QStringLiteral("x"));
        writer.WriteNumber(0, 0, 0, 1);
        writer.MergeCells(0, 0, 1, 1);
        writer.NextSheet();
        return writer.CloseFile();
    };
    // Before OpenFile, CloseFile returns false and creates no file.
    QVERIFY(!everything());
    QVERIFY(!QFile::exists(file));
    // OpenFile followed by CloseFile writes the file and ends the workbook.
    writer.OpenFile();
    QVERIFY(writer.CloseFile());
    // The file is removed so the check below can show that the second round of calls, on a closed
    // writer, does not write it again.
    QVERIFY(QFile::remove(file));
    QVERIFY(!everything());
    QVERIFY(!QFile::exists(file));
    // The column -1 raised no box in either round.
    QVERIFY(ui->calls.isEmpty());
}

void TstXlsWriteComponent::longSheetNameIsCut()
{
    ScopedScriptedUi ui;
    TXLSWrite writer;
    writer.setFileName(path(QStringLiteral("long.xls")));
    const QString name = QStringLiteral("Vaccinazioni antinfluenzali 2024-2025"); // 37 characters
    const QString forty = name + QStringLiteral("abc");
    // The name is 40 characters, 9 more than the 31 kept.
    QCOMPARE(forty.size(), 40);
    // Each square bracket in a sheet name comes back as an underscore.
    writer.Sheets() << forty << QStringLiteral("[Riepilogo]");
    writer.OpenFile();
    const Result r = closeAndRead(writer);
    QVERIFY(r.ok);
    // Sheet names are cut to their first 31 characters.
    QCOMPARE(sheetName(r, 0), forty.left(31));
    QCOMPARE(sheetName(r, 1), QStringLiteral("_Riepilogo_"));
}

void TstXlsWriteComponent::duplicateSheetNameFailsOpenFile()
{
    ScopedScriptedUi ui;
    TXLSWrite writer;
    writer.setFileName(path(QStringLiteral("duplicate.xls")));
    // Each name has 31 leading f's followed by 7 more characters. Cut to 31, both names become the
    // same string and clash.
    const QString common = QString(31, QLatin1Char('f'));
    writer.Sheets() << common + QStringLiteral("ascia 1") << common + QStringLiteral("ascia 2");
    // OpenFile throws on the clash instead of showing a box.
    QVERIFY_THROWS_EXCEPTION(Exception, writer.OpenFile());
    QVERIFY(ui->calls.isEmpty()); // the error reaches the caller, nothing is shown
    // The caller's clean-up still saves what the workbook holds.
    const Result r = closeAndRead(writer);
    QVERIFY(r.ok);
    // The first sheet keeps the cut name. The second falls back to the template name Sheet2.
    QCOMPARE(sheetName(r, 0), common);
    QCOMPARE(sheetName(r, 1), QStringLiteral("Sheet2"));
}

void TstXlsWriteComponent::failedSaveKeepsWorkbookOpen()
{
    ScopedScriptedUi ui;
    TXLSWrite writer;
    // The name lies inside a folder that does not exist, so the save cannot create the file.
    const QString missing = path(QStringLiteral("cartella inesistente/vaccinati.xls"));
    writer.setFileName(missing);
    writer.OpenFile();
    writer.WriteString(0, 0, 0, QStringLiteral("conservato"));
    // The failed CloseFile returns false and shows one OK box naming the path.
    QVERIFY(!writer.CloseFile());
    QVERIFY(!QFile::exists(missing));
    QCOMPARE(ui->messageBoxes().size(), 1);
    QVERIFY(ui->messageBoxes().at(0).text.contains(missing));
    QCOMPARE(ui->messageBoxes().at(0).flags, mb::OK);

    // An empty name fails too, raising one more box.
    writer.setFileName(QString());
    QVERIFY(!writer.CloseFile());
    QCOMPARE(ui->messageBoxes().size(), 2);

    writer.setFileName(m_dir.path()); // a folder stands where the file should go
    QVERIFY(!writer.CloseFile());
    QCOMPARE(ui->messageBoxes().size(), 3);
    // The failed save must leave the folder standing where it was.
    QVERIFY(QFileInfo(m_dir.path()).isDir());

    // Still open: a later save under a good name writes what was written before.
    writer.setFileName(path(QStringLiteral("recovered.xls")));
    const Result r = closeAndRead(writer);
    QVERIFY(r.ok);
    QCOMPARE(cells(r, 0), arrayOf({cell(0, 0, QStringLiteral("conservato"))}));
}

void TstXlsWriteComponent::savingReplacesExistingFile()
{
    ScopedScriptedUi ui;
    TXLSWrite writer;
    writer.setFileName(path(QStringLiteral("again.xls")));
    writer.Sheets() << QStringLiteral("Primo") << QStringLiteral("Secondo");
    writer.OpenFile();
    // The first save is written in full: 2000 rows across two sheets.
    for (int row = 0; row < 2000; ++row)
        writer.WriteString(0, row, 0, QStringLiteral("paziente %1").arg(row));
    QVERIFY(writer.CloseFile());

    // After CloseFile, the same writer can take a new sheet list and open again. The smaller
    // second save must replace the first file entirely: the read-back finds one sheet and one
    // cell.
    writer.Sheets().clear();
    writer.Sheets() << QStringLiteral("Nuovo");
    writer.OpenFile();
    writer.WriteNumber(0, 0, 0, 1);
    const Result r = closeAndRead(writer);
    QVERIFY(r.ok);
    QCOMPARE(sheets(r).size(), 1);
    QCOMPARE(sheetName(r, 0), QStringLiteral("Nuovo"));
    QCOMPARE(cells(r, 0), arrayOf({cell(0, 0, 1.0)}));
}

void TstXlsWriteComponent::fullDiskKeepsTheEarlierFile()
{
    // A good file is saved first, so its bytes can be compared after the failed save.
    const QString file = path(QStringLiteral("pieno.xls"));
    {
        ScopedScriptedUi ui;
        TXLSWrite earlier;
        earlier.setFileName(file);
        earlier.OpenFile();
        earlier.WriteString(0, 0, 0, QStringLiteral("precedente"));
        QVERIFY(earlier.CloseFile());
    }
    const QByteArray before = filesizelimit::bytesOf(file);
    // 0: the failure is reported by CloseFile and by one box naming the file, nothing else shown.
    const int code = filesizelimit::runLimited(4096, [&] {
        ScopedScriptedUi ui;
        TXLSWrite writer;
        writer.setFileName(file);
        writer.OpenFile();
        for (int row = 0; row < 20; ++row)
            writer.WriteString(0, row, 0, QStringLiteral("nuovo %1").arg(row));
        if (writer.CloseFile())
            return 1;
        const QList<MessageBoxRequest> boxes = ui->messageBoxes();
        // The file-size limit stands for the full disk; its reason is told in Italian.
        if (boxes.size() != 1
            || boxes.at(0).text != QStringLiteral("Impossibile salvare il file \"") + file + QStringLiteral("\": il file supera la dimensione consentita"))
            return 2;
        return 0;
    });
    QCOMPARE(code, 0);
    // The earlier file keeps every byte, so the failed save did not write over it.
    QCOMPARE(filesizelimit::bytesOf(file), before);
    const Result r = readWithXlrd(file);
    QVERIFY(r.ok);
    QCOMPARE(cells(r, 0), arrayOf({cell(0, 0, QStringLiteral("precedente"))}));
}

void TstXlsWriteComponent::alwaysExcel97Format_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("version");
    // The rows cover each version value, a .xls or .xlsx name, and a name with no extension.
    QTest::newRow(".xls, xls97") << "a.xls" << int(xls97);
    QTest::newRow(".xls, xls2019") << "b.xls" << int(xls2019);
    QTest::newRow(".xlsx name") << "c.xlsx" << int(xls2019);
    QTest::newRow("no extension") << "riepilogo" << int(xls97);
}

void TstXlsWriteComponent::alwaysExcel97Format()
{
    QFETCH(QString, fileName);
    QFETCH(int, version);
    ScopedScriptedUi ui;
    TXLSWrite writer;
    // The version set here comes back from XLSVersion() after the save, yet every row expects the
    // same file header.
    writer.setXLSVersion(TXLSVer(version));
    writer.setFileName(path(fileName));
    writer.OpenFile();
    writer.WriteString(0, 0, 0, QStringLiteral("x"));
    QVERIFY(writer.CloseFile());
    QCOMPARE(writer.XLSVersion(), TXLSVer(version));
    QFile f(path(fileName));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The first eight bytes must match the same fixed header in every row.
    QCOMPARE(f.read(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
    const Result r = readWithXlrd(path(fileName));
    QVERIFY2(r.ok, qPrintable(r.problem));
    QCOMPARE(cells(r, 0), arrayOf({cell(0, 0, QStringLiteral("x"))}));
}

QTEST_MAIN(TstXlsWriteComponent)
#include "tst_xlswrite_component.moc"
