// The summary of the eligible patients ("Stampa..."): the "vaccinabili" XML, its PDF, the
// workbook read back from the file, and the ways each step can end early.
#include "summary_test_support.h"

#include "xlsreadback.h"

#include "app/Main_FRM_summaries.h"
#include "app/user.h"

using namespace platform;
using summarytest::eligible;
using summarytest::Fixture;
using xlsreadback::cell;
using Kind = ScriptedUi::Call::Kind;

namespace {

// Fiscal code of the user; the tests expect it in every file name and in the MedicoCF element.
const QString kCF = QStringLiteral("RSSGPP60A01H501X");
const QString kOver60 = QStringLiteral("Soggetti di età pari o superiore a 60 anni");
const QString kRisk = QStringLiteral("Soggetti con condizioni di rischio");

// The summary XML is expected at the application-data path followed by "Desktop", the fiscal code
// and "_Vaccinabili.xml", with no separator added between the parts.
QString xmlPath(const Fixture &f) { return f.appData() + QStringLiteral("Desktop") + kCF + QStringLiteral("_Vaccinabili.xml"); }

// Category "1" in bands "4", "4", "4", "6"; category "2" in band "4" twice.
void exampleRows(TfrmMain &w)
{
    // Numbers the patients CF1 to CF6 so that no two rows share a fiscal code. The bands are
    // listed as "4", "6", "4", "4", so category "1" counts three in band "4" and one in band "6".
    int n = 0;
    for (const char *band : {"4", "6", "4", "4"})
        eligible(w, "1", QString::fromLatin1(band), QStringLiteral("CF%1").arg(++n));
    // Category "2" gets its two rows in band "4", so band "4" totals 3 + 2 = 5 across both
    // categories.
    eligible(w, "2", "4", QStringLiteral("CF%1").arg(++n));
    eligible(w, "2", "4", QStringLiteral("CF%1").arg(++n));
}

// A row of the workbook: the name in column 0, then one text per band.
QList<QJsonArray> row(int r, const QString &name, const QStringList &values)
{
    // Cells come from xlsreadback::cell as (row, column, text), so band j goes in column j + 1
    // after the name.
    QList<QJsonArray> cells{cell(r, 0, name)};
    for (int j = 0; j < values.size(); ++j)
        cells.append(cell(r, j + 1, values.at(j)));
    return cells;
}

QList<QJsonArray> workbookHead()
{
    // Row 1 holds the heading with the campaign, the doctor's name and the fiscal code; row 2 is
    // left empty.
    QList<QJsonArray> cells{cell(1, 0, QStringLiteral("Eleggibili alla vaccinazione influenzali 2024  Dr Niccolò Rossi CF:  ") + kCF)};
    // Row 3 names the ten bands of the influenza table in this order; band code "4" is the second
    // column and "6" the third.
    cells << row(3, QStringLiteral("Categoria"),
                 {"6-23 mesi", "2-4 anni", "5-6 anni", "7-8 anni", "9-14 anni", "15-17 anni", "18-44 anni", "45-59 anni", "60-64 anni", ">65 anni"});
    return cells;
}

} // namespace

class TstSummaryEligible : public QObject {
    Q_OBJECT
private slots:
    // The summary tests need their objects registered once, before any case runs.
    void initTestCase() { summarytest::registerObjects(); }

    void documentCountsByCategoryAndBand();
    void bandsOfACategoryFollowTheTextOrder();
    void emptyListGivesOnlyTheTotal();
    void walkFailureIsShownAndWritesNothing();
    void walkFailureStopsThePrint();
    void summaryThatCannotBeSavedStopsThePrint();
    void pdfAndWorkbook();
    void pdfNameCompletion_data();
    void pdfNameCompletion();
    void emptyListWorkbook();
    void cancelledPdfDialogStopsEverything();
    void nameOnlyExtensionIsRefused();
    void failedRenderingKeepsTheEarlierPdf_data();
    void failedRenderingKeepsTheEarlierPdf();
    void pdfThatCannotBeOpenedIsTold();
    void workbookFailureNamesItsStep();
    void parserNotRegistered();
};

// Checks the XML written by EstraiFasceVaccinabili for exampleRows: the Fasce header, campaign,
// fiscal code, print date, one Categoria per category present, and a TOT category last.
void TstSummaryEligible::documentCountsByCategoryAndBand()
{
    Fixture f;
    exampleRows(*f.window);
    // Sorting the grid by fiscal code first shows that the counts do not depend on the order the
    // rows are shown in.
    f.window->PazientiDS()->setIndexFieldNames(QStringLiteral("CodiceFiscale")); // a title clicked in the grid
    const QString text = f.window->EstraiFasceVaccinabili();
    const QString xml = xmlPath(f);
    QCOMPARE(f.window->FileXml(), xml);
    QCOMPARE(f.window->FilePdf(), kCF + QStringLiteral("_influenza_Vaccinabili.pdf"));
    QVERIFY(summarytest::wellFormed(xml));
    QVERIFY(text.contains(QStringLiteral("<vaccinabili>")));
    QFile file(xml);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine().trimmed(), QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"));

    // Evaluates an XPath expression on the written file and returns its result as text.
    const auto x = [&](const char *e) { return summarytest::xpath(xml, QString::fromUtf8(e)); };
    QCOMPARE(x("name(/vaccinabili/*[1])"), QStringLiteral("Fasce"));
    QCOMPARE(x("count(/vaccinabili/Fasce/Fascia)"), QStringLiteral("10"));
    QCOMPARE(x("string(/vaccinabili/Campagna)"), QStringLiteral("influenzali 2024"));
    QCOMPARE(x("string(/vaccinabili/MedicoCF)"), kCF);
    QCOMPARE(x("string(/vaccinabili/Stampato)"), QStringLiteral("15-11-2024"));
    // Three Categoria elements: "1", "2" and the TOT total.
    QCOMPARE(x("count(/vaccinabili/Categoria)"), QStringLiteral("3"));
    QCOMPARE(x("string(/vaccinabili/Categoria[1]/@Nome)"), kOver60);
    QCOMPARE(x("string(/vaccinabili/Categoria[1]/@Code)"), QStringLiteral("1"));
    QCOMPARE(x("string(/vaccinabili/Categoria[1]/Fascia[@Nome='4']/@Value)"), QStringLiteral("3"));
    QCOMPARE(x("string(/vaccinabili/Categoria[1]/Fascia[@Nome='6']/@Value)"), QStringLiteral("1"));
    QCOMPARE(x("string(/vaccinabili/Categoria[2]/@Nome)"), kRisk);
    // Category "2" lists only the one band it has patients in, while TOT lists all ten.
    QCOMPARE(x("count(/vaccinabili/Categoria[2]/Fascia)"), QStringLiteral("1"));
    QCOMPARE(x("string(/vaccinabili/Categoria[2]/Fascia[@Nome='4']/@Value)"), QStringLiteral("2"));
    QCOMPARE(x("name(/vaccinabili/*[last()])"), QStringLiteral("Categoria"));
    QCOMPARE(x("string(/vaccinabili/*[last()]/@Code)"), QStringLiteral("TOT"));
    QCOMPARE(x("string(/vaccinabili/*[last()]/@Nome)"), QStringLiteral("Totale"));
    QCOMPARE(x("count(/vaccinabili/Categoria[@Code='TOT']/Fascia)"), QStringLiteral("10"));
    QCOMPARE(x("string(/vaccinabili/Categoria[@Code='TOT']/Fascia[2]/@Nome)"), QStringLiteral("4"));
    // TOT's second band is "4": 3 from category "1" plus 2 from category "2" gives 5. The third
    // band, "6", gives 1, and the six patients sum to 6.
    QCOMPARE(x("string(/vaccinabili/Categoria[@Code='TOT']/Fascia[2]/@Value)"), QStringLiteral("5"));
    QCOMPARE(x("string(/vaccinabili/Categoria[@Code='TOT']/Fascia[3]/@Value)"), QStringLiteral("1"));
    QCOMPARE(x("sum(/vaccinabili/Categoria[@Code='TOT']/Fascia/@Value)"), QStringLiteral("6"));
    // The grid keeps the order the user chose.
    QCOMPARE(f.window->PazientiDS()->indexFieldNames(), QStringLiteral("CodiceFiscale"));
    // Building the summary alone must not show a box or a dialog.
    QVERIFY(f.ui->calls.isEmpty());
}

// Checks that inside a category the bands are ordered as text, so "14" comes before "4" and "77"
// comes last. TOT instead follows the order of the band table: "4" second and "14" fifth.
void TstSummaryEligible::bandsOfACategoryFollowTheTextOrder()
{
    Fixture f;
    eligible(*f.window, "1", "4", "A");
    eligible(*f.window, "1", "14", "B");
    eligible(*f.window, "1", "77", "C"); // a band that the table lacks: no total
    f.window->EstraiFasceVaccinabili();
    const QString xml = xmlPath(f);
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinabili/Categoria[1]/Fascia[1]/@Nome)"), QStringLiteral("14"));
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinabili/Categoria[1]/Fascia[2]/@Nome)"), QStringLiteral("4"));
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinabili/Categoria[1]/Fascia[3]/@Nome)"), QStringLiteral("77"));
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinabili/Categoria[@Code='TOT']/Fascia[2]/@Nome)"), QStringLiteral("4"));
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinabili/Categoria[@Code='TOT']/Fascia[5]/@Nome)"), QStringLiteral("14"));
    // Only A and B are counted in the total, because band "77" has no TOT entry.
    QCOMPARE(summarytest::xpath(xml, "sum(/vaccinabili/Categoria[@Code='TOT']/Fascia/@Value)"), QStringLiteral("2"));
}

// The pneumococcal campaign with no patients: the only Categoria is TOT, and it holds eight bands,
// all with value 0.
void TstSummaryEligible::emptyListGivesOnlyTheTotal()
{
    Fixture f("chk_pneumococco");
    f.window->EstraiFasceVaccinabili();
    const QString xml = xmlPath(f);
    QCOMPARE(summarytest::xpath(xml, "count(/vaccinabili/*)"), QStringLiteral("7"));
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinabili/Campagna)"), QStringLiteral("pneumococciche 2024"));
    QCOMPARE(summarytest::xpath(xml, "count(/vaccinabili/Categoria)"), QStringLiteral("1"));
    QCOMPARE(summarytest::xpath(xml, "count(/vaccinabili/Categoria[@Code='TOT']/Fascia[@Value='0'])"), QStringLiteral("8"));
    // The campaign name in the PDF name comes from the checkbox passed to the Fixture.
    QCOMPARE(f.window->FilePdf(), kCF + QStringLiteral("_pneumococco_Vaccinabili.pdf"));
}

// Closing the dataset makes the walk over the patients fail. The method then returns an empty
// string, shows one OK box with the method name and the reason in parentheses, writes no XML and
// clears both file names.
void TstSummaryEligible::walkFailureIsShownAndWritesNothing()
{
    Fixture f;
    f.window->PazientiDS()->close();
    QCOMPARE(f.window->EstraiFasceVaccinabili(), QString());
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.startsWith(QStringLiteral("eccezione in EstraiFasceVaccinabili\r\n(")), qPrintable(boxes.first().text));
    QVERIFY(boxes.first().text.endsWith(QLatin1Char(')')));
    QCOMPARE(boxes.first().flags, mb::OK);
    QVERIFY(!QFile::exists(xmlPath(f)));
    QCOMPARE(f.window->FileXml(), QString());
    QCOMPARE(f.window->FilePdf(), QString());
}

void TstSummaryEligible::walkFailureStopsThePrint()
{
    // An earlier print left its summary file; a walk that fails now must not print that one.
    Fixture f;
    exampleRows(*f.window);
    f.ui->saveAnswers = {f.file(QStringLiteral("prima.pdf"))};
    f.window->btn_StampaVaccinabiliClick();
    QVERIFY(QFile::exists(f.file(QStringLiteral("prima.pdf"))));
    QVERIFY(QFile::exists(xmlPath(f)));
    f.ui->clear();

    // The dataset is closed only now, after the first print has left its XML on disk.
    f.window->PazientiDS()->close();
    f.ui->saveAnswers = {f.file(QStringLiteral("dopo.pdf"))};
    f.window->btn_StampaVaccinabiliClick();
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first().text.startsWith(QStringLiteral("eccezione in EstraiFasceVaccinabili\r\n(")));
    // With no save dialog and no open, the print stopped before choosing a PDF, so the stale XML
    // was never rendered.
    QVERIFY(summarytest::callsOf(*f.ui, Kind::SaveDialog).isEmpty());
    QVERIFY(summarytest::callsOf(*f.ui, Kind::Open).isEmpty());
    QVERIFY(!QFile::exists(f.file(QStringLiteral("dopo.pdf"))));
}

// When the summary XML cannot be written, one box names the path built by PercorsoXmlRiepilogo,
// and no PDF dialog follows.
void TstSummaryEligible::summaryThatCannotBeSavedStopsThePrint()
{
    Fixture f;
    exampleRows(*f.window);
    summarytest::appDataIsAFile(f);
    f.ui->saveAnswers = {f.file(QStringLiteral("vaccinabili.pdf"))};
    f.window->btn_StampaVaccinabiliClick();

    // Told in Italian, naming the file; nothing is printed.
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Impossibile creare il riepilogo dei vaccinabili: impossibile scrivere il file \"")
                                     + PercorsoXmlRiepilogo(f.window->User()->CodiceFiscale(), QStringLiteral("_Vaccinabili.xml"))
                                     + QStringLiteral("\": la cartella non esiste"));
    QCOMPARE(boxes.first().caption, QStringLiteral("Quorvel"));
    QVERIFY(summarytest::callsOf(*f.ui, Kind::SaveDialog).isEmpty());
    QVERIFY(!QFile::exists(f.file(QStringLiteral("vaccinabili.pdf"))));
}

// The save answers are taken in order: the first for the PDF dialog, the second for the workbook
// dialog. Both dialogs share a title, and only the workbook dialog has a default extension.
void TstSummaryEligible::pdfAndWorkbook()
{
    Fixture f;
    exampleRows(*f.window);
    const QString pdf = f.file(QStringLiteral("vaccinabili.pdf"));
    const QString xls = f.file(QStringLiteral("vaccinabili.xls"));
    f.ui->saveAnswers = {pdf, xls};
    f.window->btn_StampaVaccinabiliClick();

    const auto saves = summarytest::callsOf(*f.ui, Kind::SaveDialog);
    QCOMPARE(saves.size(), 2);
    QCOMPARE(saves.at(0).save.title, QStringLiteral("Riepilogo per fasce"));
    QCOMPARE(saves.at(0).save.filter, QStringLiteral("File pdf|*.pdf"));
    QCOMPARE(saves.at(0).save.initialDir, QStringLiteral(".\\"));
    QCOMPARE(saves.at(0).save.defaultExt, QString());
    QCOMPARE(saves.at(0).save.fileName, kCF + QStringLiteral("_influenza_Vaccinabili.pdf"));
    QCOMPARE(saves.at(1).save.title, QStringLiteral("Riepilogo per fasce"));
    QCOMPARE(saves.at(1).save.filter, QStringLiteral("File excel|*.xls"));
    QCOMPARE(saves.at(1).save.defaultExt, QStringLiteral(".xls"));
    QCOMPARE(saves.at(1).save.fileName, kCF + QStringLiteral("_influenza_Vaccinabili.xls"));
    QVERIFY(f.ui->messageBoxes().isEmpty());
    // The PDF is opened last, after the workbook.
    QCOMPARE(f.ui->calls.last().kind, Kind::Open);
    QCOMPARE(f.ui->calls.last().text, pdf);
    QVERIFY(!f.ui->waitCursorOn);

    const QString text = summarytest::pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Pazienti eleggibili alle vaccinazioni influenzali 2024")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Niccolò Rossi")));
    // Row for over-60s: band columns 0, 3, 1, then seven zeros, ending with the row total 4.
    QVERIFY2(text.contains(QRegularExpression(kOver60 + QStringLiteral("\\s+0\\s+3\\s+1(\\s+0){7}\\s+4\\n"))), qPrintable(text));
    QVERIFY(text.contains(QRegularExpression(kRisk + QStringLiteral("\\s+0\\s+2(\\s+0){8}\\s+2\\n"))));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Totale\\s+0\\s+5\\s+1(\\s+0){7}\\s+6\\n"))));

    const auto book = xlsreadback::readWithXlrd(xls);
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(xlsreadback::sheetName(book, 0), QStringLiteral("vaccinabili"));
    QList<QJsonArray> expected = workbookHead();
    expected << row(4, kOver60, {"0", "3", "1", "0", "0", "0", "0", "0", "0", "0"});
    expected << row(5, kRisk, {"0", "2", "0", "0", "0", "0", "0", "0", "0", "0"});
    // With two category rows at 4 and 5, row 6 stays empty and the total falls on row 7.
    expected << row(7, QStringLiteral("Totale"), {"0", "5", "1", "0", "0", "0", "0", "0", "0", "0"});
    QCOMPARE(summarytest::inCellOrder(xlsreadback::cells(book, 0)), summarytest::inCellOrder(expected));
}

// The chosen name gains ".pdf" only when it contains no ".pdf". The check is case-sensitive, so
// "stampa.PDF" becomes "stampa.PDF.pdf".
void TstSummaryEligible::pdfNameCompletion_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("pdf");
    QTest::newRow("without extension") << "stampa" << "stampa.pdf";
    QTest::newRow("upper-case extension") << "stampa.PDF" << "stampa.PDF.pdf";
    QTest::newRow("extension inside") << "stampa.pdf.bak" << "stampa.pdf.bak";
}

// Only one save answer is given, so the second dialog, for the workbook, gets none.
void TstSummaryEligible::pdfNameCompletion()
{
    QFETCH(QString, chosen);
    QFETCH(QString, pdf);
    Fixture f;
    exampleRows(*f.window);
    f.ui->saveAnswers = {f.file(chosen)};
    f.window->btn_StampaVaccinabiliClick();
    QFile file(f.file(pdf));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A file that starts with "%PDF-" shows the renderer wrote a PDF under the completed name.
    QCOMPARE(file.read(5), QByteArray("%PDF-"));
    // The workbook dialog was cancelled: no workbook, and the PDF is still opened.
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::SaveDialog).size(), 2);
    const auto opened = summarytest::callsOf(*f.ui, Kind::Open);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().text, f.file(pdf));
    QVERIFY(f.ui->messageBoxes().isEmpty());
}

// With no categories the total sits right after the empty row 4, on row 5, as 4 + 0 + 1. With two
// categories it is 4 + 2 + 1 = 7. The PDF states that no patient is eligible.
void TstSummaryEligible::emptyListWorkbook()
{
    Fixture f;
    const QString xls = f.file(QStringLiteral("vuoto.xls"));
    f.ui->saveAnswers = {f.file(QStringLiteral("vuoto.pdf")), xls};
    f.window->btn_StampaVaccinabiliClick();
    const auto book = xlsreadback::readWithXlrd(xls);
    QVERIFY2(book.ok, qPrintable(book.problem));
    QList<QJsonArray> expected = workbookHead();
    expected << row(5, QStringLiteral("Totale"), {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
    QCOMPARE(summarytest::inCellOrder(xlsreadback::cells(book, 0)), summarytest::inCellOrder(expected));
    QVERIFY(summarytest::pdfText(f.file(QStringLiteral("vuoto.pdf"))).contains(QStringLiteral("Nessun paziente eleggibile.")));
}

// No save answer cancels the PDF dialog. The XML has already been written, but no wait cursor, box
// or open follows.
void TstSummaryEligible::cancelledPdfDialogStopsEverything()
{
    Fixture f;
    exampleRows(*f.window);
    f.window->btn_StampaVaccinabiliClick();
    QVERIFY(QFile::exists(xmlPath(f)));
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::SaveDialog).size(), 1);
    QVERIFY(f.ui->messageBoxes().isEmpty());
    QVERIFY(summarytest::callsOf(*f.ui, Kind::Open).isEmpty());
    QVERIFY(summarytest::callsOf(*f.ui, Kind::WaitCursor).isEmpty());
}

// A chosen name made only of the extension is refused with an error box before any rendering, so
// an existing file named ".pdf" stays.
void TstSummaryEligible::nameOnlyExtensionIsRefused()
{
    Fixture f;
    exampleRows(*f.window);
    const QString existing = f.file(QStringLiteral(".pdf"));
    QFile old(existing);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    f.ui->saveAnswers = {existing};
    f.window->btn_StampaVaccinabiliClick();
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Inserire un nome per il file PDF. Impossibile salvare!\r\n"));
    QCOMPARE(boxes.first().flags, mb::OK | mb::ICONERROR);
    // The file of that name is still there; nothing was rendered in its place.
    QVERIFY(QFile::exists(existing));
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::SaveDialog).size(), 1);
    QVERIFY(summarytest::callsOf(*f.ui, Kind::Open).isEmpty());
    QVERIFY(!f.ui->waitCursorOn);
}

// Each row breaks the rendering in one way. "stampa" with no extension checks that the completed
// name is the one that is kept, and the row with no earlier PDF checks that no file is left
// behind.
void TstSummaryEligible::failedRenderingKeepsTheEarlierPdf_data()
{
    using summarytest::RenderFailure;
    QTest::addColumn<RenderFailure>("failure");
    QTest::addColumn<QString>("chosen"); // the name given in the dialog
    QTest::addColumn<bool>("earlier");   // stampa.pdf exists from before
    QTest::newRow("missing stylesheet, name without extension") << RenderFailure::MissingStylesheet << "stampa" << true;
    QTest::newRow("stylesheet giving no XSL-FO") << RenderFailure::StylesheetWithoutOutput << "stampa.pdf" << true;
    QTest::newRow("renderer raising") << RenderFailure::RendererRaises << "stampa.pdf" << true;
    QTest::newRow("renderer raising, no earlier PDF") << RenderFailure::RendererRaises << "stampa.pdf" << false;
    QTest::newRow("renderer writing nothing") << RenderFailure::RendererWritesNothing << "stampa.pdf" << true;
}

void TstSummaryEligible::failedRenderingKeepsTheEarlierPdf()
{
    QFETCH(summarytest::RenderFailure, failure);
    QFETCH(QString, chosen);
    QFETCH(bool, earlier);
    Fixture f;
    exampleRows(*f.window);
    QTemporaryDir program;
    const QString pdf = f.file(QStringLiteral("stampa.pdf"));
    // breakRendering returns the reason the box must quote, or an empty string when the text
    // cannot be predicted.
    const QString reason = summarytest::breakRendering(f, failure, program, QStringLiteral("Vaccinabili_to_pdf.xsl"), pdf);
    const QByteArray old("%PDF- the print of last month");
    if (earlier) {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    f.ui->saveAnswers = {f.file(chosen), f.file(QStringLiteral("stampa.xls"))};
    f.window->btn_StampaVaccinabiliClick();

    // Told in one line; the earlier PDF is as it was; neither workbook nor opening follows.
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    const QString text = boxes.first().text;
    if (reason.isEmpty())
        QVERIFY2(text.startsWith(QStringLiteral("Impossibile creare il PDF: ")) && text.size() > 27, qPrintable(text));
    else
        QCOMPARE(text, QStringLiteral("Impossibile creare il PDF: ") + reason);
    // The reason must be one line, with no stack-trace frame copied into it.
    QVERIFY2(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1String("at org.")), qPrintable(text));
    QCOMPARE(boxes.first().caption, QStringLiteral("Quorvel"));
    QCOMPARE(boxes.first().flags, mb::OK | mb::ICONERROR);
    QCOMPARE(summarytest::fileBytes(pdf), earlier ? old : QByteArray());
    // Nothing half-made beside it either.
    QCOMPARE(QDir(QFileInfo(pdf).absolutePath()).entryList(QDir::Files | QDir::Hidden), earlier ? QStringList{"stampa.pdf"} : QStringList());
    // One save dialog only: after the failure the workbook is not asked for, and nothing is
    // opened.
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::SaveDialog).size(), 1);
    QVERIFY(summarytest::callsOf(*f.ui, Kind::Open).isEmpty());
    QVERIFY(!QFile::exists(f.file(QStringLiteral("stampa.xls"))));
    QVERIFY(!f.ui->waitCursorOn);
}

// When opening the PDF fails, a box tells where it was saved; it comes after the open attempt, as
// the last call.
void TstSummaryEligible::pdfThatCannotBeOpenedIsTold()
{
    Fixture f;
    exampleRows(*f.window);
    f.ui->openResult = false; // no application opens PDF files
    const QString pdf = f.file(QStringLiteral("stampa.pdf"));
    f.ui->saveAnswers = {pdf};
    f.window->btn_StampaVaccinabiliClick();
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::Open).size(), 1);
    QCOMPARE(f.ui->calls.last().kind, Kind::MessageBox);
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Salvato in: ") + pdf);
    QCOMPARE(boxes.first().caption, QStringLiteral("Export vaccinazioni"));
    QCOMPARE(boxes.first().flags, mb::OK);
    QVERIFY(summarytest::pdfText(pdf).contains(QStringLiteral("Pazienti eleggibili")));
}

// In the band table the code "0" is at index 0 and "a'b" at index 1. The box names index 1 and
// that code, is system modal and has no owner.
void TstSummaryEligible::workbookFailureNamesItsStep()
{
    // A band code that breaks the XPath of the category look-up: the workbook keeps what was
    // written before the failure, and the box names the step.
    Fixture f;
    f.window->Fascia()->FaFasceCod = {"0", "a'b"};
    f.window->Fascia()->FaFasceDes = {"bambini", "strana"};
    eligible(*f.window, "2", "0", "A");
    const QString xls = f.file(QStringLiteral("guasto.xls"));
    f.ui->saveAnswers = {f.file(QStringLiteral("guasto.pdf")), xls};
    f.window->btn_StampaVaccinabiliClick();
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.startsWith(QStringLiteral("eccezione in SaveExcelFasceVaccinabili-i=1 per  sCodeFascia=a'b-\r\n(")),
             qPrintable(boxes.first().text));
    QCOMPARE(boxes.first().caption, QStringLiteral("SaveExcelFasceVaccinabili"));
    QCOMPARE(boxes.first().flags, mb::SYSTEMMODAL);
    QVERIFY(boxes.first().owner == nullptr);
    const auto book = xlsreadback::readWithXlrd(xls);
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QList<QJsonArray> cells = summarytest::inCellOrder(xlsreadback::cells(book, 0));
    QVERIFY(cells.contains(cell(4, 0, kRisk)));
    // Band "0" was written as 1 in column 1 before the failure; nothing was written at index 1, so
    // column 2 is empty.
    QVERIFY(cells.contains(cell(4, 1, QStringLiteral("1"))));
    QVERIFY(!cells.contains(cell(4, 2, QStringLiteral("0"))));
    // The PDF still opens after the box.
    QCOMPARE(f.ui->calls.last().kind, Kind::Open);
}

// With the DOM parser's ProgID unregistered, the XML file is still written, but the next step
// fails with "Invalid class string" before the PDF dialog.
void TstSummaryEligible::parserNotRegistered()
{
    Fixture f;
    exampleRows(*f.window);
    automation::unregisterProgId(QStringLiteral("MSXML2.DOMDocument"));
    f.ui->saveAnswers = {f.file(QStringLiteral("x.pdf"))};
    f.window->btn_StampaVaccinabiliClick();
    // Registering again right after the click, before any check, keeps the parser registered even
    // when a check fails and ends the case early.
    registerMsxmlDom();
    QVERIFY(QFile::exists(xmlPath(f)));
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Invalid class string"));
    QCOMPARE(boxes.first().flags, mb::OK);
    QVERIFY(summarytest::callsOf(*f.ui, Kind::SaveDialog).isEmpty());
}

QTEST_MAIN(TstSummaryEligible)
#include "tst_summary_eligible.moc"
