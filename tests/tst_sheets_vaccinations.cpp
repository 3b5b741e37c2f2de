// The spreadsheets of vaccinations ("Salva Excel ..."): the full layout and the list layout, read
// back with xlrd; the save dialog every export asks its file name through; the regional category
// code of region "090".
#include "sheets_fixture.h"
#include "xlsreadback.h"

#include <QtTest>

using namespace platform;
using sheetstest::automationDate;
using sheetstest::Texts;

namespace {

// Proposed influenza, pneumococcal, Covid and zoster names begin with this code and an underscore.
const QString kCf = QStringLiteral("RSSGPP60A01H501X");
// Ends every title row. The text before it changes with the view: the vitamin-D wording, or " NON
// EFFETTUATE" for refusals.
const QString kTitleTail = QStringLiteral(" - Dr Niccolò Rossi CF: RSSGPP60A01H501X");
// The analysed period opens every title row. Its last day is the date that ends the proposed file
// names.
const QString kPeriod = QStringLiteral("Periodo analizzato: dal 31/08/2024 al 15/11/2024 - Vaccinazioni");

// The first eight titles of the full layout. Campaign-dependent columns follow them: Dose for
// Covid and zoster, Categoria, and Codice cat for region "090". After those come Nota and
// kFullVaccination.
const QStringList kFullHead{"Nr.", "Data", "CodiceFiscale", "Cognome", "Nome", "Sesso", "DataNascita", "Età"};
const QStringList kFullVaccination{"Minsan", "Farmaco", "Lotto", "Scadenza", "Acquistato", "Eseguito",
                                   "Residenza", "Indirizzo", "Telefono", "Cellulare", "Email"};
// Eight titles appended to the full layout only when the window reports bNuovoPat, as in
// newerServerCovidRegion090. There the count grows from 23 to 31.
const QStringList kNewServer{"Categoria", "Categoria Descrizione", "Categoria_Sanitaria", "Categoria_Sanitaria_reg",
                             "Categoria Sanitaria Descrizione", "Condizione", "Condizione_reg", "Condizione Descrizione"};
// The eighteen titles of the list layout used by the tetanus and meningococcal campaigns. Unlike
// the full layout, it has no category, Acquistato or Residenza column.
const QStringList kListHeader{"Nr.", "Data", "CodiceFiscale", "Cognome", "Nome", "Sesso", "DataNascita", "Età", "Nota",
                              "Minsan", "Farmaco", "Lotto", "Scadenza", "Eseguito", "Indirizzo", "Telefono", "Cellulare", "Email"};

// A vaccination record with every field the spreadsheets read.
Texts vaccinationFields(const QString &cognome, const QString &luogo = QStringLiteral("1"))
{
    // The Lotto text splits in the sheet: "AB1234" goes to Lotto and the part after the spaces to
    // Scadenza. luogo "1" reads "Eseguito in office". vaccino_fornito_da_asl "1" gives "NO" under
    // Acquistato, and an empty value gives "SI".
    return {{"CodiceFiscale", "BNCLCU40A41L103Z"},
            {"Cognome", cognome},
            {"Nome", "Lucia"},
            {"Sesso", "F"},
            {"Età", "84"},
            {"Fascia", "65"},
            {"Tipo", "IADV"},
            {"Categoria", "A23"},
            {"Categoria Descrizione", "Soggetti di età pari o superiore a 60 anni"},
            {"Minsan", "012345678"},
            {"Farmaco", "Vaxigrip Tetra"},
            {"Lotto", "AB1234        251231"},
            {"Dose", "1"},
            {"Nota", "prima dose"},
            {"luogo_esecuzione", luogo},
            {"vaccino_fornito_da_asl", "1"},
            {"comune_residenza", "Teramo"},
            {"Indirizzo", "Via Roma 1 64100 Teramo (TE)"},
            {"Telefono", "0861 123456"},
            {"Cellulare", "333 1234567"},
            {"EMail", "lucia@example.org"}};
}

} // namespace

// Each slot checks a vaccination export or a helper it relies on: the shared save dialog, the
// region-"090" category codes, the two layouts, refusals and the newer-server columns.
class TstSheetsVaccinations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scegliFileSetsEverySetting();
    void decodeCategoriaRegione_data();
    void decodeCategoriaRegione();

    void fullLayoutColumns_data();
    void fullLayoutColumns();
    void fullLayoutValues();
    void listLayoutValues();
    void placeOfExecution();
    void proposedNames_data();
    void proposedNames();
    void chosenNameExtension_data();
    void chosenNameExtension();
    void emptyExtraction();
    void vitaminDView();
    void cancelWritesNothing();
    void failedSaveIsNotReportedAsSaved();
    void errorWhileWritingKeepsWhatWasWritten();

    void refusalsFullLayout();
    void refusalsListLayout();
    void newerServerCovidRegion090();
    void rowsByDateAfterASummary_data();
    void rowsByDateAfterASummary();

private:
    // Same helper as for eligible patients, driven by the vaccination save handler.
    xlsreadback::Result saveAndRead(TfrmMain *w, const QString &name)
    {
        return m_s.saveAndRead(w, &TfrmMain::btn_saveClick, name);
    }
    QString path(const QString &name) const { return m_s.path(name); }

    sheetstest::Session m_s;
};

void TstSheetsVaccinations::initTestCase() { apptest::registerObjects(); }

void TstSheetsVaccinations::init() { m_s.init(); }

void TstSheetsVaccinations::cleanup() { m_s.cleanup(); }

// ScegliFile returns true and overwrites the name with the queued answer. With no answer queued it
// returns false and leaves the name as it was.
void TstSheetsVaccinations::scegliFileSetsEverySetting()
{
    auto w = m_s.start();
    QWidget owner;
    QString name = QStringLiteral("primo.pdf");
    m_s.ui().saveAnswers << QStringLiteral("/tmp/scelto.pdf");
    QVERIFY(w->ScegliFile(w.get(), QStringLiteral("pdf"), QStringLiteral("PDF file|*.pdf"), QStringLiteral(".\\"),
                          QStringLiteral("Riepilogo"), name));
    QCOMPARE(name, QStringLiteral("/tmp/scelto.pdf"));

    // A second call with other settings: every one of the five is replaced, none carries over.
    QString second = QStringLiteral("Vaccinazioni.xls");
    // Every argument differs from the first call, and a separate widget is the owner. This shows
    // that nothing from the earlier call leaks into the second dialog.
    QVERIFY(!w->ScegliFile(&owner, QString(), QStringLiteral("File excel|*.xls"), QStringLiteral("./altro"),
                           QStringLiteral("Report"), second));
    QCOMPARE(second, QStringLiteral("Vaccinazioni.xls"));
    const auto dialogs = sheetstest::saveDialogs(m_s.ui());
    QCOMPARE(dialogs.size(), 2);
    QCOMPARE(dialogs[0].title, QStringLiteral("Riepilogo"));
    QCOMPARE(dialogs[0].defaultExt, QStringLiteral("pdf"));
    QCOMPARE(dialogs[0].fileName, QStringLiteral("primo.pdf"));
    QCOMPARE(dialogs[0].owner, w.get());
    QCOMPARE(dialogs[1].title, QStringLiteral("Report"));
    QCOMPARE(dialogs[1].filter, QStringLiteral("File excel|*.xls"));
    QCOMPARE(dialogs[1].initialDir, QStringLiteral("./altro"));
    QCOMPARE(dialogs[1].defaultExt, QString());
    QCOMPARE(dialogs[1].fileName, QStringLiteral("Vaccinazioni.xls"));
    QCOMPARE(dialogs[1].owner, &owner);
    // The dialog asks before overwriting an existing file.
    QVERIFY(dialogs[1].overwritePrompt);
    // The window's dialog keeps the settings of the last call.
    QCOMPARE(w->SaveDialog().title, QStringLiteral("Report"));
    QCOMPARE(w->SaveDialog().defaultExt, QString());
    QVERIFY(m_s.ui().messageBoxes().isEmpty());
}

// Only region "090" has a table. The lookup is case-sensitive, so "a01" finds nothing. Any miss,
// including an empty category, gives an empty code. Different categories may share a code, and a
// code may contain a letter.
void TstSheetsVaccinations::decodeCategoriaRegione_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("code");
    QTest::newRow("A01") << "090" << "A01" << "1";
    QTest::newRow("A02 and A06 share 2") << "090" << "A06" << "2";
    QTest::newRow("A08 is 2.l, a letter") << "090" << "A08" << "2.l";
    QTest::newRow("A10") << "090" << "A10" << "8";
    QTest::newRow("A11") << "090" << "A11" << "4";
    QTest::newRow("A23") << "090" << "A23" << "2.m";
    QTest::newRow("A29") << "090" << "A29" << "2.l";
    QTest::newRow("outside the table") << "090" << "A12" << "";
    QTest::newRow("lower case") << "090" << "a01" << "";
    QTest::newRow("empty") << "090" << "" << "";
    QTest::newRow("other region") << "130" << "A01" << "";
}

void TstSheetsVaccinations::decodeCategoriaRegione()
{
    QFETCH(QString, region);
    QFETCH(QString, category);
    QFETCH(QString, code);
    // The region passed to start selects which table, if any, applies.
    auto w = m_s.start(region);
    QCOMPARE(w->DecodeCategoriaRegione(category), code);
}

// The region "130" rows lack Codice cat. Covid and zoster add Dose before Categoria.
void TstSheetsVaccinations::fullLayoutColumns_data()
{
    QTest::addColumn<QString>("campaign");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QStringList>("header");
    const QStringList tail = QStringList{"Nota"} + kFullVaccination;
    QTest::newRow("influenza") << "chk_influenza" << "130" << kFullHead + QStringList{"Categoria"} + tail;
    QTest::newRow("influenza 090") << "chk_influenza" << "090" << kFullHead + QStringList{"Categoria", "Codice cat"} + tail;
    QTest::newRow("pneumococcal") << "chk_pneumococco" << "130" << kFullHead + QStringList{"Categoria"} + tail;
    QTest::newRow("Covid") << "chk_covid" << "130" << kFullHead + QStringList{"Dose", "Categoria"} + tail;
    QTest::newRow("zoster 090") << "chk_zoster" << "090" << kFullHead + QStringList{"Dose", "Categoria", "Codice cat"} + tail;
}

// One record is enough to check that the header and the record row match in width for each
// campaign and region.
void TstSheetsVaccinations::fullLayoutColumns()
{
    QFETCH(QString, campaign);
    QFETCH(QString, region);
    QFETCH(QStringList, header);
    auto w = m_s.start(region);
    sheetstest::click(w.get(), campaign.toLatin1().constData());
    sheetstest::appendRecord(*w->ClientDSQuorvel(), vaccinationFields("Bianchi"),
                             {{"Data", automationDate({2024, 10, 2})}, {"DataNascita", automationDate({1940, 1, 1})}});
    const auto book = saveAndRead(w.get(), "full.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    QCOMPARE(sheetstest::rowTexts(cells, 3), header);
    // The record's row is exactly as wide as the titles.
    QCOMPARE(sheetstest::rowTexts(cells, 4).size(), header.size());
}

// Region "090" gives the influenza full layout with Codice cat: 22 columns. The Categoria column
// shows the description rather than the raw code.
void TstSheetsVaccinations::fullLayoutValues()
{
    auto w = m_s.start(QStringLiteral("090"));
    ClientDataSet &ds = *w->ClientDSQuorvel();
    sheetstest::appendRecord(ds, vaccinationFields("Bianchi"),
                             {{"Data", automationDate({2024, 10, 2})}, {"DataNascita", automationDate({1940, 3, 5})}});
    auto second = vaccinationFields("D'Àngelo");
    second += Texts{{"Lotto", "XY9"}, {"vaccino_fornito_da_asl", ""}, {"Categoria", "A99"}, {"Nome", "Niccolò"}};
    sheetstest::appendRecord(ds, second, {{"Data", automationDate({2024, 10, 3})}});

    const auto book = saveAndRead(w.get(), "valori.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(xlsreadback::sheets(book).size(), 1);
    QCOMPARE(xlsreadback::sheetName(book, 0), QStringLiteral("Vaccinazioni"));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    QVERIFY(sheetstest::allText(cells));
    QCOMPARE(sheetstest::usedRows(cells), (QList<int>{1, 3, 4, 5}));
    QCOMPARE(sheetstest::rowTexts(cells, 1), QStringList{kPeriod + kTitleTail});
    // Expected order after Età: Categoria, Codice cat, Nota, Minsan, Farmaco, Lotto, Scadenza,
    // Acquistato, Eseguito, Residenza (from comment_residenza's sibling field comune_residenza),
    // Indirizzo (the full address), Telefono, Cellulare, Email.
    QCOMPARE(sheetstest::rowTexts(cells, 4),
             (QStringList{"1", "02-10-2024", "BNCLCU40A41L103Z", "Bianchi", "Lucia", "F", "05-03-1940", "84",
                          "Soggetti di età pari o superiore a 60 anni", "2.m", "prima dose", "012345678", "Vaxigrip Tetra",
                          "AB1234", "31-12-2025", "NO", "Eseguito in office", "Teramo", "Via Roma 1 64100 Teramo (TE)",
                          "0861 123456", "333 1234567", "lucia@example.org"}));
    // An empty birth date, a lot without expiry, not supplied by the health authority, a category
    // outside the table of region "090".
    const QStringList row2 = sheetstest::rowTexts(cells, 5);
    // Indices follow that order: 6 is DataNascita, 9 is Codice cat, 13 is Lotto, 14 is Scadenza
    // and 15 is Acquistato.
    QCOMPARE(row2.value(0), QStringLiteral("2"));
    QCOMPARE(row2.value(3), QStringLiteral("D'Àngelo"));
    QCOMPARE(row2.value(4), QStringLiteral("Niccolò"));
    QCOMPARE(row2.value(6), QStringLiteral("30-12-1899"));
    QCOMPARE(row2.value(9), QString());
    QCOMPARE(row2.value(13), QStringLiteral("XY9"));
    QCOMPARE(row2.value(14), QString());
    QCOMPARE(row2.value(15), QStringLiteral("SI"));

    // Same caption and flags as the eligible-patients confirmation.
    const auto saved = sheetstest::savedBoxes(m_s.ui());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].text, QStringLiteral("Salvato in: ") + path("valori.xls"));
    QCOMPARE(saved[0].caption, QStringLiteral("Export vaccinazioni"));
    QCOMPARE(saved[0].flags, mb::OK);
    QCOMPARE(saved[0].owner, w.get());
}

// Clicking the tetanus campaign before appending leaves the record in place and switches the
// export to the list layout.
void TstSheetsVaccinations::listLayoutValues()
{
    auto w = m_s.start();
    sheetstest::click(w.get(), "chk_tetano");
    ClientDataSet &ds = *w->ClientDSQuorvel();
    auto fields = vaccinationFields("Bianchi");
    fields += Texts{{"Fascia", ""}, {"Età", "47"}};
    sheetstest::appendRecord(ds, fields, {{"Data", automationDate({2024, 9, 30})}, {"DataNascita", automationDate({1977, 6, 1})}});
    // The count of vaccinations is set to the one appended record before saving.
    w->SetnVac(1);

    const auto book = saveAndRead(w.get(), "lista.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(xlsreadback::sheetName(book, 0), QStringLiteral("Vaccinazioni"));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    QVERIFY(sheetstest::allText(cells));
    // The list layout carries no vitamin-D wording and no category.
    QCOMPARE(sheetstest::rowTexts(cells, 1), QStringList{kPeriod + kTitleTail});
    QCOMPARE(sheetstest::rowTexts(cells, 3), kListHeader);
    QCOMPARE(sheetstest::rowTexts(cells, 4),
             (QStringList{"1", "30-09-2024", "BNCLCU40A41L103Z", "Bianchi", "Lucia", "F", "01-06-1977", "47", "prima dose",
                          "012345678", "Vaxigrip Tetra", "AB1234", "31-12-2025", "Eseguito in office",
                          "Via Roma 1 64100 Teramo (TE)", "0861 123456", "333 1234567", "lucia@example.org"}));
    QCOMPARE(sheetstest::savedBoxes(m_s.ui()).size(), 1);
}

// The two layouts map luogo_esecuzione differently. Full: "0" is NON Eseguito, "1" office, "2"
// domicilio, "3" RSA, and anything else "Altro". List: "1" office, "2" domicilio, "4" NON
// Eseguito, and anything else, including "0" and empty, "Eseguito in RSA".
void TstSheetsVaccinations::placeOfExecution()
{
    const QStringList places{"0", "1", "2", "3", "4", "", "9", "X"};
    const QStringList full{"NON Eseguito", "Eseguito in office", "Eseguito a domicilio", "Eseguito in RSA",
                           "Altro", "Altro", "Altro", "Altro"};
    const QStringList list{"Eseguito in RSA", "Eseguito in office", "Eseguito a domicilio", "Eseguito in RSA",
                           "NON Eseguito", "Eseguito in RSA", "Eseguito in RSA", "Eseguito in RSA"};
    auto w = m_s.start();
    // Dates one day apart keep the record with place i in row 4 + i, since the sheet goes by date.
    const auto fill = [&] {
        for (int i = 0; i < places.size(); ++i)
            sheetstest::appendRecord(*w->ClientDSQuorvel(), vaccinationFields("P" + QString::number(i), places[i]),
                                     {{"Data", automationDate(QDate(2024, 10, 1).addDays(i))}});
        w->SetnVac(int(places.size()));
    };
    fill();
    auto book = saveAndRead(w.get(), "completo.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    // Column 15 is Eseguito in the full layout without Codice cat.
    for (int i = 0; i < places.size(); ++i)
        QCOMPARE(sheetstest::rowTexts(xlsreadback::cells(book, 0), 4 + i).value(15), full[i]);

    sheetstest::click(w.get(), "chk_meningococco"); // empties the dataset
    fill();
    book = saveAndRead(w.get(), "lista.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    // Column 13 is Eseguito in the list layout.
    for (int i = 0; i < places.size(); ++i)
        QCOMPARE(sheetstest::rowTexts(xlsreadback::cells(book, 0), 4 + i).value(13), list[i]);
}

// The campaign word varies: "Covid" is capitalised and zoster becomes "herpes zoster". The two
// list-layout campaigns propose a fixed name with no code or date.
void TstSheetsVaccinations::proposedNames_data()
{
    QTest::addColumn<QString>("campaign");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("influenza") << "chk_influenza" << kCf + "_influenza_pazienti_vaccinati_2024-11-15.xls";
    QTest::newRow("influenza and vitamin D") << "chk_influenza_vit_D" << kCf + "_influenza_pazienti_vaccinati_2024-11-15.xls";
    QTest::newRow("pneumococcal") << "chk_pneumococco" << kCf + "_pneumococco_pazienti_vaccinati_2024-11-15.xls";
    QTest::newRow("Covid") << "chk_covid" << kCf + "_Covid_pazienti_vaccinati_2024-11-15.xls";
    QTest::newRow("zoster") << "chk_zoster" << kCf + "_herpes zoster_pazienti_vaccinati_2024-11-15.xls";
    QTest::newRow("meningococcal") << "chk_meningococco" << "Vaccinazioni.xls";
    QTest::newRow("tetanus") << "chk_tetano" << "Vaccinazioni.xls";
}

// As in the eligible-patients export: cancelled, with only the dialog settings checked.
void TstSheetsVaccinations::proposedNames()
{
    QFETCH(QString, campaign);
    QFETCH(QString, proposed);
    auto w = m_s.start();
    sheetstest::click(w.get(), campaign.toLatin1().constData());
    m_s.ui().clear();
    w->btn_saveClick(); // cancelled
    const auto dialogs = sheetstest::saveDialogs(m_s.ui());
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs[0].fileName, proposed);
    QCOMPARE(dialogs[0].title, QStringLiteral("Report"));
    QCOMPARE(dialogs[0].filter, QStringLiteral("File excel|*.xls"));
    QCOMPARE(dialogs[0].initialDir, QStringLiteral(".\\"));
    QCOMPARE(dialogs[0].defaultExt, QString());
    QCOMPARE(dialogs[0].owner, w.get());
}

// Each extension case runs once per layout, influenza for the full one and tetanus for the list
// one.
void TstSheetsVaccinations::chosenNameExtension_data()
{
    QTest::addColumn<QString>("campaign");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    for (const char *campaign : {"chk_influenza", "chk_tetano"}) {
        QTest::addRow("%s, no extension", campaign) << campaign << "report" << "report.xls";
        QTest::addRow("%s, upper case", campaign) << campaign << "report.XLS" << "report.XLS";
        QTest::addRow("%s, xlsx", campaign) << campaign << "report.xlsx" << "report.xlsx.xls";
        QTest::addRow("%s, other extension", campaign) << campaign << "report.txt" << "report.txt.xls";
    }
}

void TstSheetsVaccinations::chosenNameExtension()
{
    QFETCH(QString, campaign);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    auto w = m_s.start();
    sheetstest::click(w.get(), campaign.toLatin1().constData());
    m_s.ui().saveAnswers << path(chosen);
    w->btn_saveClick();
    QVERIFY(QFile::exists(path(written)));
    QCOMPARE(QDir(m_s.outputFolder()).entryList(QDir::Files), QStringList{written});
    QVERIFY(xlsreadback::readWithXlrd(path(written)).ok);
    const auto saved = sheetstest::savedBoxes(m_s.ui());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].text, QStringLiteral("Salvato in: ") + path(written));
}

// The session's starting campaign and region give the full layout. No records means only the title
// and header rows.
void TstSheetsVaccinations::emptyExtraction()
{
    auto w = m_s.start();
    const auto book = saveAndRead(w.get(), "vuoto.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    QCOMPARE(sheetstest::usedRows(cells), (QList<int>{1, 3}));
    // 21 = 8 head titles + Categoria + Nota + 11 vaccination titles. That is the full layout
    // without Dose or Codice cat.
    QCOMPARE(sheetstest::rowTexts(cells, 3).size(), 21);
    QCOMPARE(sheetstest::savedBoxes(m_s.ui()).size(), 1);
}

// Three records are appended before the campaign click and differ in Nota and Fascia. Only
// "Tenuto", with "consegnata Vitamina D" and band 65, reaches the sheet. "vit d" in band 8 and
// plain "vitamina" are left out.
void TstSheetsVaccinations::vitaminDView()
{
    auto w = m_s.start();
    ClientDataSet &ds = *w->ClientDSQuorvel();
    auto kept = vaccinationFields("Tenuto");
    kept += Texts{{"Nota", "consegnata Vitamina D"}};
    auto otherBand = vaccinationFields("Fascia");
    otherBand += Texts{{"Nota", "vit d"}, {"Fascia", "8"}};
    auto noD = vaccinationFields("Senza");
    noD += Texts{{"Nota", "vitamina"}};
    sheetstest::appendRecord(ds, otherBand, {{"Data", automationDate({2024, 10, 1})}});
    sheetstest::appendRecord(ds, kept, {{"Data", automationDate({2024, 10, 2})}});
    sheetstest::appendRecord(ds, noD, {{"Data", automationDate({2024, 10, 3})}});
    sheetstest::click(w.get(), "chk_influenza_vit_D");
    QVERIFY(w->vitaminaD());

    const auto book = saveAndRead(w.get(), "vitd.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    // The vitamin-D view adds its wording between the period and the title tail.
    QCOMPARE(sheetstest::rowTexts(cells, 1),
             QStringList{kPeriod + QStringLiteral(" e consegna delle fiale di vitamina D3") + kTitleTail});
    QCOMPARE(sheetstest::usedRows(cells), (QList<int>{1, 3, 4}));
    QCOMPARE(sheetstest::rowTexts(cells, 4).value(3), QStringLiteral("Tenuto"));
}

// Cancel is checked for both layouts. Neither a box nor a recorded exception may appear, and the
// folder stays empty.
void TstSheetsVaccinations::cancelWritesNothing()
{
    auto w = m_s.start();
    sheetstest::appendRecord(*w->ClientDSQuorvel(), vaccinationFields("Bianchi"), {{"Data", automationDate({2024, 10, 2})}});
    for (const char *campaign : {"chk_influenza", "chk_meningococco"}) {
        sheetstest::click(w.get(), campaign);
        m_s.ui().clear();
        w->btn_saveClick();
        QCOMPARE(sheetstest::saveDialogs(m_s.ui()).size(), 1);
        QVERIFY(m_s.ui().messageBoxes().isEmpty());
        QVERIFY(m_s.ui().exceptions().isEmpty());
    }
    QVERIFY(QDir(m_s.outputFolder()).isEmpty());
}

void TstSheetsVaccinations::failedSaveIsNotReportedAsSaved()
{
    auto w = m_s.start();
    sheetstest::appendRecord(*w->ClientDSQuorvel(), vaccinationFields("Bianchi"), {{"Data", automationDate({2024, 10, 2})}});
    // The subfolder does not exist, so the writer cannot create the file.
    const QString missing = path(QStringLiteral("manca/report.xls"));
    m_s.ui().saveAnswers << missing;
    w->btn_saveClick();
    QVERIFY(!QFile::exists(missing));
    // The writer tells why; nothing claims the file was saved.
    QCOMPARE(m_s.ui().messageBoxes().size(), 1);
    QVERIFY(sheetstest::savedBoxes(m_s.ui()).isEmpty());

    // The next export starts afresh and succeeds.
    m_s.ui().clear();
    // A new answer and a successful save show that the failed attempt left nothing behind that
    // would block the next one.
    const auto book = saveAndRead(w.get(), "report.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(sheetstest::usedRows(xlsreadback::cells(book, 0)), (QList<int>{1, 3, 4}));
    QCOMPARE(sheetstest::savedBoxes(m_s.ui()).size(), 1);
}

// Unlike the eligible export, a closed dataset here ends in one recorded exception rather than a
// message box. The title and header rows already written stay readable.
void TstSheetsVaccinations::errorWhileWritingKeepsWhatWasWritten()
{
    auto w = m_s.start();
    w->ClientDSQuorvel()->close(); // every read of the dataset now raises
    m_s.ui().saveAnswers << path("parziale.xls");
    w->btn_saveClick();
    QCOMPARE(m_s.ui().exceptions().size(), 1);
    QVERIFY(sheetstest::savedBoxes(m_s.ui()).isEmpty());
    const auto book = xlsreadback::readWithXlrd(path("parziale.xls"));
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(sheetstest::usedRows(xlsreadback::cells(book, 0)), (QList<int>{1, 3}));
}

// The host is built for region "090". P1's vaccination is a refusal, marked by flagVari "X" and a
// refusal code; P2's is an ordinary one.
void TstSheetsVaccinations::refusalsFullLayout()
{
    auto &b = m_s.host(QStringLiteral("090")).builder();
    b.addPatient(sheetstest::patient("P1", "Verdi", "Anna", "1950-05-05"));
    b.addPatient(sheetstest::patient("P2", "Neri", "Ugo", "1948-01-01"));
    auto refusal = sheetstest::vaccination("P1", "IADV", "2024-10-10");
    refusal.flagVari = QStringLiteral("X");
    refusal.codiceNoVax = QStringLiteral("RIF-01");
    refusal.categoria = QStringLiteral("A02");
    refusal.categoriaNome = QStringLiteral("Malattie croniche");
    refusal.nota = QStringLiteral("non vuole");
    b.addVaccination(refusal);
    b.addVaccination(sheetstest::vaccination("P2", "IADV", "2024-10-11")); // given, not a refusal
    auto w = m_s.start();
    // Extracting refusals turns on NoVax and loads only P1's record.
    w->btn_EstraiNoVaxClick();
    QVERIFY(w->NoVax());
    QCOMPARE(w->ClientDSQuorvel()->recordCount(), 1);
    // The first save is cancelled only to capture the proposed name, which gains "NoVax" after
    // "vaccinati". The real save follows.
    m_s.ui().clear();
    w->btn_saveClick();
    const auto dialogs = sheetstest::saveDialogs(m_s.ui());
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs[0].fileName, kCf + "_influenza_pazienti_vaccinatiNoVax_2024-11-15.xls");

    const auto book = saveAndRead(w.get(), "rifiuti.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    QCOMPARE(sheetstest::rowTexts(cells, 1), QStringList{kPeriod + " NON EFFETTUATE" + kTitleTail});
    // The refusal layout drops the vaccination columns and ends with the reason: 12 columns in
    // all. Category "A02" gives code "2" in column 9.
    QCOMPARE(sheetstest::rowTexts(cells, 3), kFullHead + QStringList({"Categoria", "Codice cat", "Nota", "Motivazione rifiuto"}));
    const QStringList row = sheetstest::rowTexts(cells, 4);
    QCOMPARE(row.size(), 12);
    QCOMPARE(row.value(3), QStringLiteral("Verdi"));
    QCOMPARE(row.value(8), QStringLiteral("Malattie croniche"));
    QCOMPARE(row.value(9), QStringLiteral("2"));
    QCOMPARE(row.value(10), QStringLiteral("non vuole"));
    QCOMPARE(row.value(11), QStringLiteral("RIF-01"));
}

// Meningococcal refusals use the list layout, cut after Nota and followed by the reason, for 10
// columns. The proposed name is "VaccinazioniNoVax.xls".
void TstSheetsVaccinations::refusalsListLayout()
{
    auto &b = m_s.host().builder();
    b.addPatient(sheetstest::patient("P1", "Verdi", "Anna", "1990-05-05"));
    auto refusal = sheetstest::vaccination("P1", "0013", "2024-10-10");
    refusal.flagVari = QStringLiteral("X");
    refusal.codiceNoVax = QStringLiteral("RIF-02");
    b.addVaccination(refusal);
    auto w = m_s.start();
    sheetstest::click(w.get(), "chk_meningococco");
    w->btn_EstraiNoVaxClick();
    QCOMPARE(w->nVac(), 1);
    m_s.ui().clear();
    w->btn_saveClick();
    QCOMPARE(sheetstest::saveDialogs(m_s.ui()).value(0).fileName, QStringLiteral("VaccinazioniNoVax.xls"));

    const auto book = saveAndRead(w.get(), "rifiuti.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    QCOMPARE(sheetstest::rowTexts(cells, 1), QStringList{kPeriod + " NON EFFETTUATE" + kTitleTail});
    // Titles and values stay aligned: both end with the reason of the refusal.
    QCOMPARE(sheetstest::rowTexts(cells, 3), kListHeader.mid(0, 9) + QStringList({"Motivazione rifiuto"}));
    const QStringList row = sheetstest::rowTexts(cells, 4);
    QCOMPARE(row.size(), 10);
    QCOMPARE(row.value(1), QStringLiteral("10-10-2024"));
    QCOMPARE(row.value(6), QStringLiteral("05-05-1990"));
    QCOMPARE(row.value(7), QStringLiteral("34"));
    QCOMPARE(row.value(9), QStringLiteral("RIF-02"));
}

// Loading through btn_CaricaClick with the Covid campaign in region "090" sets bNuovoPat. That
// adds the kNewServer columns.
void TstSheetsVaccinations::newerServerCovidRegion090()
{
    auto &b = m_s.host(QStringLiteral("090")).builder();
    b.addPatient(sheetstest::patient("P1", "Verdi", "Anna", "1950-05-05"));
    auto v = sheetstest::vaccination("P1", "CO01", "2024-10-10");
    v.numeroRichiamo = QStringLiteral("3");
    v.categoria = QStringLiteral("A08");
    v.categoriaNome = QStringLiteral("Operatori sanitari");
    v.sani = QStringLiteral("S1");
    v.saniReg = QStringLiteral("R1");
    v.saniDescrizione = QStringLiteral("Sanità");
    v.cond = QStringLiteral("C1");
    v.condReg = QStringLiteral("RC1");
    v.condDescrizione = QStringLiteral("Condizione à");
    v.luogo = QStringLiteral("2");
    b.addVaccination(v);
    auto w = m_s.start();
    sheetstest::click(w.get(), "chk_covid");
    w->btn_CaricaClick();
    QVERIFY(w->bNuovoPat());
    QCOMPARE(w->ClientDSQuorvel()->recordCount(), 1);

    const auto book = saveAndRead(w.get(), "covid.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    const QStringList header = kFullHead + QStringList{"Dose", "Categoria", "Codice cat", "Nota"} + kFullVaccination + kNewServer;
    // 31 = 8 head + Dose, Categoria, Codice cat, Nota + 11 vaccination + 8 newer-server titles.
    QCOMPARE(header.size(), 31);
    QCOMPARE(sheetstest::rowTexts(cells, 3), header);
    const QStringList row = sheetstest::rowTexts(cells, 4);
    QCOMPARE(row.size(), 31);
    // Dose shows numeroRichiamo. Categoria shows the name, and Codice cat is decoded from "A08".
    // Column 17 is Eseguito, where luogo "2" reads "Eseguito a domicilio".
    QCOMPARE(row.value(8), QStringLiteral("3"));
    QCOMPARE(row.value(9), QStringLiteral("Operatori sanitari"));
    QCOMPARE(row.value(10), QStringLiteral("2.l"));
    QCOMPARE(row.value(17), QStringLiteral("Eseguito a domicilio"));
    // From column 23 onward the raw category code and the newer-server fields appear as loaded,
    // accented text included.
    QCOMPARE(row.mid(23), (QStringList{"A08", "Operatori sanitari", "S1", "R1", "Sanità", "C1", "RC1", "Condizione à"}));
}

void TstSheetsVaccinations::rowsByDateAfterASummary_data()
{
    QTest::addColumn<bool>("workbook"); // the band workbook, else the summary XML
    QTest::newRow("band workbook") << true;
    QTest::newRow("summary of vaccinations") << false;
}

void TstSheetsVaccinations::rowsByDateAfterASummary()
{
    // Vaccine codes in the opposite order of the dates: the summaries walk by vaccine code, the
    // spreadsheet that follows still goes by date.
    QFETCH(bool, workbook);
    auto w = m_s.start();
    ClientDataSet &ds = *w->ClientDSQuorvel();
    const struct {
        const char *cognome, *tipo;
        QDate data;
    } rows[] = {{"Terzo", "AAAA", {2024, 10, 30}}, {"Primo", "IADV", {2024, 10, 1}}, {"Secondo", "FLU2", {2024, 10, 15}}};
    for (const auto &r : rows) {
        Texts fields = vaccinationFields(QString::fromLatin1(r.cognome));
        fields << std::pair(QStringLiteral("Tipo"), QString::fromLatin1(r.tipo));
        sheetstest::appendRecord(ds, fields, {{"Data", automationDate(r.data)}});
    }
    w->Fascia()->SetTipo(VAC_INFLUENZA);
    // The band workbook is saved through its own dialog answer and confirmed once. The XML summary
    // only needs to produce a file name.
    if (workbook) {
        m_s.ui().saveAnswers << path("fasce.xls");
        w->SalvaRiepilogoExcel();
        QCOMPARE(sheetstest::savedBoxes(m_s.ui()).size(), 1);
    } else {
        w->CreaXmlRiepilogo();
        QVERIFY(!w->FileXml().isEmpty());
    }

    const auto book = saveAndRead(w.get(), "dopo.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    QStringList order;
    // Column 3 is the surname in rows 4 to 6, so the order read is the order of the dates.
    for (int r = 4; r <= 6; ++r)
        order << sheetstest::rowTexts(cells, r).value(3);
    QCOMPARE(order, (QStringList{"Primo", "Secondo", "Terzo"}));
}

QTEST_MAIN(TstSheetsVaccinations)
#include "tst_sheets_vaccinations.moc"
