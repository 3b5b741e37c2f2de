// The summary of the vaccinations ("Riepilogo..."): the counted and the list XML at their fixed
// path, the PDF rendered through the stylesheets and opened, the question about the workbook,
// cancelling, replacing and failing.
#include "summary_test_support.h"

#include "app/Main_FRM_summaries.h"
#include "app/user.h"
#include "xlsreadback.h"

#include <optional>
#include <sys/stat.h>

using namespace platform;
using summarytest::Fixture;
using Kind = ScriptedUi::Call::Kind;

namespace {

// Fiscal code used as the prescriber in rows and as the prefix of every expected XML, PDF and
// workbook name; the summary builds those names from the fixture user's fiscal code, so the two
// must match, as fiscalCodeCannotLeaveTheFolder shows by changing it.
const QString kCF = QStringLiteral("RSSGPP60A01H501X");

// The parts are joined with no separator, so appData() must end in one and "Desktop" is a prefix
// of the file name, not a folder: fiscalCodeCannotLeaveTheFolder expects appData() +
// "Desktop.._altrove_CF_Vaccinazioni.xml".
QString xmlPath(const Fixture &f) { return f.appData() + QStringLiteral("Desktop") + kCF + QStringLiteral("_Vaccinazioni.xml"); }

// Two groups of one vaccine code with different Minsan codes; a run of five rows in one category.
void countedRows(TfrmMain &w)
{
    using summarytest::vaccination;
    // Five rows under FLU1/M1/A01 alternating bands: three in "65" and two in "64", which
    // countedDocument reads back as Fascia 64 = 2 and Fascia 65 = 3.
    for (const char *band : {"65", "64", "65", "64", "65"})
        vaccination(w, "FLU1", "M1", "A01", QString::fromLatin1(band));
    // A second category under the same vaccine and Minsan, so Tipo[1] has two Categoria elements
    // and band 64 is counted once under A02 apart from A01.
    vaccination(w, "FLU1", "M1", "A02", "64");
    // Same vaccine code, other Minsan code: forms a second Tipo group. Seven rows in all.
    vaccination(w, "FLU1", "M2", "A01", "65");
}

// A Covid vaccination with every field of the list form filled.
void covidRow(TfrmMain &w, const QString &cognome, const QString &nota)
{
    // Fills every field the list form exports; the lot field holds the lot number, blanks and a
    // six-digit expiry, which listDocument expects split into numero_lotto "AB123" and
    // data_scadenza_lotto "31-01-2025", and the "Età" field becomes the element "Eta".
    summarytest::append(*w.ClientDSQuorvel(), {{"id", "4142"},
                                             {"idrow", "4344"},
                                             {"Data", QDate(2024, 10, 20)},
                                             {"CodiceFiscale", "BNCLCU80A01F205Z"},
                                             {"Cognome", cognome},
                                             {"Nome", QStringLiteral("Lucia")},
                                             {"Sesso", "F"},
                                             {"DataNascita", QDate(1980, 1, 1)},
                                             {QStringLiteral("Età"), "44"},
                                             {"Tipo", "COV1"},
                                             {"Categoria", "C1"},
                                             {"Categoria Descrizione", QStringLiteral("Operatori sanitari")},
                                             {"Minsan", "049269018"},
                                             {"Farmaco", "Comirnaty"},
                                             {"Lotto", "AB123         250131"},
                                             {"Dose", "3"},
                                             {"Nota", nota},
                                             {"CodiceFiscalePrescrittore", kCF}});
}

} // namespace

// QtTest case class: each private slot is a case, and a slot ending in "_data" supplies the rows
// of the case of the same name. initTestCase runs before all of them whatever its place in the
// list.
class TstSummaryVaccinations : public QObject {
    Q_OBJECT
private slots:
    void killedRenderLeavesNothingBesideThePdf_data();
    void killedRenderLeavesNothingBesideThePdf();
    // Registers the automation objects once for the whole run; the child process started by
    // killedRenderLeavesNothingBesideThePdf never reaches qExec and so calls registerObjects
    // itself.
    void initTestCase() { summarytest::registerObjects(); }

    void countedDocument();
    void vitaminDViewCountsOnlyShownRows();
    void noRows_data();
    void noRows();
    void listDocument();
    void pdfOfTheCountedForm_data();
    void pdfOfTheCountedForm();
    void cancelledDialogLeavesOnlyTheXml();
    void existingPdfIsReplaced();
    void failedRenderingKeepsTheEarlierPdf_data();
    void failedRenderingKeepsTheEarlierPdf();
    void pdfThatCannotBeWritten_data();
    void pdfThatCannotBeWritten();
    void pdfRights_data();
    void pdfRights();
    void pdfOfALongNameSavedTwice_data();
    void pdfOfALongNameSavedTwice();
    void summaryThatCannotBeWrittenStops_data();
    void summaryThatCannotBeWrittenStops();
    void pdfThatCannotBeOpenedIsTold_data();
    void pdfThatCannotBeOpenedIsTold();
    void covidListPdfAsksNothing();
    void longValuesWrapInsideTheirCells();
    void continuedTableRepeatsItsHeading();
    void yesAlsoWritesTheWorkbook();
    void parserNotRegistered();
    void fiscalCodeCannotLeaveTheFolder();
    void extractedOnAGeneratedHost();
};

// Builds the counted XML alone, with no dialog, and checks its fixed path, header, band table,
// grouping, escaping and that the grid's order and current row survive the walk.
void TstSummaryVaccinations::countedDocument()
{
    Fixture f;
    countedRows(*f.window);
    // Codes with '<', '&' and '"' sort after "FLU1", so this row forms Tipo[3]; its texts must
    // come back unchanged through XPath, proving they were escaped rather than written as markup.
    summarytest::vaccination(*f.window, "FLU<2>", "M&3", "A\"1", "44");
    // A user-chosen order and current row that the walk must restore afterwards.
    f.window->ClientDSQuorvel()->setIndexFieldNames(QStringLiteral("Cognome"));
    f.window->ClientDSQuorvel()->setRecNo(2);
    // Keeps the surname on record 2, so the check at the end proves the cursor is back on the same
    // row and not only on the same record number.
    const QString current = f.window->ClientDSQuorvel()->fieldByName(QStringLiteral("Cognome")).asString();
    f.window->CreaXmlRiepilogo();

    const QString xml = xmlPath(f);
    // FileXml is set to the fixed path under the application-data folder.
    QCOMPARE(f.window->FileXml(), xml);
    // Before any dialog, FilePdf is a bare default name: fiscal code, campaign, "Vaccinazioni" and
    // the fixture's date 2024-11-15 in year-month-day order, while the XML's Stampato gives the
    // same date as 15-11-2024.
    QCOMPARE(f.window->FilePdf(), kCF + QStringLiteral("_influenza_Vaccinazioni_2024-11-15.pdf"));
    QVERIFY(summarytest::wellFormed(xml));
    QFile file(xml);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The declaration must be the exact first line, including standalone="yes".
    QCOMPARE(file.readLine().trimmed(), QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"));
    // Patient data: readable by the user alone.
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // Each call runs one XPath expression on the written file and returns its value as a string.
    const auto x = [&](const char *e) { return summarytest::xpath(xml, QString::fromUtf8(e)); };
    // The band table comes first, before the header fields; noRows checks the full order of these
    // children.
    QCOMPARE(x("name(/vaccinazioni/*[1])"), QStringLiteral("Fasce"));
    // Ten bands are declared even though the rows use only a few; the tenth is described as ">65
    // anni".
    QCOMPARE(x("count(/vaccinazioni/Fasce/Fascia)"), QStringLiteral("10"));
    QCOMPARE(x("string(/vaccinazioni/Fasce/Fascia[10]/@Desc)"), QStringLiteral(">65 anni"));
    QCOMPARE(x("string(/vaccinazioni/Fasce/Fascia[2]/@Code)"), QStringLiteral("4"));
    QCOMPARE(x("string(/vaccinazioni/Stampato)"), QStringLiteral("15-11-2024"));
    // Campaign text for the influenza fixture; the doctor's name with "ò" checks that non-ASCII
    // text survives the UTF-8 encoding.
    QCOMPARE(x("string(/vaccinazioni/Campagna)"), QStringLiteral("influenzali 2024/2025"));
    QCOMPARE(x("string(/vaccinazioni/MedicoNome)"), QStringLiteral("Niccolò"));
    QCOMPARE(x("string(/vaccinazioni/Dal)"), QStringLiteral("01-09-2024"));
    QCOMPARE(x("string(/vaccinazioni/Al)"), QStringLiteral("31-01-2025"));
    // Groups by vaccine code and Minsan code, numbered in the order of the grouping index.
    QCOMPARE(x("count(/vaccinazioni/Tipo)"), QStringLiteral("3"));
    // Groups are numbered in the order of the grouping index, vaccine code then Minsan: FLU1/M1,
    // FLU1/M2, FLU<2>/M&3.
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/@Nome)"), QStringLiteral("FLU1"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/@Minsan)"), QStringLiteral("M1"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[2]/@Code)"), QStringLiteral("2"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[2]/@Minsan)"), QStringLiteral("M2"));
    // Farmaco comes from the rows of the group; the vaccination helper gives Minsan M1 the drug
    // name "Farmaco M1".
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/@Farmaco)"), QStringLiteral("Farmaco M1"));
    // Two categories under FLU1/M1, A01 and A02, from countedRows.
    QCOMPARE(x("count(/vaccinazioni/Tipo[1]/Categoria)"), QStringLiteral("2"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/Categoria[1]/@Nome)"), QStringLiteral("Descrizione A01"));
    // A01 has rows in two bands only, so only two Fascia children, 64 before 65.
    QCOMPARE(x("count(/vaccinazioni/Tipo[1]/Categoria[1]/Fascia)"), QStringLiteral("2"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/Categoria[1]/Fascia[1]/@Nome)"), QStringLiteral("64"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/Categoria[1]/Fascia[1]/@Value)"), QStringLiteral("2"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/Categoria[1]/Fascia[2]/@Value)"), QStringLiteral("3"));
    // A band of two categories has its own count under each.
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/Categoria[2]/Fascia[@Nome='64']/@Value)"), QStringLiteral("1"));
    // Host texts with markup characters stay texts.
    QCOMPARE(x("string(/vaccinazioni/Tipo[3]/@Nome)"), QStringLiteral("FLU<2>"));
    // '&' and '"' in attributes read back as plain characters.
    QCOMPARE(x("string(/vaccinazioni/Tipo[3]/@Minsan)"), QStringLiteral("M&3"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[3]/Categoria/@Code)"), QStringLiteral("A\"1"));
    // The grid keeps the order the user chose; the walk's own order does not stay behind.
    QCOMPARE(f.window->ClientDSQuorvel()->indexFieldNames(), QStringLiteral("Cognome"));
    // ... and stays on the row the user was on.
    QCOMPARE(f.window->ClientDSQuorvel()->recNo(), 2);
    // The same surname as before the walk: the cursor returned to the user's row.
    QCOMPARE(f.window->ClientDSQuorvel()->fieldByName(QStringLiteral("Cognome")).asString(), current);
    // Building the XML alone touches no part of the user interface.
    QVERIFY(f.ui->calls.isEmpty());
}

// The vitamin D view filters the grid; with these four rows the summary is expected to count only
// the rows the view leaves shown, giving one named band, 65, with a count of 2.
void TstSummaryVaccinations::vitaminDViewCountsOnlyShownRows()
{
    Fixture f;
    summarytest::vaccination(*f.window, "FLU1", "M1", "A01", "65", QStringLiteral("vitamina D"));
    summarytest::vaccination(*f.window, "FLU1", "M1", "A01", "65", QStringLiteral("Vit. d3"));
    summarytest::vaccination(*f.window, "FLU1", "M1", "A01", "65", QStringLiteral("vitamina"));
    summarytest::vaccination(*f.window, "FLU1", "M1", "A01", "64", QStringLiteral("vitamina D"));
    f.chooseCampaign("chk_influenza_vit_D");
    // Guards that choosing the campaign did filter the dataset, so the counts below exercise the
    // filtered walk and not the full one.
    QVERIFY(f.window->ClientDSQuorvel()->filtered());
    f.window->CreaXmlRiepilogo();
    const QString xml = xmlPath(f);
    QCOMPARE(summarytest::xpath(xml, "count(//Fascia[@Nome])"), QStringLiteral("1"));
    QCOMPARE(summarytest::xpath(xml, "string(//Fascia[@Nome='65']/@Value)"), QStringLiteral("2"));
}

// Rows give the campaign checkbox and the exact children of the root when there are no
// vaccinations.
void TstSummaryVaccinations::noRows_data()
{
    QTest::addColumn<QString>("campaign");
    QTest::addColumn<QStringList>("children");
    const QStringList header{"Stampato", "Campagna", "MedicoCF", "MedicoNome", "MedicoCognome", "Dal", "Al"};
    // Counted forms keep the band table even with no rows; with no rows there is no Tipo element.
    QTest::newRow("influenza") << "chk_influenza" << (QStringList{"Fasce"} + header);
    QTest::newRow("zoster") << "chk_zoster" << (QStringList{"Fasce"} + header);
    // The list form has no band table, only the header; with no rows there is no Vaccino element.
    QTest::newRow("Covid") << "chk_covid" << header;
}

void TstSummaryVaccinations::noRows()
{
    QFETCH(QString, campaign);
    QFETCH(QStringList, children);
    // Fixture takes the campaign checkbox's object name as a Latin-1 C string.
    Fixture f(campaign.toLatin1().constData());
    f.window->CreaXmlRiepilogo();
    QStringList names;
    // Counts the root's children, then reads each name by position, so both the order and the
    // number of children are compared.
    const int n = summarytest::xpath(xmlPath(f), "count(/vaccinazioni/*)").toInt();
    for (int i = 1; i <= n; ++i)
        names << summarytest::xpath(xmlPath(f), QStringLiteral("name(/vaccinazioni/*[%1])").arg(i));
    QCOMPARE(names, children);
}

// Builds the Covid list form and checks the element order of each Vaccino, derived fields, date
// formats and that note markup stays text.
void TstSummaryVaccinations::listDocument()
{
    Fixture f("chk_covid");
    covidRow(*f.window, QStringLiteral("Bianchi"), QStringLiteral("<b>reazione & febbre</b> è \"lieve\""));
    // A surname starting with "À" and an empty note; the expected order keeps Bianchi first, so
    // rows follow the grid's date and append order, not the surname.
    covidRow(*f.window, QStringLiteral("Àlberti"), QString());
    f.window->CreaXmlRiepilogo();
    const QString xml = xmlPath(f);
    QVERIFY(summarytest::wellFormed(xml));
    const auto x = [&](const QString &e) { return summarytest::xpath(xml, e); };
    // Compared exactly, including the leading blank in this campaign's text.
    QCOMPARE(x("string(/vaccinazioni/Campagna)"), QStringLiteral(" COVID 2024"));
    QCOMPARE(x("count(/vaccinazioni/Vaccino)"), QStringLiteral("2"));
    // The list form's default PDF name uses "Covid" in place of the counted form's campaign word.
    QCOMPARE(f.window->FilePdf(), kCF + QStringLiteral("_Covid_Vaccinazioni_2024-11-15.pdf"));

    // Exact child order of a Vaccino; Fascia, numero_lotto, data_scadenza_lotto and SecondaDose
    // are not fields of covidRow but are still expected.
    const QStringList expected{"id", "idrow", "Data", "CodiceFiscale", "Cognome", "Nome", "Sesso", "DataNascita", "Eta", "Fascia", "Tipo",
                               "Categoria", "Categoria_descrizione", "Minsan", "Farmaco", "Lotto", "numero_lotto", "data_scadenza_lotto",
                               "SecondaDose", "Dose", "Nota", "CodiceFiscalePrescrittore"};
    QStringList names;
    for (int i = 1; i <= expected.size(); ++i)
        names << x(QStringLiteral("name(/vaccinazioni/Vaccino[1]/*[%1])").arg(i));
    QCOMPARE(names, expected);
    // The count guards against extra elements after the 22 read by position.
    QCOMPARE(x("count(/vaccinazioni/Vaccino[1]/*)"), QString::number(expected.size()));
    // The rows in the order the grid shows (by date, then as appended).
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/Cognome)"), QStringLiteral("Bianchi"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[2]/Cognome)"), QStringLiteral("Àlberti"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/Eta)"), QStringLiteral("44"));
    // Row dates use day/month/year with slashes, unlike the hyphenated dates of the header.
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/Data)"), QStringLiteral("20/10/2024"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/Categoria_descrizione)"), QStringLiteral("Operatori sanitari"));
    // Lot number and expiry are split from the single "Lotto" field "AB123         250131".
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/numero_lotto)"), QStringLiteral("AB123"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/data_scadenza_lotto)"), QStringLiteral("31-01-2025"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/Nota)"), QStringLiteral("<b>reazione & febbre</b> è \"lieve\""));
    // Zero element children under Nota: the tags in the note were written as text.
    QCOMPARE(x("count(/vaccinazioni/Vaccino[1]/Nota/*)"), QStringLiteral("0"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[2]/Nota)"), QString());
    // SecondaDose is present but empty for this row.
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/SecondaDose)"), QString());
}

// The chosen name gets ".pdf" appended unless it already ends in it, in any letter case: "report"
// becomes "report.pdf", "report.PDF" is kept, "report.pdf.txt" becomes "report.pdf.txt.pdf".
void TstSummaryVaccinations::pdfOfTheCountedForm_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("pdf");
    QTest::newRow("without extension") << "report" << "report.pdf";
    QTest::newRow("upper-case extension") << "report.PDF" << "report.PDF";
    QTest::newRow("another extension") << "report.pdf.txt" << "report.pdf.txt.pdf";
}

// Runs the whole "Riepilogo..." press for the counted form: XML, save dialog, workbook question,
// rendering, opening, then checks the PDF's text.
void TstSummaryVaccinations::pdfOfTheCountedForm()
{
    QFETCH(QString, chosen);
    QFETCH(QString, pdf);
    Fixture f;
    countedRows(*f.window);
    // An eighth row in a new category A03, whose description is then set on the row at last().
    summarytest::vaccination(*f.window, "FLU1", "M1", "A03", "65");
    f.window->ClientDSQuorvel()->last();
    f.window->ClientDSQuorvel()->edit();
    f.window->ClientDSQuorvel()->fieldByName(QStringLiteral("Categoria Descrizione")).setAsString(QStringLiteral("Soggetti di età pari o superiore a 60 anni"));
    f.window->ClientDSQuorvel()->post();
    // A vaccination recorded without a risk category.
    summarytest::append(*f.window->ClientDSQuorvel(), {{"Tipo", "FLU2"}, {"Minsan", "M3"}, {"Farmaco", "Farmaco M3"}, {"Fascia", "44"}});
    // Scripted answers: the save dialog returns this path and the workbook question is answered
    // No.
    f.ui->saveAnswers = {f.file(chosen)};
    f.ui->messageBoxAnswers = {IDNO};
    f.window->btn_SalvaClick();

    const QString path = f.file(pdf);
    QCOMPARE(f.window->FilePdf(), path);
    const auto saves = summarytest::callsOf(*f.ui, Kind::SaveDialog);
    // Exactly one save dialog; its default extension is empty, which is why the program adds
    // ".pdf" itself as the data rows show.
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.first().save.title, QStringLiteral("Riepilogo"));
    QCOMPARE(saves.first().save.filter, QStringLiteral("File pdf|*.pdf"));
    QCOMPARE(saves.first().save.initialDir, QStringLiteral(".\\"));
    QCOMPARE(saves.first().save.defaultExt, QString());
    // The dialog proposes the same default name FilePdf held before it.
    QCOMPARE(saves.first().save.fileName, kCF + QStringLiteral("_influenza_Vaccinazioni_2024-11-15.pdf"));
    const auto boxes = f.ui->messageBoxes();
    // The only box is the workbook question, with Yes and No buttons.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Salvo anche formato excel?"));
    QCOMPARE(boxes.first().caption, QStringLiteral("Export vaccinazioni"));
    QCOMPARE(boxes.first().flags, mb::YESNO);
    const auto opened = summarytest::callsOf(*f.ui, Kind::Open);
    // Opened once, with the final path including any added extension.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().text, path);
    // The wait cursor is switched off again when the press ends.
    QVERIFY(!f.ui->waitCursorOn);
    // The conversion leaves the program's folder current.
    QCOMPARE(QDir(platform::currentDirectory()), QDir(testsupport::runtimeDir()));

    // Text extracted from the rendered PDF; checks below search it for headings, names and row
    // values.
    const QString text = summarytest::pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Riepilogo vaccinazioni influenzali 2024/2025")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Niccolò Rossi")));
    QVERIFY(text.contains(QStringLiteral("Soggetti di età pari o superiore a 60 anni")));
    QVERIFY(text.contains(QStringLiteral("dal 01-09-2024 al 31-01-2025")));
    QVERIFY(text.contains(QStringLiteral("Farmaco M2")));
    // Nine rows: seven from countedRows, the A03 row and the FLU2 row without category.
    QVERIFY(text.contains(QStringLiteral("Totale vaccinazioni: 9")));
    // "Senza categoria": six zeros, 1 in the seventh band, three zeros, then a total of 1 at the
    // line's end.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Senza categoria(\\s+0){6}\\s+1(\\s+0){3}\\s+1\\n"))), qPrintable(text));
    // The first category's row: 0 in the first eight bands, 2 in "60-64", 3 in ">65", 5 in all.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Descrizione A01(\\s+0){8}\\s+2\\s+3\\s+5\\n"))), qPrintable(text));
}

// No save answer is scripted; the case expects that to act as a cancelled dialog.
void TstSummaryVaccinations::cancelledDialogLeavesOnlyTheXml()
{
    Fixture f;
    countedRows(*f.window);
    f.window->btn_SalvaClick();
    // The XML is written before the dialog opens, so it stays after cancelling.
    QVERIFY(QFile::exists(xmlPath(f)));
    // FilePdf keeps its default name: the cancelled dialog changes nothing.
    QCOMPARE(f.window->FilePdf(), kCF + QStringLiteral("_influenza_Vaccinazioni_2024-11-15.pdf"));
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::SaveDialog).size(), 1);
    QVERIFY(f.ui->messageBoxes().isEmpty());
    QVERIFY(summarytest::callsOf(*f.ui, Kind::Open).isEmpty());
    // Cancelling skips the question, the rendering and the wait cursor entirely.
    QVERIFY(summarytest::callsOf(*f.ui, Kind::WaitCursor).isEmpty());
}

// A file that is not a PDF already has the chosen name; the rendered PDF must replace it.
void TstSummaryVaccinations::existingPdfIsReplaced()
{
    Fixture f;
    countedRows(*f.window);
    const QString path = f.file(QStringLiteral("riepilogo.pdf"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("not a pdf");
    old.close();
    f.ui->saveAnswers = {path};
    f.ui->messageBoxAnswers = {IDNO};
    f.window->btn_SalvaClick();
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The file now starts with the PDF signature instead of "not a pdf".
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::Open).size(), 1);
}

// Each row breaks rendering in one way; "earlier" says whether a PDF of the chosen name exists
// beforehand.
void TstSummaryVaccinations::failedRenderingKeepsTheEarlierPdf_data()
{
    using summarytest::RenderFailure;
    QTest::addColumn<RenderFailure>("failure");
    QTest::addColumn<bool>("earlier"); // a PDF of the chosen name exists from before
    QTest::newRow("missing stylesheet") << RenderFailure::MissingStylesheet << true;
    QTest::newRow("stylesheet giving no XSL-FO") << RenderFailure::StylesheetWithoutOutput << true;
    QTest::newRow("renderer raising") << RenderFailure::RendererRaises << true;
    QTest::newRow("renderer raising, no earlier PDF") << RenderFailure::RendererRaises << false;
    QTest::newRow("renderer writing nothing") << RenderFailure::RendererWritesNothing << true;
}

// A failed rendering must report one line, leave any earlier PDF byte for byte, leave no partial
// file, open nothing and skip the requested workbook.
void TstSummaryVaccinations::failedRenderingKeepsTheEarlierPdf()
{
    QFETCH(summarytest::RenderFailure, failure);
    QFETCH(bool, earlier);
    Fixture f;
    countedRows(*f.window);
    // Scratch folder handed to breakRendering, which sets up the failure for the named stylesheet
    // and returns the expected reason text, or an empty string where the wording is not fixed.
    QTemporaryDir program;
    const QString path = f.file(QStringLiteral("riepilogo.pdf"));
    const QString reason = summarytest::breakRendering(f, failure, program, QStringLiteral("Quorvel_to_pdf.xsl"), path);
    const QByteArray old("%PDF- the summary of last month");
    if (earlier) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    f.ui->saveAnswers = {path, f.file(QStringLiteral("riepilogo.xls"))};
    // Yes to the workbook, so the error must say the workbook was not saved.
    f.ui->messageBoxAnswers = {IDYES};
    f.window->btn_SalvaClick();

    // Told in one line; the earlier PDF is still there as it was, and nothing is opened. The
    // workbook asked for is not written after a failed PDF.
    const auto boxes = f.ui->messageBoxes();
    // Box 0 is the workbook question, asked before rendering; box 1 is the error.
    QCOMPARE(boxes.size(), 2);
    const QString text = boxes.at(1).text;
    if (reason.isEmpty())
        QVERIFY2(text.startsWith(QStringLiteral("Impossibile creare il PDF: ")) && text.size() > 27, qPrintable(text));
    else
        QCOMPARE(text, QStringLiteral("Impossibile creare il PDF: ") + reason
                           + QStringLiteral(". Il riepilogo in formato excel non è stato salvato."));
    // Holds for both branches: the workbook notice ends the message.
    QVERIFY2(text.endsWith(QStringLiteral(". Il riepilogo in formato excel non è stato salvato.")), qPrintable(text));
    // One line only, with no frame of a stack trace such as "at org.".
    QVERIFY2(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1String("at org.")), qPrintable(text));
    // An error box owned by the main window.
    QCOMPARE(boxes.at(1).flags, mb::OK | mb::ICONERROR);
    QCOMPARE(boxes.at(1).owner, f.window.get());
    // With no earlier PDF the expected bytes are empty; the entry list below confirms no file was
    // made at all.
    QCOMPARE(summarytest::fileBytes(path), earlier ? old : QByteArray());
    // Nothing half-made beside it either.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             earlier ? QStringList{"riepilogo.pdf"} : QStringList());
    // Nothing opened and no second save dialog shown after the failure.
    QVERIFY(summarytest::callsOf(*f.ui, Kind::Open).isEmpty());
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::SaveDialog).size(), 1);
    QVERIFY(!QFile::exists(f.file(QStringLiteral("riepilogo.xls"))));
    QVERIFY(!f.ui->waitCursorOn);
}

namespace {

// A renderer on a full disk: it raises as the program's renderer does when it cannot write the
// path, naming it.
class FullDiskRenderer : public platform::MethodTableDispatch {
public:
    FullDiskRenderer()
    {
        // The message ends with the Italian reason the data rows give for a full disk.
        addMethod(QStringLiteral("RenderToPath"), [](platform::OleArgs &args) -> platform::OleVariant {
            throw platform::AutomationError(QStringLiteral("impossibile scrivere il file \"") + args.at(1).toString()
                                            + QStringLiteral("\": spazio esaurito sul disco"));
        });
    }
};

// The program's renderer with a stand-in FOP that writes a small PDF (kept out of the folders the
// cases look into).
testsupport::StandInRenderer quickRenderer()
{
    return testsupport::StandInRenderer(QDir::temp().filePath(QStringLiteral("stand-in-fop")),
                                        QStringLiteral("printf '%%PDF-1.4 prova' > \"$out\""));
}

} // namespace

// Four ways the PDF cannot be written, each with the workbook question answered Yes and No: eight
// rows.
void TstSummaryVaccinations::pdfThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("name");   // of the PDF, in the case's folder
    QTest::addColumn<bool>("readOnly");  // the folder may not be written
    QTest::addColumn<bool>("fullDisk");  // the renderer meets a full disk
    QTest::addColumn<int>("excel");      // the answer to "Salvo anche formato excel?"
    QTest::addColumn<QString>("reason"); // after the PDF's name
    // 300 letters plus ".pdf" is longer than the 255-byte file-name limit of common file systems.
    const QString longName = QString(300, QLatin1Char('p')) + QStringLiteral(".pdf");
    for (const int excel : {IDYES, IDNO}) {
        // Suffix that keeps the row names of the two answers distinct.
        const char *answer = excel == IDYES ? ", workbook asked for" : "";
        QTest::addRow("read-only folder%s", answer) << "riepilogo.pdf" << true << false << excel
                                                    << "non si hanno i permessi per scrivere in quella cartella";
        // The subfolder "manca" is never created.
        QTest::addRow("missing folder%s", answer) << "manca/riepilogo.pdf" << false << false << excel << "la cartella non esiste";
        QTest::addRow("name too long%s", answer) << longName << false << false << excel << "il nome del file è troppo lungo";
        QTest::addRow("full disk%s", answer) << "riepilogo.pdf" << false << true << excel << "spazio esaurito sul disco";
    }
}

// The message names the PDF the doctor chose and why, in Italian; a workbook asked for, which a
// failed PDF leaves unwritten, is told as well. The renderer is the program's own (with a stand-in
// FOP), which refuses such a name before it renders; on a full disk it says so after.
void TstSummaryVaccinations::pdfThatCannotBeWritten()
{
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    QFETCH(bool, fullDisk);
    QFETCH(int, excel);
    QFETCH(QString, reason);
    Fixture f;
    countedRows(*f.window);
    const testsupport::StandInRenderer fop = quickRenderer();
    QVERIFY(fop.isValid());
    if (fullDisk)
        f.window->SetFOEngine(platform::OleVariant(platform::DispatchPtr(std::make_shared<FullDiskRenderer>())));
    const QString pdf = f.file(name);
    const QString xls = f.file(QStringLiteral("riepilogo.xls"));
    f.ui->saveAnswers = {pdf, xls};
    f.ui->messageBoxAnswers = {excel};
    {
        // The folder is read-only only while the press runs; the optional's destructor at the
        // block's end makes it writable again.
        std::optional<testsupport::ReadOnlyFolder> locked;
        if (readOnly)
            locked.emplace(QFileInfo(pdf).absolutePath());
        f.window->btn_SalvaClick();
    }

    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 2);
    // Exact message: the chosen path in quotes, the reason, and the workbook notice only when Yes
    // was answered.
    QCOMPARE(boxes.at(1).text, QStringLiteral("Impossibile creare il PDF: impossibile scrivere il file \"") + pdf + QStringLiteral("\": ")
                                   + reason
                                   + (excel == IDYES ? QStringLiteral(". Il riepilogo in formato excel non è stato salvato.") : QString()));
    // These failures use the caption "Quorvel".
    QCOMPARE(boxes.at(1).caption, QStringLiteral("Quorvel"));
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!QFile::exists(xls));
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::SaveDialog).size(), 1);
    QVERIFY(summarytest::callsOf(*f.ui, Kind::Open).isEmpty());
    // Nothing half-made is left in the folder.
    QDir folder(QFileInfo(pdf).absolutePath());
    // The missing-folder row has no folder to list; elsewhere no file containing ".pdf" may
    // remain.
    if (folder.exists())
        QVERIFY2(folder.entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".pdf")).isEmpty(),
                 qPrintable(folder.entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' '))));
}

// Whether a PDF, readable and writable by its owner only, exists before the press.
void TstSummaryVaccinations::pdfRights_data()
{
    QTest::addColumn<bool>("earlier"); // a PDF of the chosen name exists from before, readable by its owner only
    QTest::newRow("new PDF") << false;
    QTest::newRow("PDF replaced") << true;
}

// The finished PDF has the rights of the file it replaces, or those of any new file.
void TstSummaryVaccinations::pdfRights()
{
    QFETCH(bool, earlier);
    Fixture f;
    countedRows(*f.window);
    const QString path = f.file(QStringLiteral("riepilogo.pdf"));
    // The owner and current-user flags are set together, for an owner-only file.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (earlier) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF- last month");
        file.close();
        QVERIFY(file.setPermissions(owner));
    }
    // A known umask makes the rights of a new file predictable: 0666 masked by 022 gives owner
    // read-write and read for group and others.
    const mode_t mask = ::umask(022);
    f.ui->saveAnswers = {path};
    f.ui->messageBoxAnswers = {IDNO};
    f.window->btn_SalvaClick();
    ::umask(mask);
    // Real renderer output, not the earlier "%PDF- last month".
    QVERIFY(summarytest::fileBytes(path).startsWith("%PDF-1"));
    // A replaced file keeps its owner-only rights; a new file gets the umask's rights.
    QCOMPARE(QFile::permissions(path), earlier ? owner : owner | QFile::ReadGroup | QFile::ReadOther);
}

// Names of exactly 250 bytes: 246 'v' plus ".pdf", and 123 "à" of two UTF-8 bytes each plus
// ".pdf".
void TstSummaryVaccinations::pdfOfALongNameSavedTwice_data()
{
    QTest::addColumn<QString>("name");
    // 250 bytes with the extension, in one-byte and in two-byte characters.
    QTest::newRow("250 bytes of v") << QString(246, QLatin1Char('v')) + ".pdf";
    QTest::newRow("250 bytes of \u00e0") << QString(123, QChar(0x00E0)) + ".pdf";
}

// The PDF rendered for a file of a long name replaces it, and nothing is left beside it.
void TstSummaryVaccinations::pdfOfALongNameSavedTwice()
{
    // Saves to a long name twice; each round must replace the file and leave nothing else in its
    // folder.
    QFETCH(QString, name);
    Fixture f;
    countedRows(*f.window);
    const testsupport::StandInRenderer fop = quickRenderer();
    QVERIFY(fop.isValid());
    const QString pdf = f.file(name);
    for (int round = 0; round < 2; ++round) {
        f.ui->saveAnswers = {pdf};
        f.ui->messageBoxAnswers = {IDNO};
        f.window->btn_SalvaClick();
        QCOMPARE(summarytest::fileBytes(pdf), QByteArray("%PDF-1.4 prova"));
        // AllEntries with hidden entries: no leftover file or folder of any kind beside the PDF.
        QCOMPARE(QDir(QFileInfo(pdf).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{name});
        // The next round replaces a PDF that differs from the one it renders.
        QFile earlier(pdf);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // "%PDF- vecchio" is 13 bytes; the write must succeed so the next round truly has a
        // different file to replace.
        QCOMPARE(earlier.write("%PDF- vecchio"), 13);
    }
    // The only box is the question about the workbook, once a round: no failure was told.
    QCOMPARE(f.ui->messageBoxes().size(), 2);
    // The PDF is opened once per round.
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::Open).size(), 2);
}

// How the summary's file is kept from being written.
enum class XmlFailure { Building, FolderIsAFile, ReadOnlyFolder, NameTooLong };

// Ways to stop the summary's XML from being written; the reason is empty where the building step
// fails instead of the file.
void TstSummaryVaccinations::summaryThatCannotBeWrittenStops_data()
{
    QTest::addColumn<XmlFailure>("failure");
    QTest::addColumn<QString>("reason"); // after the file's name; "" where the rows cannot be read
    QTest::newRow("building fails") << XmlFailure::Building << QString();
    QTest::newRow("application-data folder is a file") << XmlFailure::FolderIsAFile << "la cartella non esiste";
    QTest::newRow("read-only application-data folder") << XmlFailure::ReadOnlyFolder
                                                       << "non si hanno i permessi per scrivere in quella cartella";
    QTest::newRow("application-data folder's name too long") << XmlFailure::NameTooLong << "il nome del file è troppo lungo";
}

// A failure to write the XML must stop the press before the dialog, with one error box, leaving
// the earlier summary's XML and FileXml untouched.
void TstSummaryVaccinations::summaryThatCannotBeWrittenStops()
{
    QFETCH(XmlFailure, failure);
    QFETCH(QString, reason);
    Fixture f;
    countedRows(*f.window);
    // An earlier summary, whose XML file stays behind.
    f.ui->saveAnswers = {f.file(QStringLiteral("ottobre.pdf"))};
    f.ui->messageBoxAnswers = {IDNO};
    f.window->btn_SalvaClick();
    QVERIFY(QFile::exists(f.file(QStringLiteral("ottobre.pdf"))));
    const QString earlierXml = f.window->FileXml();
    QVERIFY(QFile::exists(earlierXml));
    // Forgets the first press's calls, so the checks below see only the failing one.
    f.ui->clear();

    std::optional<testsupport::ReadOnlyFolder> locked;
    switch (failure) {
    case XmlFailure::Building:
        // With the dataset closed the rows cannot be read, so building fails before any file name
        // is at stake.
        f.window->ClientDSQuorvel()->close();
        break;
    case XmlFailure::FolderIsAFile:
        // A file where the application-data folder should be; the expected reason is "la cartella
        // non esiste".
        summarytest::appDataIsAFile(f);
        break;
    case XmlFailure::ReadOnlyFolder:
        locked.emplace(f.appData());
        break;
    case XmlFailure::NameTooLong:
        // Points the data location at a folder named with 300 characters, so the summary's path
        // cannot be created.
        qputenv("XDG_DATA_HOME", f.file(QString(300, QLatin1Char('d'))).toUtf8());
        break;
    }
    // Computed after the setup so it reflects the changed data location the message must name.
    const QString xml = PercorsoXmlRiepilogo(f.window->User()->CodiceFiscale(), QStringLiteral("_Vaccinazioni.xml"));
    const QString pdf = f.file(QStringLiteral("novembre.pdf"));
    f.ui->saveAnswers = {pdf};
    f.ui->messageBoxAnswers = {IDNO};
    f.window->btn_SalvaClick();
    // Unlocks the folder right after the press, before the checks.
    locked.reset();

    // Stopped with a message naming the file and why, in Italian: the earlier summary is neither
    // rendered nor opened.
    const auto boxes = f.ui->messageBoxes();
    // Only the error box: no workbook question, since the press stops first.
    QCOMPARE(boxes.size(), 1);
    // 52 is the length of "Impossibile creare il riepilogo delle vaccinazioni: ", so some reason
    // must follow it, on one line.
    if (reason.isEmpty())
        QVERIFY2(boxes.first().text.startsWith(QStringLiteral("Impossibile creare il riepilogo delle vaccinazioni: "))
                     && boxes.first().text.size() > 52 && !boxes.first().text.contains(QLatin1Char('\n')),
                 qPrintable(boxes.first().text));
    else
        QCOMPARE(boxes.first().text, QStringLiteral("Impossibile creare il riepilogo delle vaccinazioni: impossibile scrivere il file \"")
                                         + xml + QStringLiteral("\": ") + reason);
    QCOMPARE(boxes.first().flags, mb::OK | mb::ICONERROR);
    // Stopped before the save dialog, so nothing is rendered or opened.
    QVERIFY(summarytest::callsOf(*f.ui, Kind::SaveDialog).isEmpty());
    QVERIFY(summarytest::callsOf(*f.ui, Kind::Open).isEmpty());
    QVERIFY(!QFile::exists(pdf));
    // FileXml is not moved to the path that failed.
    QCOMPARE(f.window->FileXml(), earlierXml);
}

void TstSummaryVaccinations::pdfThatCannotBeOpenedIsTold_data()
{
    QTest::addColumn<QString>("campaign");
    QTest::newRow("counted form") << "chk_influenza";
    QTest::newRow("list form") << "chk_covid";
}

// When no application opens PDFs, the user is told where the file was saved instead.
void TstSummaryVaccinations::pdfThatCannotBeOpenedIsTold()
{
    QFETCH(QString, campaign);
    Fixture f(campaign.toLatin1().constData());
    if (campaign == QLatin1String("chk_covid"))
        covidRow(*f.window, QStringLiteral("Bianchi"), QString());
    else
        countedRows(*f.window);
    // The scripted Open call reports failure.
    f.ui->openResult = false; // no application opens PDF files
    const QString path = f.file(QStringLiteral("riepilogo.pdf"));
    f.ui->saveAnswers = {path};
    f.ui->messageBoxAnswers = {IDNO};
    f.window->btn_SalvaClick();
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::Open).size(), 1);
    // The box comes after the failed open, as the last call.
    QCOMPARE(f.ui->calls.last().kind, Kind::MessageBox);
    const MessageBoxRequest box = f.ui->messageBoxes().last();
    QCOMPARE(box.text, QStringLiteral("Salvato in: ") + path);
    QCOMPARE(box.caption, QStringLiteral("Export vaccinazioni"));
    QCOMPARE(box.flags, mb::OK);
    // The PDF was still rendered and saved.
    QVERIFY(summarytest::pdfText(path).contains(QStringLiteral("Totale vaccinazioni:")));
}

// The list form has no workbook question, so no box answer is scripted and none may be asked.
void TstSummaryVaccinations::covidListPdfAsksNothing()
{
    Fixture f("chk_covid");
    covidRow(*f.window, QStringLiteral("Bianchi"), QStringLiteral("febbre <38°"));
    const QString path = f.file(QStringLiteral("covid.pdf"));
    f.ui->saveAnswers = {path};
    f.window->btn_SalvaClick();
    QVERIFY(f.ui->messageBoxes().isEmpty());
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::Open).size(), 1);
    const QString text = summarytest::pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Riepilogo vaccinazioni COVID 2024")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Bianchi Lucia")));
    QVERIFY(text.contains(QStringLiteral("BNCLCU80A01F205Z")));
    QVERIFY(text.contains(QStringLiteral("AB123")));
    QVERIFY(text.contains(QStringLiteral("31-01-2025")));
    // A '<' in a note reaches the PDF as text.
    QVERIFY(text.contains(QStringLiteral("febbre <38°")));
    QVERIFY(text.contains(QStringLiteral("Totale vaccinazioni: 1")));
}

// Long values with no blank must wrap inside their column without running into the next, and their
// pieces must rejoin to the whole value.
void TstSummaryVaccinations::longValuesWrapInsideTheirCells()
{
    // Values as long as their fields, without a blank to break at.
    const QString cognome = QStringLiteral("DELLAVALLEMONTESANTANGELOROSSI");
    const QString nome = QStringLiteral("MARIAGIOVANNAANTONIETTAFILOME");
    const QString farmaco = QStringLiteral("VAXIGRIPTETRAVALENTESIRINGAPR");
    const QString nota = QStringLiteral("REAZIONELOCALELIEVEALBRACCIOSINISTROSENZAFEBBRENEIGIORNISUCC");
    // Guards the lengths the case relies on, 30 and 60 characters.
    QCOMPARE(cognome.size(), 30);
    QCOMPARE(nota.size(), 60);
    Fixture f("chk_covid");
    covidRow(*f.window, cognome, nota);
    // Sets the long Nome and Farmaco on the first row, which covidRow filled.
    f.window->ClientDSQuorvel()->first();
    f.window->ClientDSQuorvel()->edit();
    f.window->ClientDSQuorvel()->fieldByName(QStringLiteral("Nome")).setAsString(nome);
    f.window->ClientDSQuorvel()->fieldByName(QStringLiteral("Farmaco")).setAsString(farmaco);
    f.window->ClientDSQuorvel()->post();
    // A second row of short values, to check that values which fit are not broken.
    covidRow(*f.window, QStringLiteral("Bianchi"), QStringLiteral("nessuna reazione"));
    const QString pdf = f.file(QStringLiteral("lista.pdf"));
    f.ui->saveAnswers = {pdf};
    f.window->btn_SalvaClick();
    // Keeps a copy of the rendered PDF for inspection.
    summarytest::keepCopy(pdf, QStringLiteral("lista-valori-lunghi.pdf"));

    // The columns begin where their titles do; every word of the table ends before the next
    // column begins (the last one before the right margin, 282 mm from the page's left edge).
    const QList<summarytest::Word> words = summarytest::pdfWords(pdf);
    // The twelve column titles, matching the twelve lists of pieces below.
    const QStringList titles{"N.", "Data", "Paziente", "Codice", "Nato", "Età", "Vaccino", "Farmaco", "Lotto", "Scadenza", "Dose", "Nota"};
    // The header's height is taken from the word "Paziente"; it must be found for the checks to
    // mean anything.
    double headerY = -1;
    for (const auto &w : words)
        if (w.text == QLatin1String("Paziente"))
            headerY = w.yMin;
    QVERIFY(headerY > 0);
    // The table ends where the total below it begins; the page's footer is further down.
    double totalY = 1e9;
    // The top of "vaccinazioni:" in "Totale vaccinazioni:" marks the table's bottom; the default
    // 1e9 leaves the page unbounded if it is missing.
    for (const auto &w : words)
        if (w.page == 1 && w.text == QLatin1String("vaccinazioni:"))
            totalY = w.yMin;
    // Each title's left edge on the header line, within 1 pt of its height; exactly twelve must be
    // found.
    QList<double> starts;
    for (const QString &title : titles) {
        for (const auto &w : words)
            if (w.page == 1 && w.text == title && qAbs(w.yMin - headerY) < 1)
                starts << w.xMin;
    }
    QCOMPARE(starts.size(), titles.size());
    starts << 282 / 25.4 * 72 + 3.4;
    QStringList pieces[12];
    for (const auto &w : words) {
        // Skips words outside the table body: other pages, the header line and above, the total
        // and below, with 1 pt of slack.
        if (w.page != 1 || w.yMin <= headerY + 1 || w.yMin >= totalY - 1)
            continue;
        // A word belongs to the last column whose start is at most 4 pt to its right, allowing
        // text set slightly left of its title.
        int column = 0;
        while (column + 1 < titles.size() && w.xMin >= starts.at(column + 1) - 4)
            ++column;
        // Each word must end at least 3.4 pt before the next column's start.
        QVERIFY2(w.xMax < starts.at(column + 1) - 3.4, qPrintable(w.text + QStringLiteral(" runs into the next column")));
        pieces[column] << w.text;
    }
    // Nothing is lost: the pieces of each value, in reading order, make the value again.
    QVERIFY2(pieces[2].join(QString()).startsWith(cognome + nome), qPrintable(pieces[2].join(QLatin1Char('|'))));
    // Farmaco's pieces rejoin into the long drug name.
    QVERIFY2(pieces[7].join(QString()).startsWith(farmaco), qPrintable(pieces[7].join(QLatin1Char('|'))));
    QVERIFY2(pieces[11].join(QString()).startsWith(nota), qPrintable(pieces[11].join(QLatin1Char('|'))));
    // A value that fits is not broken.
    QVERIFY(pieces[3].contains(QStringLiteral("BNCLCU80A01F205Z")));
    // The short surname of the second row stays whole.
    QVERIFY(pieces[2].contains(QStringLiteral("Bianchi")));
}

// Thirty categories of one vaccine force a second page, where the table heading must repeat marked
// "(segue)"; a second vaccine's heading is not marked.
void TstSummaryVaccinations::continuedTableRepeatsItsHeading()
{
    // Thirty categories of one vaccine run over two pages; a second vaccine follows.
    Fixture f;
    for (int c = 1; c <= 30; ++c)
        summarytest::vaccination(*f.window, "FLU1", "M1", QStringLiteral("A%1").arg(c, 2, 10, QLatin1Char('0')), "65");
    summarytest::vaccination(*f.window, "FLU2", "M2", "A01", "64");
    const QString pdf = f.file(QStringLiteral("conteggio.pdf"));
    f.ui->saveAnswers = {pdf};
    f.ui->messageBoxAnswers = {IDNO};
    f.window->btn_SalvaClick();
    summarytest::keepCopy(pdf, QStringLiteral("conteggio-due-pagine.pdf"));

    // The extracted text separates pages with form feeds; empty pieces are dropped.
    const QStringList pages = summarytest::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QVERIFY2(pages.size() == 2, qPrintable(pages.join(QStringLiteral("\n-----\n"))));
    const QString heading = QStringLiteral("1. Vaccino FLU1 - Farmaco M1 (Minsan M1)");
    // The heading followed by "(segue)", with any blanks between.
    const QRegularExpression continued(QRegularExpression::escape(heading) + QStringLiteral("\\s*\\(segue\\)"));
    // Where the table begins: the heading alone, then the band titles.
    QVERIFY2(pages[0].contains(heading), qPrintable(pages[0]));
    // The first page has the plain heading only.
    QVERIFY(!pages[0].contains(QStringLiteral("(segue)")));
    QVERIFY(pages[0].contains(QStringLiteral("Descrizione A01")));
    // Where it goes on: the heading again, marked as continued, and the band titles again.
    QVERIFY2(pages[1].contains(continued), qPrintable(pages[1]));
    // The mark appears once on the second page, on the continued heading only.
    QCOMPARE(pages[1].count(QStringLiteral("(segue)")), 1);
    // The band title row repeated from "Categoria" to "Totale".
    QVERIFY(pages[1].contains(QRegularExpression(QStringLiteral("\\n\\s*Categoria\\s+Totale\\n"))));
    QVERIFY(pages[1].contains(QStringLiteral("Descrizione A30")));
    // The next vaccine begins with its own heading, not marked.
    const QString all = pages.join(QString());
    // The second vaccine's heading ends its line, with no "(segue)".
    QVERIFY(all.contains(QRegularExpression(QStringLiteral("2\\. Vaccino FLU2 - Farmaco M2 \\(Minsan M2\\)\\s*\\n"))));
    // Thirty FLU1 rows plus one FLU2 row.
    QVERIFY(all.contains(QStringLiteral("Totale vaccinazioni: 31")));
}

// Answering Yes shows a second dialog, titled "Excel", and writes a workbook readable by an
// independent reader.
void TstSummaryVaccinations::yesAlsoWritesTheWorkbook()
{
    Fixture f("chk_zoster");
    summarytest::vaccination(*f.window, "ZOS1", "M9", "A01", "66");
    const QString xls = f.file(QStringLiteral("zoster.xls"));
    f.ui->saveAnswers = {f.file(QStringLiteral("zoster.pdf")), xls};
    f.ui->messageBoxAnswers = {IDYES};
    f.window->btn_SalvaClick();
    const auto saves = summarytest::callsOf(*f.ui, Kind::SaveDialog);
    QCOMPARE(saves.size(), 2);
    QCOMPARE(saves.at(1).save.title, QStringLiteral("Excel"));
    // The workbook's default name uses "herpes zoster" as the campaign word.
    QCOMPARE(saves.at(1).save.fileName, kCF + QStringLiteral("_herpes zoster_Vaccinazioni_2024-11-15.xls"));
    // The PDF is opened before the workbook is written.
    QCOMPARE(f.ui->calls.last().kind, Kind::MessageBox);
    // The last box reports the workbook's path.
    QCOMPARE(f.ui->messageBoxes().last().text, QStringLiteral("Salvato in: ") + xls);
    // The workbook is read with xlrd, so its format is checked by a reader other than the program.
    const auto book = xlsreadback::readWithXlrd(xls);
    QVERIFY2(book.ok, qPrintable(book.problem));
    // The sheet is named from the vaccine and Minsan codes.
    QCOMPARE(xlsreadback::sheetName(book, 0), QStringLiteral("Vaccinazioni ZOS1 M9"));
    QVERIFY(summarytest::pdfText(f.file(QStringLiteral("zoster.pdf"))).contains(QStringLiteral("herpes zoster 2024/2025")));
}

// Without the registered XML parser the press must end through the standard exception path after
// the XML is written.
void TstSummaryVaccinations::parserNotRegistered()
{
    Fixture f;
    countedRows(*f.window);
    // Removes the parser's ProgID so it cannot be created during the press.
    automation::unregisterProgId(QStringLiteral("MSXML2.DOMDocument"));
    f.ui->saveAnswers = {f.file(QStringLiteral("x.pdf"))};
    f.window->btn_SalvaClick();
    // Registers it again at once, so later cases have the parser.
    registerMsxmlDom();
    // The XML is written first; the failure then goes to the standard error box and ends the press.
    QVERIFY(QFile::exists(xmlPath(f)));
    // One exception reported, and no dialog or box of the summary's own.
    QCOMPARE(f.ui->exceptions().size(), 1);
    QVERIFY(summarytest::callsOf(*f.ui, Kind::SaveDialog).isEmpty());
    QVERIFY(f.ui->messageBoxes().isEmpty());
}

// Slashes and backslashes in the fiscal code become '_', so "../altrove\CF" yields ".._altrove_CF"
// and the XML stays in the application-data folder.
void TstSummaryVaccinations::fiscalCodeCannotLeaveTheFolder()
{
    Fixture f;
    f.window->User()->SetCodiceFiscale(QStringLiteral("../altrove\\CF"));
    f.window->CreaXmlRiepilogo();
    const QString expected = f.appData() + QStringLiteral("Desktop.._altrove_CF_Vaccinazioni.xml");
    QCOMPARE(f.window->FileXml(), expected);
    QVERIFY(QFile::exists(expected));
    // The folder holds only that one file: nothing was written elsewhere through the name.
    QCOMPARE(QDir(f.appData()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QFileInfo(expected).fileName()});
}

// Builds a host with three patients and their vaccinations, loads them through "btn_Carica" and
// saves PDF and workbook through "btn_Salva".
void TstSummaryVaccinations::extractedOnAGeneratedHost()
{
    // Three influenza vaccinations of the doctor's patients, extracted by "Estrai": no host
    // category, so each gets the default one of its age.
    Fixture f("chk_influenza", [](hostdemo::HostBuilder &b) {
        // Birth and vaccination dates: in October 2024 the patient born in 1962 is 62, those born
        // in 1950 and 1948 are 74 and 76, so band 64 counts 1 and band 65 counts 2.
        const struct {
            const char *id, *nascita, *data;
        } rows[] = {{"P1", "1950-03-01", "2024-10-10"}, {"P2", "1962-05-05", "2024-10-11"}, {"P3", "1948-07-07", "2024-10-12"}};
        for (const auto &r : rows) {
            hostdemo::Patient p;
            p.id = QString::fromLatin1(r.id);
            p.codiceFiscale = QStringLiteral("CF") + p.id;
            p.cognome = QStringLiteral("Cognome") + p.id;
            p.nome = QStringLiteral("Nome");
            p.sesso = QStringLiteral("M");
            p.dataNascita = QString::fromLatin1(r.nascita);
            // The doctor is both the patients' titolare and the inoculatore, so the extraction
            // includes them.
            p.titolare = apptest::doctor().userId;
            p.dataScelta = QStringLiteral("2000-01-01");
            b.addPatient(p);
            hostdemo::Vaccination v;
            v.patientId = p.id;
            v.codiceZt = QStringLiteral("IADV");
            v.dataEsecuzione = QString::fromLatin1(r.data);
            v.minsan = QStringLiteral("012745");
            v.farmaco = QStringLiteral("Vaxigrip");
            v.lottoEScadenza = QStringLiteral("LOT1          250630");
            v.inoculatore = apptest::doctor().userId;
            b.addVaccination(v);
        }
    });
    // Loading must yield all three vaccinations.
    apptest::child<QAbstractButton>(f.window.get(), "btn_Carica")->click();
    QCOMPARE(f.window->nVac(), 3);
    // Forgets the loading's calls, so the save's calls are checked alone.
    f.ui->clear();
    const QString pdf = f.file(QStringLiteral("estratte.pdf"));
    const QString xls = f.file(QStringLiteral("estratte.xls"));
    f.ui->saveAnswers = {pdf, xls};
    f.ui->messageBoxAnswers = {IDYES};
    apptest::child<QAbstractButton>(f.window.get(), "btn_Salva")->click();

    const QString xml = xmlPath(f);
    QCOMPARE(summarytest::xpath(xml, "count(/vaccinazioni/Tipo)"), QStringLiteral("1"));
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinazioni/Tipo/@Nome)"), QStringLiteral("IADV"));
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinazioni/Tipo/Categoria/@Code)"), QStringLiteral("A01"));
    // One under 65 and two over, as traced from the birth dates.
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinazioni/Tipo/Categoria/Fascia[@Nome='64']/@Value)"), QStringLiteral("1"));
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinazioni/Tipo/Categoria/Fascia[@Nome='65']/@Value)"), QStringLiteral("2"));
    const QString text = summarytest::pdfText(pdf);
    // Eight empty bands, then 1, 2 and a total of 3.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Soggetti di età pari o superiore a 60 anni(\\s+0){8}\\s+1\\s+2\\s+3\\n"))),
             qPrintable(text));
    const auto book = xlsreadback::readWithXlrd(xls);
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(xlsreadback::sheetName(book, 0), QStringLiteral("Vaccinazioni IADV 012745"));
    const QList<QJsonArray> cells = summarytest::inCellOrder(xlsreadback::cells(book, 0));
    // Cells as row, column and value: the title at row 3, the category at row 6, the totals at row
    // 7 with the band counts in columns 9 and 10.
    QVERIFY(cells.contains(xlsreadback::cell(3, 0, QStringLiteral("IADV  Farmaco: Vaxigrip"))));
    QVERIFY(cells.contains(xlsreadback::cell(6, 0, QStringLiteral("Soggetti di età pari o superiore a 60 anni"))));
    QVERIFY(cells.contains(xlsreadback::cell(7, 0, QStringLiteral("Totali 3"))));
    QVERIFY(cells.contains(xlsreadback::cell(7, 9, 1.0)));
    QVERIFY(cells.contains(xlsreadback::cell(7, 10, 2.0)));
}

namespace {

// The child of killedRenderLeavesNothingBesideThePdf names its folder here.
constexpr char kKilledRenderChild[] = "SUMMARY_KILLED_RENDER_CHILD";

// In the child: "Riepilogo..." of a counted summary into "<folder>/pdf/riepilogo.pdf", whose FOP
// writes its process number to "<folder>/fop/renderer.pid" and then works on until it is killed.
int renderUntilKilled(const QString &folder)
{
    // This process runs no qExec, so initTestCase does not register the objects here.
    summarytest::registerObjects();
    Fixture f;
    countedRows(*f.window);
    const testsupport::StandInRenderer fop(
        folder + QStringLiteral("/fop"),
        QStringLiteral("echo $$ > \"%1/fop/renderer.tmp\"; mv \"%1/fop/renderer.tmp\" \"%1/fop/renderer.pid\"; "
                       "while :; do sleep 0.05; done").arg(folder));
    // Output in the "pdf" subfolder, which the parent lists afterwards.
    f.ui->saveAnswers = {folder + QStringLiteral("/pdf/riepilogo.pdf")};
    f.ui->messageBoxAnswers = {IDNO};
    f.window->btn_SalvaClick();
    // Return value of a path the killed process does not reach.
    return 1; // never reached: the render is killed
}

} // namespace

void TstSummaryVaccinations::killedRenderLeavesNothingBesideThePdf_data()
{
    QTest::addColumn<bool>("earlier"); // a PDF of the chosen name from before
    QTest::newRow("new PDF") << false;
    QTest::newRow("PDF replaced") << true;
}

// A program killed while "Riepilogo..." renders (a crash, a forced close) leaves beside the chosen
// name only the earlier PDF, as it was, and no renderer working on.
void TstSummaryVaccinations::killedRenderLeavesNothingBesideThePdf()
{
    // Kills a child mid-render and expects the renderer gone and the "pdf" folder holding only the
    // earlier PDF, unchanged.
    QFETCH(bool, earlier);
    QTemporaryDir folder;
    // The "pdf" subfolder must exist before the child renders into it.
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("pdf")));
    const QString pdf = folder.filePath(QStringLiteral("pdf/riepilogo.pdf"));
    const QByteArray old("%PDF- the summary of last month");
    if (earlier) {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // The child is this same binary; main sees the environment variable and runs renderUntilKilled
    // instead of the cases.
    QProcess child;
    // Merged output is printed if the child never starts rendering.
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kKilledRenderChild), folder.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    const QString pidFile = folder.filePath(QStringLiteral("fop/renderer.pid"));
    // Waits up to two minutes for the renderer's pid file, or stops early if the child has exited.
    const bool rendering = QTest::qWaitFor([&] { return QFile::exists(pidFile) || child.state() == QProcess::NotRunning; }, 120000);
    // Zero when the pid file is missing or empty.
    const qint64 renderer = testsupport::fileBytes(pidFile).trimmed().toLongLong();
    // On Unix kill() sends SIGKILL, as a crash would leave the process.
    child.kill();
    child.waitForFinished();
    // Checked after the kill, so a failure does not leave the child running.
    QVERIFY2(rendering && renderer > 0, child.readAll().constData());

    // The renderer, grandchild of this process, must end within 30 s even though its parent died
    // without cleaning up.
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::processEnded(renderer), 30000);
    // Hidden and system entries included: no temporary file may remain beside the chosen name.
    QCOMPARE(QDir(folder.filePath(QStringLiteral("pdf"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             earlier ? QStringList{QStringLiteral("riepilogo.pdf")} : QStringList());
    if (earlier)
        QCOMPARE(summarytest::fileBytes(pdf), old);
}

// Own main instead of QTEST_MAIN, so the child branch can run before qExec.
int main(int argc, char *argv[])
{
    // A QApplication is needed for the main window's widgets.
    QApplication app(argc, argv);
    // Sets the source path that QFINDTESTDATA uses to find test data.
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(kKilledRenderChild))
        return renderUntilKilled(qEnvironmentVariable(kKilledRenderChild));
    TstSummaryVaccinations cases;
    // Runs every case, with the command-line options QtTest accepts.
    return QTest::qExec(&cases, argc, argv);
}
#include "tst_summary_vaccinations.moc"
