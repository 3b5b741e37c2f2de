// The regional registry file of region "130" ("Salva [CSV]..."): the clinic data dialog, the save
// dialog, the 29 fields of each line; read back byte by byte and with Python's csv module.
#include "clinic_dialog.h"
#include "sheets_fixture.h"
#include "testsupport.h"

#include "app/frmAmbulatorio.h"
#include "bridge/zt_wrap_quenbrik.h"

#include <QApplication>
#include <QDirIterator>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>

using namespace platform;
using apptest::answerClinicDialog;
using sheetstest::automationDate;
using sheetstest::Texts;

namespace {

// The signed-in doctor's fiscal code: it makes the proposed file name, follows the regional code
// in each record key, and fills the operator and doctor fiscal-code columns.
const QString kCf = QStringLiteral("RSSGPP60A01H501X");
// The 29 column names, with ";" between them and none after the last, ended by CR LF; an export
// with no records writes exactly these bytes.
const QByteArray kHeader =
    "Idexternal;Actioncode;Cfassistito;Idambulatorio;Codicestruttura;Dataerogazione;Idvaccino;Numerodose;Codiceaic;"
    "Numerolotto;Datascadenzalotto;Idsitoinoculazione;Idviasomministrazione;Note;Condesprischio;Avrrtregioneerogazione;"
    "Avrrtstatoerogazione;Avrrtcomuneerogazione;Avrrtluogoerogazionedesc;Operatorecf;Operatorenome;Operatorecognome;"
    "Aziendaoperatore;Codicepagamento;Cfmedico;Nomemedico;Cognomemedico;Aziendamedico;Tipovaccinatore\r\n";

// Upper-case hex of the Latin-1 bytes, the form the record key gives the host's identifiers:
// hex("P1") is "5031".
QString hex(const QString &text) { return QString::fromLatin1(text.toLatin1().toHex().toUpper()); }

// The file read with Python's csv module as a spreadsheet program reads it: Windows-1252, ";"
// between fields, and a '"' opening a quoted value (the file never quotes, so a '"' in a value would
// swallow the separators and lines after it).
QList<QStringList> readCsv(const QString &path)
{
    // newline='' leaves CR LF and quoting to the csv module; the rows go out as a JSON array of
    // string arrays.
    static const char *script =
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
        "    rows = list(csv.reader(f, delimiter=';'))\n"
        "json.dump(rows, sys.stdout)\n";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // A failure or a one-minute timeout only warns: the output then parses to no rows, so the
    // caller's row count fails instead.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("csv reader failed: %s", p.readAllStandardError().constData());
    QList<QStringList> rows;
    // Each JSON array becomes one row; the csv reader's fields are always strings.
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &f : row.toArray())
            fields << f.toString();
        rows << fields;
    }
    return rows;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // Either all bytes land or the whole test program stops, so no test runs against a
    // half-written earlier file.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// What a folder holds, hidden files included (a temporary file left behind would show here).
QStringList folderEntries(const QString &folder)
{
    // Sorted by name and without . and .., so a folder holding just the export compares equal to a
    // one-element list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The environment variable that makes the test program run the full-disk cases, in a child with
// a file-size limit.
constexpr char kFullDiskChild[] = "REGIONAL_FILE_FULL_DISK_CHILD";

// The signed-in window on a host whose region "130" has the municipalities Teramo and Pietà Alta.
std::unique_ptr<TfrmMain> startWithMunicipalities(sheetstest::Session &s, const QString &region = QStringLiteral("130"))
{
    // Both municipalities are added to the host before the window starts; they share region and
    // province and differ in code and name.
    hostdemo::Municipality teramo;
    teramo.istat = QStringLiteral("067041");
    teramo.nome = QStringLiteral("Teramo");
    teramo.siglaProvincia = QStringLiteral("TE");
    teramo.regione = QStringLiteral("130");
    s.host(region).builder().addMunicipality(teramo);
    hostdemo::Municipality pieta = teramo;
    pieta.istat = QStringLiteral("067099");
    // The accented name checks the Windows-1252 output, and it is what the clinic dialog finds
    // from "Pietà" in fileAfterAnExtraction.
    pieta.nome = QStringLiteral("Pietà Alta");
    s.host(region).builder().addMunicipality(pieta);
    // Returns the signed-in window; the caller owns it.
    return s.start(region);
}

} // namespace

// Each test starts a fresh session, fills the host or appends records to the grid, runs the save
// handler with queued dialog answers, then checks the file bytes, the rows parsed by the csv
// reader, message boxes, save dialogs and what the output folder holds.
class TstRegionalFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void convertiData_data();
    void convertiData();
    void codiceVaccinoRegione_data();
    void codiceVaccinoRegione();

    void fileAfterAnExtraction();
    void storedMunicipalityAndProposedName();
    void clinicDialogCancelled();
    void saveDialogCancelled();
    void emptyExtraction();
    void vitaminDView();
    void existingFileIsReplaced();
    void fileThatCannotBeDeleted();
    void fileThatCannotBeCreated_data();
    void fileThatCannotBeCreated();
    void fullDiskKeepsTheEarlierFile();
    void valueThatWouldBreakTheFormat_data();
    void valueThatWouldBreakTheFormat();
    void doctorsOwnValue_data();
    void doctorsOwnValue();
    void clinicsOwnValue();
    void refusalsAreNotSent();
    void rowsByDateAfterTheBandWorkbook();
    void onlyInfluenzaOfRegion130_data();
    void onlyInfluenzaOfRegion130();

private:
    // The region defaults to "130"; onlyInfluenzaOfRegion130 shows other regions leave the handler
    // inert.
    std::unique_ptr<TfrmMain> start(const QString &region = QStringLiteral("130"));
    QString path(const QString &name) const { return m_s.path(name); }
    // Runs the export with the clinic's municipality stored on the host and the given answer.
    void exportTo(TfrmMain *w, const QString &name);

    // Holds the host, the scripted answers and the output folder; init and cleanup run around each
    // test.
    sheetstest::Session m_s;
};

void TstRegionalFile::initTestCase() { apptest::registerObjects(); }

void TstRegionalFile::init() { m_s.init(); }

void TstRegionalFile::cleanup() { m_s.cleanup(); }

std::unique_ptr<TfrmMain> TstRegionalFile::start(const QString &region) { return startWithMunicipalities(m_s, region); }

// The stored option is Teramo's code, so the clinic dialog, answered with only true, keeps it; the
// handler is called directly, so the button's enabled state plays no part.
void TstRegionalFile::exportTo(TfrmMain *w, const QString &name)
{
    w->Quenbrik()->set_opzione(QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio"), QStringLiteral("067041"));
    answerClinicDialog(true);
    m_s.ui().saveAnswers << name;
    w->btn_save_csvClick();
}

// The rows expect position-based reading: with yyyy-mm-dd, "2025-6" has no day, month "6" and year
// "2025", so it gives "-6-2025"; separators are not checked, and an output pattern other than
// dd-mm-yyyy returns the input as it is.
void TstRegionalFile::convertiData_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("result");
    QTest::newRow("host date") << "2025-06-30" << "yyyy-mm-dd" << "dd-mm-yyyy" << "30-06-2025";
    QTest::newRow("empty") << "" << "yyyy-mm-dd" << "dd-mm-yyyy" << "";
    QTest::newRow("blank year") << "    -06-30" << "yyyy-mm-dd" << "dd-mm-yyyy" << "    -06-30";
    QTest::newRow("separators not looked at") << "2025/06/30" << "yyyy-mm-dd" << "dd-mm-yyyy" << "30-06-2025";
    QTest::newRow("short text") << "2025-6" << "yyyy-mm-dd" << "dd-mm-yyyy" << "-6-2025";
    QTest::newRow("other input format") << "30-06-2025" << "dd-mm-yyyy" << "dd-mm-yyyy" << "30-06-2025";
    QTest::newRow("other output format") << "2025-06-30" << "yyyy-mm-dd" << "dd/mm/yyyy" << "2025-06-30";
}

void TstRegionalFile::convertiData()
{
    QFETCH(QString, date);
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QString, result);
    // ConvertiData is static, so no window is needed.
    QCOMPARE(TfrmMain::ConvertiData(date, in, out), result);
}

// Region 130 maps codes to classes, an unknown or empty code gives a single space, and another
// region gives empty; the rows "001" and "3,00" expect the pneumococcal list to be tried before
// tetanus, and tetanus before meningococcal.
void TstRegionalFile::codiceVaccinoRegione_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("klass");
    QTest::newRow("influenza") << "130" << "IADV" << "INFL";
    QTest::newRow("pneumococcal") << "130" << "000Q" << "PCV";
    QTest::newRow("tetanus") << "130" << "0001" << "TET";
    QTest::newRow("meningococcal") << "130" << "0013" << "MCV";
    QTest::newRow("Covid") << "130" << "CO01" << "COVID";
    QTest::newRow("zoster") << "130" << "AHZ0" << "VARZV";
    QTest::newRow("in no list") << "130" << "ZZZZ" << " ";
    QTest::newRow("empty") << "130" << "" << " ";
    QTest::newRow("pneumococcal before the others") << "130" << "001" << "PCV";
    QTest::newRow("tetanus before meningococcal") << "130" << "3,00" << "TET";
    QTest::newRow("other region") << "090" << "IADV" << "";
}

void TstRegionalFile::codiceVaccinoRegione()
{
    QFETCH(QString, region);
    QFETCH(QString, code);
    QFETCH(QString, klass);
    // A window per row, since the result depends on the signed-in region.
    auto w = start(region);
    QCOMPARE(w->CodiceVaccinoRegione(code), klass);
}

void TstRegionalFile::fileAfterAnExtraction()
{
    auto &b = m_s.host().builder();
    b.addPatient(sheetstest::patient("P1", "Verdi", "Anna", "1950-05-05"));
    b.addPatient(sheetstest::patient("P2", "Neri", "Ugo", "1948-01-01"));
    // Both types land in class INFL; the first carries product code, lot and expiry, the second
    // carries dose 2 and none of the three, which stay empty fields.
    auto first = sheetstest::vaccination("P1", "IADV", "2024-10-10");
    first.minsan = QStringLiteral("012345678");
    first.lotto = QStringLiteral("AB1234");
    first.dataScadenzaLotto = QStringLiteral("2025-06-30");
    const QString firstId = b.addVaccination(first);
    auto second = sheetstest::vaccination("P2", "ISUB", "2024-10-12");
    second.numeroRichiamo = QStringLiteral("2");
    const QString secondId = b.addVaccination(second);
    auto w = start();
    // The extraction reads both vaccinations from the host into the grid and enables the save
    // button.
    w->btn_CaricaClick();
    QCOMPARE(w->ClientDSQuorvel()->recordCount(), 2);
    QVERIFY(apptest::child<QPushButton>(w.get(), "btn_save_csv")->isEnabled());

    // The municipality is looked up by name in the doctor's region and kept as a host option.
    answerClinicDialog(true, QStringLiteral("Pietà"));
    m_s.ui().saveAnswers << path("registro.csv");
    // Clicked through the widget, unlike exportTo, so the button's enabled state counts here.
    sheetstest::click(w.get(), "btn_save_csv");
    QCOMPARE(w->Quenbrik()->get_opzione(QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio")),
             QStringLiteral("067099"));
    QVERIFY(m_s.ui().messageBoxes().isEmpty());

    // The raw bytes show what the csv reader hides: no UTF-8 byte-order mark, and CR LF endings.
    const QByteArray raw = testsupport::fileBytes(path("registro.csv"));
    QVERIFY(raw.startsWith(kHeader));
    QVERIFY(!raw.startsWith("\xEF\xBB\xBF"));
    QVERIFY(raw.endsWith("\r\n"));
    // Three line ends for the header plus two records; equal counts of CR LF and LF mean there is
    // no bare LF.
    QCOMPARE(raw.count("\r\n"), 3);
    QCOMPARE(raw.count('\n'), 3);
    // Windows-1252: "à" and "ò" are one byte each.
    QVERIFY(raw.contains(";067099;Piet\xE0 Alta;"));
    QVERIFY(raw.contains(";Niccol\xF2;Rossi;"));

    const QList<QStringList> rows = readCsv(path("registro.csv"));
    QCOMPARE(rows.size(), 3);
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), 29);
    // Columns 11 to 28: empty site, route, note and risk condition; region 130; 100; the clinic's
    // municipality code and name; the doctor's fiscal code, name, surname and 130201 (region then
    // health authority, as the "1302<LF>01" case shows); 01; the same four doctor values; 3.
    const QStringList common{"", "", "", "", "130", "100", "067099", "Pietà Alta", kCf, "Niccolò", "Rossi", "130201", "01",
                             kCf, "Niccolò", "Rossi", "130201", "3"};
    // The key is regional code, fiscal code, date as yyyymmdd, then hex of the patient and
    // vaccination identifiers; then action 1, patient code, two empty clinic fields, date turned
    // to dd-mm-yyyy, class, dose 1, product, lot, and expiry turned from 2025-06-30 to 30-06-2025.
    QCOMPARE(rows[1],
             QStringList({"123456-" + kCf + "-20241010-" + hex("P1") + "-" + hex(firstId), "1", "CFP1XXXXXXXXXXXX", "", "",
                          "10-10-2024", "INFL", "1", "012345678", "AB1234", "30-06-2025"})
                 + common);
    // numeroRichiamo gives dose 2; the empty product fields still count, keeping 29 fields.
    QCOMPARE(rows[2],
             QStringList({"123456-" + kCf + "-20241012-" + hex("P2") + "-" + hex(secondId), "1", "CFP2XXXXXXXXXXXX", "", "",
                          "12-10-2024", "INFL", "2", "", "", ""})
                 + common);
}

void TstRegionalFile::storedMunicipalityAndProposedName()
{
    // There is no extraction, so the file is the header alone.
    auto w = start();
    exportTo(w.get(), path("MIO_FILE"));
    const auto dialogs = sheetstest::saveDialogs(m_s.ui());
    QCOMPARE(dialogs.size(), 1);
    // The period starts on 31 August 2024.
    QCOMPARE(dialogs[0].fileName, kCf + "_2024.csv");
    // The save dialog's title, filter, initial folder, default extension and owner are fixed
    // values.
    QCOMPARE(dialogs[0].title, QStringLiteral("Report"));
    QCOMPARE(dialogs[0].filter, QStringLiteral("File csv|*.csv"));
    // The initial folder is passed as the relative Windows path ".\\", not resolved.
    QCOMPARE(dialogs[0].initialDir, QStringLiteral(".\\"));
    QCOMPARE(dialogs[0].defaultExt, QString());
    QCOMPARE(dialogs[0].owner, w.get());
    // A name typed without extension is used as typed.
    const QList<QStringList> rows = readCsv(path("MIO_FILE"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(testsupport::fileBytes(path("MIO_FILE")), kHeader);
}

void TstRegionalFile::clinicDialogCancelled()
{
    auto w = start();
    answerClinicDialog(false);
    m_s.ui().saveAnswers << path("registro.csv");
    w->btn_save_csvClick();
    // Cancelling the clinic dialog ends the export before the save dialog, silently and with
    // nothing written.
    QVERIFY(sheetstest::saveDialogs(m_s.ui()).isEmpty());
    QVERIFY(m_s.ui().messageBoxes().isEmpty());
    QVERIFY(QDir(m_s.outputFolder()).isEmpty());
}

void TstRegionalFile::saveDialogCancelled()
{
    auto w = start();
    answerClinicDialog(true, QStringLiteral("Teramo"));
    w->btn_save_csvClick(); // no answer: the save dialog is cancelled
    // One save dialog was shown; cancelling it writes nothing and shows no box.
    QCOMPARE(sheetstest::saveDialogs(m_s.ui()).size(), 1);
    QVERIFY(m_s.ui().messageBoxes().isEmpty());
    QVERIFY(QDir(m_s.outputFolder()).isEmpty());
    // The municipality was stored all the same.
    QCOMPARE(w->Quenbrik()->get_opzione(QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio")),
             QStringLiteral("067041"));
}

void TstRegionalFile::emptyExtraction()
{
    auto w = start();
    // An extraction from a host with no vaccinations still writes the header, with no warning.
    w->btn_CaricaClick();
    exportTo(w.get(), path("vuoto.csv"));
    QCOMPARE(testsupport::fileBytes(path("vuoto.csv")), kHeader);
    QVERIFY(m_s.ui().messageBoxes().isEmpty());
}

void TstRegionalFile::vitaminDView()
{
    auto w = start();
    ClientDataSet &ds = *w->ClientDSQuorvel();
    // Two records are appended straight to the grid, band 65 and band 8, both noted "Vit. D"; with
    // the vitamin D view checked, only the band 65 one reaches the file, column 2 being
    // Cfassistito.
    sheetstest::appendRecord(ds, {{"CodiceFiscale", "TENUTO"}, {"Fascia", "65"}, {"Nota", "Vit. D"}, {"Tipo", "IADV"}},
                             {{"Data", automationDate({2024, 10, 1})}});
    sheetstest::appendRecord(ds, {{"CodiceFiscale", "ESCLUSO"}, {"Fascia", "8"}, {"Nota", "Vit. D"}, {"Tipo", "IADV"}},
                             {{"Data", automationDate({2024, 10, 2})}});
    sheetstest::click(w.get(), "chk_influenza_vit_D");
    exportTo(w.get(), path("vitd.csv"));
    const QList<QStringList> rows = readCsv(path("vitd.csv"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].value(2), QStringLiteral("TENUTO"));
}

void TstRegionalFile::existingFileIsReplaced()
{
    auto w = start();
    {
        QFile old(path("registro.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 5000 bytes, longer than the header, so any leftover of the old content would break the
        // byte comparison.
        old.write(QByteArray(5000, 'x'));
    }
    exportTo(w.get(), path("registro.csv"));
    QCOMPARE(testsupport::fileBytes(path("registro.csv")), kHeader);
    // Replacing an existing file is silent.
    QVERIFY(m_s.ui().messageBoxes().isEmpty());
    // Written beside it and renamed over it: no temporary file is left.
    QCOMPARE(folderEntries(m_s.outputFolder()), QStringList{"registro.csv"});
}

void TstRegionalFile::fileThatCannotBeDeleted()
{
    auto w = start();
    // A folder of that name cannot be deleted as a file.
    QVERIFY(QDir(m_s.outputFolder()).mkpath("occupato.csv/dentro"));
    exportTo(w.get(), path("occupato.csv"));
    const auto boxes = m_s.ui().messageBoxes();
    QCOMPARE(boxes.size(), 1);
    // The message names the full path.
    QCOMPARE(boxes[0].text, QStringLiteral("Non riesco a scrivere su ") + path("occupato.csv"));
    QCOMPARE(boxes[0].caption, QStringLiteral("Errore"));
    QCOMPARE(boxes[0].flags, mb::OK);
    QCOMPARE(boxes[0].owner, w.get());
    // The folder is still a folder, with its child: the export did not remove it.
    QVERIFY(QFileInfo(path("occupato.csv/dentro")).isDir());
}

void TstRegionalFile::fileThatCannotBeCreated_data()
{
    QTest::addColumn<QString>("name"); // in the output folder
    QTest::addColumn<bool>("readOnly"); // the output folder may not be written
    QTest::addColumn<QString>("reason");
    // Each way the file cannot be created gives its own Italian reason after ": "; 300 characters
    // is past the usual 255-byte limit for a name.
    QTest::newRow("missing folder") << "manca/registro.csv" << false << "la cartella non esiste";
    QTest::newRow("read-only folder") << "registro.csv" << true << "non si hanno i permessi per scrivere in quella cartella";
    QTest::newRow("name too long") << QString(300, QLatin1Char('r')) + ".csv" << false << "il nome del file è troppo lungo";
}

void TstRegionalFile::fileThatCannotBeCreated()
{
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    auto w = start();
    // Clears any earlier logged error, so the comparison below sees only this export's.
    tools::take_last_error();
    const QString target = path(name);
    {
        // The optional ends at the brace, before the checks, so the folder lock covers the export
        // only.
        std::optional<testsupport::ReadOnlyFolder> locked;
        if (readOnly)
            locked.emplace(m_s.outputFolder());
        exportTo(w.get(), target);
    }
    QVERIFY(!QFile::exists(target));
    QVERIFY(folderEntries(m_s.outputFolder()).isEmpty());
    // The logged error names the path; the box adds ": " and the reason.
    const QString error = QStringLiteral("Errore in salva file csv (") + target + QStringLiteral(")");
    QCOMPARE(tools::take_last_error(), error);
    // Success shows nothing, so the failure is told, with its reason in Italian.
    const auto boxes = m_s.ui().messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, error + QStringLiteral(": ") + reason);
    QCOMPARE(boxes[0].caption, QStringLiteral("Errore"));
}

void TstRegionalFile::fullDiskKeepsTheEarlierFile()
{
    // The cases run in a child process of this program, which ignores SIGXFSZ and limits the size
    // of the files it writes once its host is set up: a full disk without root.
    const testsupport::ChildRun child = testsupport::runThisProgram(kFullDiskChild, 180000);
    const QByteArray &output = child.output;
    QVERIFY2(child.succeeded, output.constData());
    QVERIFY2(output.contains("PASS   : TstRegionalFileFullDisk::writeOnAFullDisk(earlier file)"), output.constData());
    QVERIFY2(output.contains("PASS   : TstRegionalFileFullDisk::writeOnAFullDisk(no earlier file)"), output.constData());
}

void TstRegionalFile::valueThatWouldBreakTheFormat_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("column"); // as the message names it
    QTest::addColumn<QString>("shown");  // the value as the message shows it
    QTest::addColumn<QString>("advice"); // after the reason: what the doctor can do
    // Each row puts one offending character into one field of the second record; the shown value
    // writes control characters as <LF>, <CR>, <TAB> or <0xNN>, and is taken after conversion, so
    // the lot expiry "2025-06-3\x7f" reads "3<0x7F>-06-2025".
    const QString inTheGrid = QStringLiteral("Correggere il valore nella griglia e salvare di nuovo.");
    QTest::newRow("semicolon in the fiscal code") << "CodiceFiscale" << "AB;CD" << "Cfassistito (campo CodiceFiscale)" << "AB;CD" << inTheGrid;
    QTest::newRow("line feed in the lot") << "numero_lotto" << "L1\nL2" << "Numerolotto (campo numero_lotto)" << "L1<LF>L2" << inTheGrid;
    // A '"' opens a quoted value for a CSV reader, which then swallows the records after it.
    QTest::newRow("quote opening the lot") << "numero_lotto" << "\"AB123251231" << "Numerolotto (campo numero_lotto)"
                                           << "\"AB123251231" << inTheGrid;
    QTest::newRow("quote inside the product code") << "Minsan" << "LOT\"1" << "Codiceaic (campo Minsan)" << "LOT\"1" << inTheGrid;
    QTest::newRow("carriage return in the dose") << "Dose" << "2\r" << "Numerodose (campo Dose)" << "2<CR>" << inTheGrid;
    QTest::newRow("NUL in the product code") << "Minsan" << (QStringLiteral("01") + QChar(0) + QStringLiteral("2")) << "Codiceaic (campo Minsan)"
                                              << "01<0x00>2" << inTheGrid;
    QTest::newRow("tab in the product code") << "Minsan" << "01\t2" << "Codiceaic (campo Minsan)" << "01<TAB>2" << inTheGrid;
    QTest::newRow("DEL in the lot expiry") << "data_scadenza_lotto" << "2025-06-3\x7f" << "Datascadenzalotto (campo data_scadenza_lotto)"
                                           << "3<0x7F>-06-2025" << inTheGrid;
    // The record key is made of the host's identifiers, which are in no column of the grid: the
    // vaccination is checked in the host and extracted again.
    const QString inTheHost = QStringLiteral("Controllare in Zeltraco la vaccinazione del paziente, poi estrarre di nuovo le vaccinazioni e salvare.");
    // The identifiers appear raw in the shown key; the empty part beside a "-" is the identifier
    // the record lacks.
    QTest::newRow("escape in the patient's identifier") << "id" << "41\x1b" << "Idexternal" << QStringLiteral("123456-") + kCf
        + "-20241002-41<0x1B>-" << inTheHost;
    QTest::newRow("semicolon in the vaccination's identifier") << "idrow" << "7;8" << "Idexternal" << QStringLiteral("123456-") + kCf
        + "-20241002--7;8" << inTheHost;
}

void TstRegionalFile::valueThatWouldBreakTheFormat()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, column);
    QFETCH(QString, shown);
    QFETCH(QString, advice);
    auto w = start();
    ClientDataSet &ds = *w->ClientDSQuorvel();
    // A clean record comes first, so the faulty one is not the first row and is named by its own
    // patient.
    sheetstest::appendRecord(ds, {{"CodiceFiscale", "PULITO"}, {"Tipo", "IADV"}}, {{"Data", automationDate({2024, 10, 1})}});
    sheetstest::appendRecord(ds, {{"Cognome", "Verdi"}, {"Nome", "Anna"}, {"CodiceFiscale", "VRDNNA50E45L103X"}, {"Tipo", "IADV"}},
                             {{"Data", automationDate({2024, 10, 2})}});
    // ds.last() selects the second record, the one the edit and post change.
    ds.last();
    ds.edit();
    ds.fieldByName(field).setAsString(value);
    ds.post();
    // The patient is named by surname, name and fiscal code, the edited code when the fault is in
    // it.
    const QString patient = field == QLatin1String("CodiceFiscale") ? QStringLiteral("Verdi Anna (AB;CD)")
                                                                     : QStringLiteral("Verdi Anna (VRDNNA50E45L103X)");
    // An earlier file that must survive the refused export byte for byte.
    const QByteArray earlier("the file sent last week\r\n");
    writeFile(path("registro.csv"), earlier);

    exportTo(w.get(), path("registro.csv"));
    const auto boxes = m_s.ui().messageBoxes();
    QCOMPARE(boxes.size(), 1);
    // The text is a fixed lead, the patient, the column, the shown value, an origin clause only
    // for Idexternal, the list of offending characters, then the advice.
    QCOMPARE(boxes[0].text, QStringLiteral("Il file per l'anagrafe vaccinale regionale non è stato scritto: per il paziente ") + patient
                                + QStringLiteral(" la colonna ") + column + QStringLiteral(" vale \"") + shown + QStringLiteral("\"")
                                + (column == u"Idexternal"
                                       ? QStringLiteral(", formata con gli identificativi con cui Zeltraco registra il paziente e la vaccinazione")
                                       : QString())
                                + QStringLiteral(", che contiene \";\", le virgolette, un a capo o un carattere di controllo. ") + advice);
    // The grid holds no column of that name, so the message sends the doctor to no such column.
    QVERIFY(advice.contains(QLatin1String("griglia")) != (column == u"Idexternal"));
    QCOMPARE(boxes[0].caption, QStringLiteral("Errore"));
    QCOMPARE(boxes[0].owner, w.get());
    // Checked before the file name is asked for: nothing is written.
    QVERIFY(sheetstest::saveDialogs(m_s.ui()).isEmpty());
    // The earlier file is untouched and no temporary file sits beside it.
    QCOMPARE(testsupport::fileBytes(path("registro.csv")), earlier);
    QCOMPARE(folderEntries(m_s.outputFolder()), QStringList{"registro.csv"});

    // Corrected (in the grid, or in the host and extracted again), the file is written, every line with its 29 fields.
    ds.last();
    ds.edit();
    // The test expects "12" to be accepted in every field of the table, so the same record now
    // exports.
    ds.fieldByName(field).setAsString(QStringLiteral("12"));
    ds.post();
    // Drops the boxes of the refused export, so the next check sees only the new one.
    m_s.ui().clear();
    exportTo(w.get(), path("registro.csv"));
    QVERIFY(m_s.ui().messageBoxes().isEmpty());
    const QList<QStringList> rows = readCsv(path("registro.csv"));
    // The header plus both records.
    QCOMPARE(rows.size(), 3);
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), 29);
}

void TstRegionalFile::doctorsOwnValue_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cognome");
    QTest::addColumn<QString>("usl");
    QTest::addColumn<QString>("regionale");
    QTest::addColumn<QString>("expected"); // after "non è stato scritto: "
    // Values taken from the sign-in are told as the doctor's, with no patient; the health
    // authority shows with the region in front, so "2\n01" appears as "1302<LF>01".
    const QString rest = QStringLiteral(" come risulta dall'accesso, che contiene \";\", le virgolette, un a capo o un carattere di "
                                        "controllo. Correggere i dati dell'utente in Zeltraco, poi accedere di nuovo al programma e salvare.");
    QTest::newRow("semicolon in the surname") << "Lia" << "D;Amico" << "201" << "123456"
                                              << "la colonna Operatorecognome vale \"D;Amico\", il cognome del medico" + rest;
    QTest::newRow("quote in the name") << "\"Lia" << "D'Amico" << "201" << "123456"
                                       << "la colonna Operatorenome vale \"\"Lia\", il nome del medico" + rest;
    QTest::newRow("line feed in the health authority") << "Lia" << "D'Amico" << "2\n01" << "123456"
                                                       << "la colonna Aziendaoperatore vale \"1302<LF>01\", l'azienda sanitaria del medico"
                                                              + rest;
    // The doctor's regional code goes only into the record key, which also holds the patient's identifiers.
    QTest::newRow("semicolon in the regional code")
        << "Lia" << "D'Amico" << "201" << "12;456"
        << "la colonna Idexternal vale \"12;456-" + kCf + "-20241002--\", che comincia con il codice regionale e il codice fiscale del "
               "medico come risultano dall'accesso, che contiene \";\", le virgolette, un a capo o un carattere di controllo. Correggere i "
               "dati dell'utente in Zeltraco, poi accedere di nuovo al programma e salvare.";
}

// A value of the signed-in doctor's, not of the grid, is told as the doctor's, with where to correct it.
void TstRegionalFile::doctorsOwnValue()
{
    QFETCH(QString, nome);
    QFETCH(QString, cognome);
    QFETCH(QString, usl);
    QFETCH(QString, regionale);
    QFETCH(QString, expected);
    auto w = start();
    // One grid record, so the failure comes only from the doctor's values.
    sheetstest::appendRecord(*w->ClientDSQuorvel(), {{"Cognome", "Verdi"}, {"Nome", "Anna"}, {"CodiceFiscale", "VRDNNA50E45L103X"}, {"Tipo", "IADV"}},
                             {{"Data", automationDate({2024, 10, 2})}});
    // Changed after sign-in; the export reads them at save time.
    w->User()->SetNomeMedico(nome);
    w->User()->SetCognomeMedico(cognome);
    w->User()->SetUsl(usl);
    w->User()->SetCodiceRegionale(regionale);
    exportTo(w.get(), path("registro.csv"));
    const auto boxes = m_s.ui().messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Il file per l'anagrafe vaccinale regionale non è stato scritto: ") + expected);
    // No patient is named, since the value is not the patient's.
    QVERIFY(!boxes[0].text.contains(QLatin1String("Verdi")));
    QCOMPARE(boxes[0].caption, QStringLiteral("Errore"));
    // Refused before the save dialog, so no file appears.
    QVERIFY(sheetstest::saveDialogs(m_s.ui()).isEmpty());
    QVERIFY(!QFile::exists(path("registro.csv")));
}

// The clinic's municipality comes from the clinic data dialog: told as the clinic's, not the patient's.
void TstRegionalFile::clinicsOwnValue()
{
    hostdemo::Municipality quoted;
    quoted.istat = QStringLiteral("067777");
    // Quotes in the name reach the file through the clinic's municipality column.
    quoted.nome = QStringLiteral("Castel \"Nuovo\"");
    quoted.siglaProvincia = QStringLiteral("TE");
    quoted.regione = QStringLiteral("130");
    m_s.host().builder().addMunicipality(quoted);
    auto w = start();
    sheetstest::appendRecord(*w->ClientDSQuorvel(), {{"Cognome", "Verdi"}, {"CodiceFiscale", "VRDNNA50E45L103X"}, {"Tipo", "IADV"}},
                             {{"Data", automationDate({2024, 10, 2})}});
    // The quoted municipality is stored, and the dialog, answered with only true, keeps it.
    w->Quenbrik()->set_opzione(QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio"), QStringLiteral("067777"));
    answerClinicDialog(true);
    m_s.ui().saveAnswers << path("registro.csv");
    w->btn_save_csvClick();
    const auto boxes = m_s.ui().messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Il file per l'anagrafe vaccinale regionale non è stato scritto: la colonna Avrrtluogoerogazionedesc "
                                           "vale \"Castel \"Nuovo\"\", il comune dell'ambulatorio, che contiene \";\", le virgolette, un a "
                                           "capo o un carattere di controllo. Scegliere il comune nei dati dell'ambulatorio e salvare di nuovo."));
    // Refused before writing: no file appears.
    QVERIFY(!QFile::exists(path("registro.csv")));
}

void TstRegionalFile::refusalsAreNotSent()
{
    auto &b = m_s.host().builder();
    b.addPatient(sheetstest::patient("P1", "Verdi", "Anna", "1950-05-05"));
    auto refusal = sheetstest::vaccination("P1", "IADV", "2024-10-10");
    // Flag X with a no-vax code marks the first as a refusal; the second, a month later, is
    // administered.
    refusal.flagVari = QStringLiteral("X");
    refusal.codiceNoVax = QStringLiteral("01");
    b.addVaccination(refusal);
    b.addVaccination(sheetstest::vaccination("P1", "IADV", "2024-11-10"));
    auto w = start();
    // Kept to check its state after each extraction.
    auto *button = apptest::child<QPushButton>(w.get(), "btn_save_csv");

    // The refusal extraction loads the one refusal and leaves the save button visible but
    // disabled.
    sheetstest::click(w.get(), "btn_EstraiNoVax");
    QCOMPARE(w->ClientDSQuorvel()->recordCount(), 1);
    QVERIFY(!button->isHidden());
    QVERIFY(!button->isEnabled());

    // The handler itself refuses the refusals, before any dialog.
    const int dialogs = int(w->findChildren<TfrmDatiAmbulatorio *>().size());
    answerClinicDialog(false);
    m_s.ui().saveAnswers << path("registro.csv");
    w->btn_save_csvClick();
    // Lets queued events run, so a dialog the handler might open later would be counted.
    QCoreApplication::processEvents();
    const auto boxes = m_s.ui().messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Il file per l'anagrafe vaccinale regionale contiene solo le vaccinazioni eseguite: "
                                           "usare \"Estrai\"."));
    QCOMPARE(boxes[0].caption, QStringLiteral("Errore"));
    // No clinic dialog was created and no save dialog shown.
    QCOMPARE(int(w->findChildren<TfrmDatiAmbulatorio *>().size()), dialogs);
    QVERIFY(sheetstest::saveDialogs(m_s.ui()).isEmpty());
    QVERIFY(QDir(m_s.outputFolder()).isEmpty());

    // "Estrai" makes the file available again, with the administered dose only.
    m_s.ui().clear();
    // The queued file name was never used, so it is dropped before the next export queues its own.
    m_s.ui().saveAnswers.clear();
    sheetstest::click(w.get(), "btn_Carica");
    // The ordinary extraction enables the button again.
    QVERIFY(button->isEnabled());
    exportTo(w.get(), path("registro.csv"));
    const QList<QStringList> rows = readCsv(path("registro.csv"));
    QCOMPARE(rows.size(), 2);
    // Column 5, Dataerogazione, holds the administered 10 November dose; the refusal is gone.
    QCOMPARE(rows[1].value(5), QStringLiteral("10-11-2024"));
}

void TstRegionalFile::rowsByDateAfterTheBandWorkbook()
{
    // Vaccine codes in the opposite order of the dates: the band workbook walks by vaccine code,
    // the registry file still goes by date.
    auto w = start();
    ClientDataSet &ds = *w->ClientDSQuorvel();
    const struct {
        const char *cf, *tipo;
        QDate data;
    } rows[] = {{"TERZO", "AAAA", {2024, 10, 30}}, {"PRIMO", "IADV", {2024, 10, 1}}, {"SECONDO", "FLU2", {2024, 10, 15}}};
    for (const auto &r : rows)
        sheetstest::appendRecord(ds, {{"CodiceFiscale", r.cf}, {"Tipo", r.tipo}, {"Fascia", "65"}}, {{"Data", automationDate(r.data)}});
    w->Fascia()->SetTipo(VAC_INFLUENZA);
    m_s.ui().saveAnswers << path("fasce.xls");
    // Writes the influenza band workbook first; one saved box confirms it ran.
    w->SalvaRiepilogoExcel();
    QCOMPARE(sheetstest::savedBoxes(m_s.ui()).size(), 1);

    exportTo(w.get(), path("registro.csv"));
    const QList<QStringList> lines = readCsv(path("registro.csv"));
    // The header plus three records, in date order.
    QCOMPARE(lines.size(), 4);
    QCOMPARE((QStringList{lines[1].value(2), lines[2].value(2), lines[3].value(2)}), (QStringList{"PRIMO", "SECONDO", "TERZO"}));
}

// The full-disk cases, run by fullDiskKeepsTheEarlierFile in a child process: this process may
// limit its own file sizes.
class TstRegionalFileFullDisk : public QObject {
    Q_OBJECT
private slots:
    // Same session setup as the main class, since the child runs only these cases.
    void initTestCase() { apptest::registerObjects(); }
    void init() { m_s.init(); }
    void cleanup() { m_s.cleanup(); }

    void writeOnAFullDisk_data()
    {
        QTest::addColumn<QByteArray>("earlier");
        // Five lines of 36 bytes, 180 in all.
        QTest::newRow("earlier file") << QByteArray("Idexternal;the file sent last week\r\n").repeated(5);
        QTest::newRow("no earlier file") << QByteArray();
    }

    void writeOnAFullDisk()
    {
        QFETCH(QByteArray, earlier);
        auto w = startWithMunicipalities(m_s);
        // Enough lines to go past the limit below.
        for (int i = 1; i <= 20; ++i)
            sheetstest::appendRecord(*w->ClientDSQuorvel(), {{"CodiceFiscale", QStringLiteral("CF%1").arg(i)}, {"Tipo", "IADV"}},
                                     {{"Data", automationDate(QDate(2024, 10, i))}});
        const QString target = m_s.path(QStringLiteral("registro.csv"));
        // Written before the limit is set, so the earlier file is whole before the export starts.
        if (!earlier.isEmpty())
            writeFile(target, earlier);

        // Only the export runs under the limit; the next case sets its host up without it.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit unlimited{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        // A soft limit of 2048 bytes; the hard limit is kept so the soft one can be raised back
        // without privileges.
        const rlimit limit{2048, unlimited.rlim_max};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        answerClinicDialog(true, QStringLiteral("Teramo"));
        m_s.ui().saveAnswers << target;
        w->btn_save_csvClick();
        // Restored before any check, since a failing QCOMPARE returns early and would leave the
        // limit in place.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);

        const QString error = QStringLiteral("Errore in salva file csv (") + target + QStringLiteral(")");
        const auto boxes = m_s.ui().messageBoxes();
        QCOMPARE(boxes.size(), 1);
        // The file-size limit stands for the full disk.
        QCOMPARE(boxes[0].text, error + QStringLiteral(": il file supera la dimensione consentita"));
        QCOMPARE(boxes[0].caption, QStringLiteral("Errore"));
        // The log holds the error without the reason, as for the other creation failures.
        QCOMPARE(tools::take_last_error(), error);
        // The earlier file byte for byte, or none; no partial file beside it.
        if (earlier.isEmpty()) {
            QVERIFY(!QFile::exists(target));
            QVERIFY(folderEntries(m_s.outputFolder()).isEmpty());
        } else {
            QCOMPARE(testsupport::fileBytes(target), earlier);
            QCOMPARE(folderEntries(m_s.outputFolder()), QStringList{"registro.csv"});
        }
    }

private:
    sheetstest::Session m_s;
};

void TstRegionalFile::onlyInfluenzaOfRegion130_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("campaign");
    // Every row must leave the handler inert.
    QTest::newRow("region 090") << "090" << "chk_influenza";
    // A trailing blank is enough for the region to differ from "130".
    QTest::newRow("region 130 with a blank") << "130 " << "chk_influenza";
    QTest::newRow("pneumococcal") << "130" << "chk_pneumococco";
    QTest::newRow("Covid") << "130" << "chk_covid";
}

void TstRegionalFile::onlyInfluenzaOfRegion130()
{
    QFETCH(QString, region);
    QFETCH(QString, campaign);
    auto w = start(region);
    // Another campaign or region: the handler does nothing at all.
    sheetstest::click(w.get(), campaign.toLatin1().constData());
    sheetstest::appendRecord(*w->ClientDSQuorvel(), {{"Tipo", "IADV"}}, {{"Data", automationDate({2024, 10, 1})}});
    const int dialogs = int(w->findChildren<TfrmDatiAmbulatorio *>().size());
    answerClinicDialog(false); // a dialog shown by mistake is cancelled rather than left open
    m_s.ui().saveAnswers << path("registro.csv");
    w->btn_save_csvClick();
    QCoreApplication::processEvents();
    // No clinic dialog created, no save dialog, no box and no file.
    QCOMPARE(int(w->findChildren<TfrmDatiAmbulatorio *>().size()), dialogs);
    QVERIFY(sheetstest::saveDialogs(m_s.ui()).isEmpty());
    QVERIFY(m_s.ui().messageBoxes().isEmpty());
    QVERIFY(QDir(m_s.outputFolder()).isEmpty());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A fixed 96 DPI, so widget metrics do not depend on the display.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(kFullDiskChild)) {
        TstRegionalFileFullDisk cases;
        return QTest::qExec(&cases, argc, argv);
    }
    TstRegionalFile cases;
    return QTest::qExec(&cases, argc, argv);
}

#include "tst_regional_file.moc"
