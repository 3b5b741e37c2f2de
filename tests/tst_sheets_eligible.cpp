// The spreadsheet of eligible patients ("Salva Excel..." of the eligible-patients view), read back
// with xlrd.
#include "sheets_fixture.h"
#include "xlsreadback.h"

#include <QtTest>

using namespace platform;
using sheetstest::automationDate;
using sheetstest::Texts;

namespace {

// The code that every proposed file name begins with, followed by an underscore; the same text
// also closes the title row.
const QString kCf = QStringLiteral("RSSGPP60A01H501X");
// The whole title row is this one string, and it sits in a single cell, since the sheet has no
// merged cells.
const QString kTitle = QStringLiteral("Vaccinabili - Dr Niccolò Rossi CF: RSSGPP60A01H501X");
// Eighteen titles make up row 3. Record rows start at row 4, and row 2 stays empty. A record row
// may be shorter than this list, because empty trailing cells are not written.
const QStringList kHeader{"Nr.", "CodiceFiscale", "Cognome", "Nome", "Sesso", "DataNascita", "Età", "Telefono", "Cellulare",
                          "Email", "Indirizzo", "Comune", "CAP", "Fascia", "Cat", "Diagnosi", "Esenzione", "DataVaccinazione"};

// The CodiceFiscale value is "CF" plus the first three letters of the surname in upper case. So
// "Zanni" gives "CFZAN", and "D'Àvila" gives "CFD'À", apostrophe and accent kept.
Texts eligibleFields(const QString &cognome, const QString &nome)
{
    // Not every field reaches the sheet. ICD9 has no column. The Indirizzo column shows Via rather
    // than the full address. The Email column is filled from the field spelled "EMail".
    return {{"CodiceFiscale", "CF" + cognome.left(3).toUpper()},
            {"Cognome", cognome},
            {"Nome", nome},
            {"Sesso", "M"},
            {"ICD9", "250.00"},
            {"Diagnosi", "Diabete mellito"},
            {"Esenzione", "013"},
            {"Età", "47"},
            {"Fascia", "18"},
            {"Cat", "2"},
            {"Telefono", "0861 1"},
            {"Cellulare", "333 1"},
            {"EMail", "a@example.org"},
            {"Indirizzo", "Via Po 3 64100 Teramo (TE)"},
            {"DataVaccinazione", "2024-10-20"},
            {"Via", "Via Po 3"},
            {"CAP", "64100"},
            {"Comune", "Teramo"}};
}

} // namespace

// Each slot drives the window's eligible-patients save. It then checks the file written, the save
// dialog it opened and the message boxes it showed.
class TstSheetsEligible : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void workbook();
    void proposedNames_data();
    void proposedNames();
    void chosenNameExtension_data();
    void chosenNameExtension();
    void emptyList();
    void listEmptiedByACampaignChange();
    void cancelWritesNothing();
    void failedSaveIsNotReportedAsSaved();
    void errorIsShownAndWhatWasWrittenIsSaved();
    void afterASearch();

private:
    // Hands the eligible-list save handler and a file name to the session helper. The result
    // carries ok and problem, and it feeds every xlsreadback accessor below.
    xlsreadback::Result saveAndRead(TfrmMain *w, const QString &name)
    {
        return m_s.saveAndRead(w, &TfrmMain::btn_Salva_VaccinabiliClick, name);
    }
    // Names are resolved inside the session's output folder, the same folder the directory
    // listings below inspect.
    QString path(const QString &name) const { return m_s.path(name); }

    sheetstest::Session m_s;
};

// Registration runs once for the whole run, before the first init.
void TstSheetsEligible::initTestCase() { apptest::registerObjects(); }

// QtTest calls init before every test function and cleanup after it.
void TstSheetsEligible::init() { m_s.init(); }

void TstSheetsEligible::cleanup() { m_s.cleanup(); }

void TstSheetsEligible::workbook()
{
    auto w = m_s.start();
    ClientDataSet &ds = *w->PazientiDS();
    // Appended out of order: the dataset lists them by surname and first name.
    sheetstest::appendRecord(ds, eligibleFields("Zanni", "Ugo"), {{"DataNascita", automationDate({1977, 2, 3})}});
    // Appended second, yet expected in row 4 as number 1, because "D'Àvila" sorts before "Zanni".
    // Clearing Esenzione and DataVaccinazione shortens its row to sixteen cells.
    Texts second = eligibleFields("D'Àvila", "Niccolò");
    second += Texts{{"Esenzione", ""}, {"DataVaccinazione", ""}, {"Cat", "1"}, {"Età", "89"}};
    sheetstest::appendRecord(ds, second); // no birth date: the zero date

    const auto book = saveAndRead(w.get(), "vaccinabili.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(xlsreadback::sheets(book).size(), 1);
    QCOMPARE(xlsreadback::sheetName(book, 0), QStringLiteral("Vaccinabili"));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    // Every cell is text, including the row number and the age.
    QVERIFY(sheetstest::allText(cells));
    QVERIFY(xlsreadback::merged(book, 0).isEmpty());
    // Row 2 is unused, so the list [1, 3, 4, 5] proves there is a title row, a header row and
    // exactly two record rows.
    QCOMPARE(sheetstest::usedRows(cells), (QList<int>{1, 3, 4, 5}));
    QCOMPARE(sheetstest::rowTexts(cells, 1), QStringList{kTitle});
    QCOMPARE(sheetstest::rowTexts(cells, 3), kHeader);
    // Birth dates are written as dd-MM-yyyy. The record without one shows the zero date's text
    // rather than an empty cell.
    QCOMPARE(sheetstest::rowTexts(cells, 4),
             (QStringList{"1", "CFD'À", "D'Àvila", "Niccolò", "M", "30-12-1899", "89", "0861 1", "333 1", "a@example.org",
                          "Via Po 3", "Teramo", "64100", "18", "1", "Diabete mellito"}));
    QCOMPARE(sheetstest::rowTexts(cells, 5),
             (QStringList{"2", "CFZAN", "Zanni", "Ugo", "M", "03-02-1977", "47", "0861 1", "333 1", "a@example.org",
                          "Via Po 3", "Teramo", "64100", "18", "2", "Diabete mellito", "013", "2024-10-20"}));

    // Exactly one confirmation box appears. It names the full path of the file and has its
    // caption, OK flags and the window as owner.
    const auto saved = sheetstest::savedBoxes(m_s.ui());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].text, QStringLiteral("Salvato in: ") + path("vaccinabili.xls"));
    QCOMPARE(saved[0].caption, QStringLiteral("Export vaccinazioni"));
    QCOMPARE(saved[0].flags, mb::OK);
    QCOMPARE(saved[0].owner, w.get());
    // No other message box was shown besides the confirmation.
    QCOMPARE(m_s.ui().messageBoxes().size(), 1);
}

// Both influenza variants propose the same name; only pneumococcal differs.
void TstSheetsEligible::proposedNames_data()
{
    QTest::addColumn<QString>("campaign");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("influenza") << "chk_influenza" << kCf + "_influenza_pazienti_vaccinabili.xls";
    QTest::newRow("influenza and vitamin D") << "chk_influenza_vit_D" << kCf + "_influenza_pazienti_vaccinabili.xls";
    QTest::newRow("pneumococcal") << "chk_pneumococco" << kCf + "_pneumococco_pazienti_vaccinabili.xls";
}

// No save answer is queued, so the dialog is cancelled. Only the settings it was opened with are
// checked.
void TstSheetsEligible::proposedNames()
{
    QFETCH(QString, campaign);
    QFETCH(QString, proposed);
    auto w = m_s.start();
    sheetstest::click(w.get(), campaign.toLatin1().constData());
    // Clearing after the campaign click keeps any dialog from that click out of the count.
    m_s.ui().clear();
    w->btn_Salva_VaccinabiliClick(); // cancelled
    const auto dialogs = sheetstest::saveDialogs(m_s.ui());
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs[0].fileName, proposed);
    QCOMPARE(dialogs[0].title, QStringLiteral("Report"));
    QCOMPARE(dialogs[0].filter, QStringLiteral("File excel|*.xls"));
    // The dialog has no default extension. Adding ".xls" is left to the export, as
    // chosenNameExtension shows.
    QCOMPARE(dialogs[0].initialDir, QStringLiteral(".\\"));
    QCOMPARE(dialogs[0].defaultExt, QString());
    QCOMPARE(dialogs[0].owner, w.get());
}

// ".xls" is matched in any letter case and kept as typed. Any other ending, ".xlsx" included, gets
// ".xls" appended, so "elenco.xlsx" becomes "elenco.xlsx.xls".
void TstSheetsEligible::chosenNameExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "elenco" << "elenco.xls";
    QTest::newRow("upper case") << "elenco.XLS" << "elenco.XLS";
    QTest::newRow("mixed case") << "elenco.Xls" << "elenco.Xls";
    QTest::newRow("xlsx") << "elenco.xlsx" << "elenco.xlsx.xls";
}

void TstSheetsEligible::chosenNameExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    auto w = m_s.start();
    m_s.ui().saveAnswers << path(chosen);
    w->btn_Salva_VaccinabiliClick();
    // The folder holds only the written name, so no file under the chosen name was left beside it.
    QCOMPARE(QDir(m_s.outputFolder()).entryList(QDir::Files), QStringList{written});
    QVERIFY(xlsreadback::readWithXlrd(path(written)).ok);
    QCOMPARE(sheetstest::savedBoxes(m_s.ui()).value(0).text, QStringLiteral("Salvato in: ") + path(written));
}

// An empty dataset still yields the title and header rows and the usual confirmation.
void TstSheetsEligible::emptyList()
{
    auto w = m_s.start();
    const auto book = saveAndRead(w.get(), "vuoto.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QJsonArray cells = xlsreadback::cells(book, 0);
    QCOMPARE(sheetstest::usedRows(cells), (QList<int>{1, 3}));
    QCOMPARE(sheetstest::rowTexts(cells, 3), kHeader);
    QCOMPARE(sheetstest::savedBoxes(m_s.ui()).size(), 1);
}

// The record is appended before the campaign change. The rows [1, 3] show that the click emptied
// the dataset, so the sheet has no record rows.
void TstSheetsEligible::listEmptiedByACampaignChange()
{
    auto w = m_s.start();
    sheetstest::appendRecord(*w->PazientiDS(), eligibleFields("Zanni", "Ugo"));
    sheetstest::click(w.get(), "chk_pneumococco");
    const auto book = saveAndRead(w.get(), "pneumo.xls");
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(sheetstest::usedRows(xlsreadback::cells(book, 0)), (QList<int>{1, 3}));
}

// Cancelling opens the dialog once, shows no box and leaves the output folder empty.
void TstSheetsEligible::cancelWritesNothing()
{
    auto w = m_s.start();
    sheetstest::appendRecord(*w->PazientiDS(), eligibleFields("Zanni", "Ugo"));
    w->btn_Salva_VaccinabiliClick();
    QCOMPARE(sheetstest::saveDialogs(m_s.ui()).size(), 1);
    QVERIFY(m_s.ui().messageBoxes().isEmpty());
    QVERIFY(QDir(m_s.outputFolder()).isEmpty());
}

void TstSheetsEligible::failedSaveIsNotReportedAsSaved()
{
    auto w = m_s.start();
    sheetstest::appendRecord(*w->PazientiDS(), eligibleFields("Zanni", "Ugo"));
    // A directory takes the name "cartella.xls", so saving to it must fail.
    QVERIFY(QDir(m_s.outputFolder()).mkdir("cartella.xls"));
    // A missing folder; a name that is a folder.
    for (const QString &target : {path("manca/elenco.xls"), path("cartella.xls")}) {
        // Clearing per target lets each failed attempt count only its own boxes.
        m_s.ui().clear();
        m_s.ui().saveAnswers << target;
        w->btn_Salva_VaccinabiliClick();
        QCOMPARE(m_s.ui().messageBoxes().size(), 1); // the writer's own message
        QVERIFY(sheetstest::savedBoxes(m_s.ui()).isEmpty());
    }
    QVERIFY(!QFile::exists(path("manca/elenco.xls")));
    // entryList with QDir::Files skips the "cartella.xls" directory, so an empty list means no
    // file was written anywhere in the folder.
    QCOMPARE(QDir(m_s.outputFolder()).entryList(QDir::Files), QStringList());
}

// With the dataset closed, the failure is reported in one OK box that is not a confirmation. No
// exception escapes, and the file already holds the title and header rows.
void TstSheetsEligible::errorIsShownAndWhatWasWrittenIsSaved()
{
    auto w = m_s.start();
    w->PazientiDS()->close(); // every read of the dataset now raises
    m_s.ui().saveAnswers << path("parziale.xls");
    w->btn_Salva_VaccinabiliClick();
    const auto boxes = m_s.ui().messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(!boxes[0].text.isEmpty());
    QVERIFY(!boxes[0].text.startsWith(QLatin1String("Salvato in: ")));
    QCOMPARE(boxes[0].flags, mb::OK);
    QVERIFY(m_s.ui().exceptions().isEmpty());
    const auto book = xlsreadback::readWithXlrd(path("parziale.xls"));
    QVERIFY2(book.ok, qPrintable(book.problem));
    QCOMPARE(sheetstest::usedRows(xlsreadback::cells(book, 0)), (QList<int>{1, 3}));
}

// Here the list comes from a search over the host's patients rather than from appended records. P2
// is too young, so only P1 is listed.
void TstSheetsEligible::afterASearch()
{
    auto &b = m_s.host().builder();
    b.addPatient(sheetstest::patient("P1", "Verdi", "Anna", "1950-05-05"));   // 74: by age
    b.addPatient(sheetstest::patient("P2", "Bianchi", "Ugo", "1990-01-01"));  // 34: not eligible
    b.addVaccination(sheetstest::vaccination("P1", "IADV", "2024-10-10"));
    auto w = m_s.start();
    w->btn_vaccinabiliClick();
    QCOMPARE(w->PazientiDS()->recordCount(), 1);
    m_s.ui().saveAnswers << path("ricerca.xls");
    // The save is triggered by clicking the widget rather than calling the handler directly.
    sheetstest::click(w.get(), "btn_Salva_Vaccinabili");
    const auto book = xlsreadback::readWithXlrd(path("ricerca.xls"));
    QVERIFY2(book.ok, qPrintable(book.problem));
    const QStringList row = sheetstest::rowTexts(xlsreadback::cells(book, 0), 4);
    // These values come from the host's patient record, not from eligibleFields. The sex and the
    // padded CodiceFiscale are the patient fixture's.
    QCOMPARE(row.mid(0, 7), (QStringList{"1", "CFP1XXXXXXXXXXXX", "Verdi", "Anna", "F", "05-05-1950", "74"}));
    QCOMPARE(row.mid(10, 3), (QStringList{"Via Roma 1", "Teramo", "64100"}));
    // Column 14 is Cat and column 17 is DataVaccinazione. The latter holds the date of the
    // vaccination added for P1.
    QCOMPARE(row.value(14), QStringLiteral("1"));
    QCOMPARE(row.value(17), QStringLiteral("2024-10-10"));
    QCOMPARE(sheetstest::savedBoxes(m_s.ui()).size(), 1);
}

QTEST_MAIN(TstSheetsEligible)
#include "tst_sheets_eligible.moc"
