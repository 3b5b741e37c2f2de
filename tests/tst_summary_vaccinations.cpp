// The summary of the vaccinations ("Riepilogo..."): the counted and the list XML at their fixed
// path, the PDF rendered through the stylesheets and opened, the question about the workbook,
// cancelling, replacing and failing.
#include "summary_test_support.h"

#include "app/user.h"
#include "xlsreadback.h"

using namespace platform;
using summarytest::Fixture;
using Kind = ScriptedUi::Call::Kind;

namespace {

const QString kCF = QStringLiteral("RSSGPP60A01H501X");

QString xmlPath(const Fixture &f) { return f.appData() + QStringLiteral("Desktop") + kCF + QStringLiteral("_Vaccinazioni.xml"); }

// Two groups of one vaccine code with different Minsan codes; a run of five rows in one category.
void countedRows(TfrmMain &w)
{
    using summarytest::vaccination;
    for (const char *band : {"65", "64", "65", "64", "65"})
        vaccination(w, "FLU1", "M1", "A01", QString::fromLatin1(band));
    vaccination(w, "FLU1", "M1", "A02", "64");
    vaccination(w, "FLU1", "M2", "A01", "65");
}

// A Covid vaccination with every field of the list form filled.
void covidRow(TfrmMain &w, const QString &cognome, const QString &nota)
{
    summarytest::append(*w.ClientDSQuorvel, {{"id", "4142"},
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

class TstSummaryVaccinations : public QObject {
    Q_OBJECT
private slots:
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
    void missingStylesheetRendersNothing();
    void covidListPdfAsksNothing();
    void yesAlsoWritesTheWorkbook();
    void parserNotRegistered();
    void fiscalCodeCannotLeaveTheFolder();
    void extractedOnAGeneratedHost();
};

void TstSummaryVaccinations::countedDocument()
{
    Fixture f;
    countedRows(*f.window);
    summarytest::vaccination(*f.window, "FLU<2>", "M&3", "A\"1", "44");
    f.window->ClientDSQuorvel->setIndexFieldNames(QStringLiteral("Cognome"));
    f.window->CreaXmlRiepilogo();

    const QString xml = xmlPath(f);
    QCOMPARE(f.window->FileXml(), xml);
    QCOMPARE(f.window->FilePdf(), kCF + QStringLiteral("_influenza_Vaccinazioni_2024-11-15.pdf"));
    QVERIFY(summarytest::wellFormed(xml));
    QFile file(xml);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine().trimmed(), QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"));
    // Patient data: readable by the user alone.
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    const auto x = [&](const char *e) { return summarytest::xpath(xml, QString::fromUtf8(e)); };
    QCOMPARE(x("name(/vaccinazioni/*[1])"), QStringLiteral("Fasce"));
    QCOMPARE(x("count(/vaccinazioni/Fasce/Fascia)"), QStringLiteral("10"));
    QCOMPARE(x("string(/vaccinazioni/Fasce/Fascia[10]/@Desc)"), QStringLiteral(">65 anni"));
    QCOMPARE(x("string(/vaccinazioni/Fasce/Fascia[2]/@Code)"), QStringLiteral("4"));
    QCOMPARE(x("string(/vaccinazioni/Stampato)"), QStringLiteral("15-11-2024"));
    QCOMPARE(x("string(/vaccinazioni/Campagna)"), QStringLiteral("influenzali 2024/2025"));
    QCOMPARE(x("string(/vaccinazioni/MedicoNome)"), QStringLiteral("Niccolò"));
    QCOMPARE(x("string(/vaccinazioni/Dal)"), QStringLiteral("01-09-2024"));
    QCOMPARE(x("string(/vaccinazioni/Al)"), QStringLiteral("31-01-2025"));
    // Groups by vaccine code and Minsan code, numbered in the order of the grouping index.
    QCOMPARE(x("count(/vaccinazioni/Tipo)"), QStringLiteral("3"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/@Nome)"), QStringLiteral("FLU1"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/@Minsan)"), QStringLiteral("M1"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[2]/@Code)"), QStringLiteral("2"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[2]/@Minsan)"), QStringLiteral("M2"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/@Farmaco)"), QStringLiteral("Farmaco M1"));
    QCOMPARE(x("count(/vaccinazioni/Tipo[1]/Categoria)"), QStringLiteral("2"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/Categoria[1]/@Nome)"), QStringLiteral("Descrizione A01"));
    QCOMPARE(x("count(/vaccinazioni/Tipo[1]/Categoria[1]/Fascia)"), QStringLiteral("2"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/Categoria[1]/Fascia[1]/@Nome)"), QStringLiteral("64"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/Categoria[1]/Fascia[1]/@Value)"), QStringLiteral("2"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/Categoria[1]/Fascia[2]/@Value)"), QStringLiteral("3"));
    // A band of two categories has its own count under each.
    QCOMPARE(x("string(/vaccinazioni/Tipo[1]/Categoria[2]/Fascia[@Nome='64']/@Value)"), QStringLiteral("1"));
    // Host texts with markup characters stay texts.
    QCOMPARE(x("string(/vaccinazioni/Tipo[3]/@Nome)"), QStringLiteral("FLU<2>"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[3]/@Minsan)"), QStringLiteral("M&3"));
    QCOMPARE(x("string(/vaccinazioni/Tipo[3]/Categoria/@Code)"), QStringLiteral("A\"1"));
    // The grid goes back to its first index, whatever order it had.
    QCOMPARE(f.window->ClientDSQuorvel->indexName(), QStringLiteral("ClientDSQuorvelIndex1"));
    QVERIFY(f.ui->calls.isEmpty());
}

void TstSummaryVaccinations::vitaminDViewCountsOnlyShownRows()
{
    Fixture f;
    summarytest::vaccination(*f.window, "FLU1", "M1", "A01", "65", QStringLiteral("vitamina D"));
    summarytest::vaccination(*f.window, "FLU1", "M1", "A01", "65", QStringLiteral("Vit. d3"));
    summarytest::vaccination(*f.window, "FLU1", "M1", "A01", "65", QStringLiteral("vitamina"));
    summarytest::vaccination(*f.window, "FLU1", "M1", "A01", "64", QStringLiteral("vitamina D"));
    f.chooseCampaign("chk_influenza_vit_D");
    QVERIFY(f.window->ClientDSQuorvel->filtered());
    f.window->CreaXmlRiepilogo();
    const QString xml = xmlPath(f);
    QCOMPARE(summarytest::xpath(xml, "count(//Fascia[@Nome])"), QStringLiteral("1"));
    QCOMPARE(summarytest::xpath(xml, "string(//Fascia[@Nome='65']/@Value)"), QStringLiteral("2"));
}

void TstSummaryVaccinations::noRows_data()
{
    QTest::addColumn<QString>("campaign");
    QTest::addColumn<QStringList>("children");
    const QStringList header{"Stampato", "Campagna", "MedicoCF", "MedicoNome", "MedicoCognome", "Dal", "Al"};
    QTest::newRow("influenza") << "chk_influenza" << (QStringList{"Fasce"} + header);
    QTest::newRow("zoster") << "chk_zoster" << (QStringList{"Fasce"} + header);
    QTest::newRow("Covid") << "chk_covid" << header;
}

void TstSummaryVaccinations::noRows()
{
    QFETCH(QString, campaign);
    QFETCH(QStringList, children);
    Fixture f(campaign.toLatin1().constData());
    f.window->CreaXmlRiepilogo();
    QStringList names;
    const int n = summarytest::xpath(xmlPath(f), "count(/vaccinazioni/*)").toInt();
    for (int i = 1; i <= n; ++i)
        names << summarytest::xpath(xmlPath(f), QStringLiteral("name(/vaccinazioni/*[%1])").arg(i));
    QCOMPARE(names, children);
}

void TstSummaryVaccinations::listDocument()
{
    Fixture f("chk_covid");
    covidRow(*f.window, QStringLiteral("Bianchi"), QStringLiteral("<b>reazione & febbre</b> è \"lieve\""));
    covidRow(*f.window, QStringLiteral("Àlberti"), QString());
    f.window->CreaXmlRiepilogo();
    const QString xml = xmlPath(f);
    QVERIFY(summarytest::wellFormed(xml));
    const auto x = [&](const QString &e) { return summarytest::xpath(xml, e); };
    QCOMPARE(x("string(/vaccinazioni/Campagna)"), QStringLiteral(" COVID 2024"));
    QCOMPARE(x("count(/vaccinazioni/Vaccino)"), QStringLiteral("2"));
    QCOMPARE(f.window->FilePdf(), kCF + QStringLiteral("_Covid_Vaccinazioni_2024-11-15.pdf"));

    const QStringList expected{"id", "idrow", "Data", "CodiceFiscale", "Cognome", "Nome", "Sesso", "DataNascita", "Eta", "Fascia", "Tipo",
                               "Categoria", "Categoria_descrizione", "Minsan", "Farmaco", "Lotto", "numero_lotto", "data_scadenza_lotto",
                               "SecondaDose", "Dose", "Nota", "CodiceFiscalePrescrittore"};
    QStringList names;
    for (int i = 1; i <= expected.size(); ++i)
        names << x(QStringLiteral("name(/vaccinazioni/Vaccino[1]/*[%1])").arg(i));
    QCOMPARE(names, expected);
    QCOMPARE(x("count(/vaccinazioni/Vaccino[1]/*)"), QString::number(expected.size()));
    // The rows in the order the grid shows (by date, then as appended).
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/Cognome)"), QStringLiteral("Bianchi"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[2]/Cognome)"), QStringLiteral("Àlberti"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/Eta)"), QStringLiteral("44"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/Data)"), QStringLiteral("20/10/2024"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/Categoria_descrizione)"), QStringLiteral("Operatori sanitari"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/numero_lotto)"), QStringLiteral("AB123"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/data_scadenza_lotto)"), QStringLiteral("31-01-2025"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/Nota)"), QStringLiteral("<b>reazione & febbre</b> è \"lieve\""));
    QCOMPARE(x("count(/vaccinazioni/Vaccino[1]/Nota/*)"), QStringLiteral("0"));
    QCOMPARE(x("string(/vaccinazioni/Vaccino[2]/Nota)"), QString());
    QCOMPARE(x("string(/vaccinazioni/Vaccino[1]/SecondaDose)"), QString());
}

void TstSummaryVaccinations::pdfOfTheCountedForm_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("pdf");
    QTest::newRow("without extension") << "report" << "report.pdf";
    QTest::newRow("upper-case extension") << "report.PDF" << "report.PDF";
    QTest::newRow("another extension") << "report.pdf.txt" << "report.pdf.txt.pdf";
}

void TstSummaryVaccinations::pdfOfTheCountedForm()
{
    QFETCH(QString, chosen);
    QFETCH(QString, pdf);
    Fixture f;
    countedRows(*f.window);
    summarytest::vaccination(*f.window, "FLU1", "M1", "A03", "65");
    f.window->ClientDSQuorvel->last();
    f.window->ClientDSQuorvel->edit();
    f.window->ClientDSQuorvel->fieldByName(QStringLiteral("Categoria Descrizione")).setAsString(QStringLiteral("Soggetti di età pari o superiore a 60 anni"));
    f.window->ClientDSQuorvel->post();
    // A vaccination recorded without a risk category.
    summarytest::append(*f.window->ClientDSQuorvel, {{"Tipo", "FLU2"}, {"Minsan", "M3"}, {"Farmaco", "Farmaco M3"}, {"Fascia", "44"}});
    f.ui->saveAnswers = {f.file(chosen)};
    f.ui->messageBoxAnswers = {IDNO};
    f.window->btn_SalvaClick();

    const QString path = f.file(pdf);
    QCOMPARE(f.window->FilePdf(), path);
    const auto saves = summarytest::callsOf(*f.ui, Kind::SaveDialog);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.first().save.title, QStringLiteral("Riepilogo"));
    QCOMPARE(saves.first().save.filter, QStringLiteral("File pdf|*.pdf"));
    QCOMPARE(saves.first().save.initialDir, QStringLiteral(".\\"));
    QCOMPARE(saves.first().save.defaultExt, QString());
    QCOMPARE(saves.first().save.fileName, kCF + QStringLiteral("_influenza_Vaccinazioni_2024-11-15.pdf"));
    const auto boxes = f.ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Salvo anche formato excel?"));
    QCOMPARE(boxes.first().caption, QStringLiteral("Export vaccinazioni"));
    QCOMPARE(boxes.first().flags, mb::YESNO);
    const auto opened = summarytest::callsOf(*f.ui, Kind::Open);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().text, path);
    QVERIFY(!f.ui->waitCursorOn);
    // The conversion leaves the program's folder current.
    QCOMPARE(QDir(platform::currentDirectory()), QDir(testsupport::runtimeDir()));

    const QString text = summarytest::pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Riepilogo vaccinazioni influenzali 2024/2025")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Niccolò Rossi")));
    QVERIFY(text.contains(QStringLiteral("Soggetti di età pari o superiore a 60 anni")));
    QVERIFY(text.contains(QStringLiteral("dal 01-09-2024 al 31-01-2025")));
    QVERIFY(text.contains(QStringLiteral("Farmaco M2")));
    QVERIFY(text.contains(QStringLiteral("Totale vaccinazioni: 9")));
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Senza categoria(\\s+0){6}\\s+1(\\s+0){3}\\s+1\\n"))), qPrintable(text));
    // The first category's row: 0 in the first eight bands, 2 in "60-64", 3 in ">65", 5 in all.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Descrizione A01(\\s+0){8}\\s+2\\s+3\\s+5\\n"))), qPrintable(text));
}

void TstSummaryVaccinations::cancelledDialogLeavesOnlyTheXml()
{
    Fixture f;
    countedRows(*f.window);
    f.window->btn_SalvaClick();
    QVERIFY(QFile::exists(xmlPath(f)));
    QCOMPARE(f.window->FilePdf(), kCF + QStringLiteral("_influenza_Vaccinazioni_2024-11-15.pdf"));
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::SaveDialog).size(), 1);
    QVERIFY(f.ui->messageBoxes().isEmpty());
    QVERIFY(summarytest::callsOf(*f.ui, Kind::Open).isEmpty());
    QVERIFY(summarytest::callsOf(*f.ui, Kind::WaitCursor).isEmpty());
}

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
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::Open).size(), 1);
}

void TstSummaryVaccinations::missingStylesheetRendersNothing()
{
    Fixture f;
    countedRows(*f.window);
    QTemporaryDir program;
    platform::setProgramDirectory(program.path());
    const QString path = f.file(QStringLiteral("riepilogo.pdf"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    f.ui->saveAnswers = {path, f.file(QStringLiteral("riepilogo.xls"))};
    f.ui->messageBoxAnswers = {IDYES};
    f.window->btn_SalvaClick();
    // The old file went before the rendering; the renderer then failed quietly, and the steps
    // after it (opening, workbook) were skipped.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(f.ui->messageBoxes().size(), 1);
    QVERIFY(f.ui->exceptions().isEmpty());
    QVERIFY(summarytest::callsOf(*f.ui, Kind::Open).isEmpty());
    QCOMPARE(summarytest::callsOf(*f.ui, Kind::SaveDialog).size(), 1);
    QVERIFY(!QFile::exists(f.file(QStringLiteral("riepilogo.xls"))));
    QVERIFY(!f.ui->waitCursorOn);
}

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
    QVERIFY(text.contains(QStringLiteral("febbre <38°")));
    QVERIFY(text.contains(QStringLiteral("Totale vaccinazioni: 1")));
}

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
    QCOMPARE(saves.at(1).save.fileName, kCF + QStringLiteral("_herpes zoster_Vaccinazioni_2024-11-15.xls"));
    // The PDF is opened before the workbook is written.
    QCOMPARE(f.ui->calls.last().kind, Kind::MessageBox);
    QCOMPARE(f.ui->messageBoxes().last().text, QStringLiteral("Salvato in: ") + xls);
    const auto book = xlsreadback::readWithXlrd(xls);
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(xlsreadback::sheetName(book, 0), QStringLiteral("Vaccinazioni ZOS1 M9"));
    QVERIFY(summarytest::pdfText(f.file(QStringLiteral("zoster.pdf"))).contains(QStringLiteral("herpes zoster 2024/2025")));
}

void TstSummaryVaccinations::parserNotRegistered()
{
    Fixture f;
    countedRows(*f.window);
    automation::unregisterProgId(QStringLiteral("MSXML2.DOMDocument"));
    f.ui->saveAnswers = {f.file(QStringLiteral("x.pdf"))};
    f.window->btn_SalvaClick();
    registerMsxmlDom();
    // The XML is written first; the failure then goes to the standard error box and ends the press.
    QVERIFY(QFile::exists(xmlPath(f)));
    QCOMPARE(f.ui->exceptions().size(), 1);
    QVERIFY(summarytest::callsOf(*f.ui, Kind::SaveDialog).isEmpty());
    QVERIFY(f.ui->messageBoxes().isEmpty());
}

void TstSummaryVaccinations::fiscalCodeCannotLeaveTheFolder()
{
    Fixture f;
    f.window->User()->SetCodiceFiscale(QStringLiteral("../altrove\\CF"));
    f.window->CreaXmlRiepilogo();
    const QString expected = f.appData() + QStringLiteral("Desktop.._altrove_CF_Vaccinazioni.xml");
    QCOMPARE(f.window->FileXml(), expected);
    QVERIFY(QFile::exists(expected));
    QCOMPARE(QDir(f.appData()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QFileInfo(expected).fileName()});
}

void TstSummaryVaccinations::extractedOnAGeneratedHost()
{
    // Three influenza vaccinations of the doctor's patients, extracted by "Estrai": no host
    // category, so each gets the default one of its age.
    Fixture f("chk_influenza", [](hostdemo::HostBuilder &b) {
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
    apptest::child<QAbstractButton>(f.window.get(), "btn_Carica")->click();
    QCOMPARE(f.window->nVac, 3);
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
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinazioni/Tipo/Categoria/Fascia[@Nome='64']/@Value)"), QStringLiteral("1"));
    QCOMPARE(summarytest::xpath(xml, "string(/vaccinazioni/Tipo/Categoria/Fascia[@Nome='65']/@Value)"), QStringLiteral("2"));
    const QString text = summarytest::pdfText(pdf);
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Soggetti di età pari o superiore a 60 anni(\\s+0){8}\\s+1\\s+2\\s+3\\n"))),
             qPrintable(text));
    const auto book = xlsreadback::readWithXlrd(xls);
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(xlsreadback::sheetName(book, 0), QStringLiteral("Vaccinazioni IADV 012745"));
    const QList<QJsonArray> cells = summarytest::inCellOrder(xlsreadback::cells(book, 0));
    QVERIFY(cells.contains(xlsreadback::cell(3, 0, QStringLiteral("IADV  Farmaco: Vaxigrip"))));
    QVERIFY(cells.contains(xlsreadback::cell(6, 0, QStringLiteral("Soggetti di età pari o superiore a 60 anni"))));
    QVERIFY(cells.contains(xlsreadback::cell(7, 0, QStringLiteral("Totali 3"))));
    QVERIFY(cells.contains(xlsreadback::cell(7, 9, 1.0)));
    QVERIFY(cells.contains(xlsreadback::cell(7, 10, 2.0)));
}

QTEST_MAIN(TstSummaryVaccinations)
#include "tst_summary_vaccinations.moc"
