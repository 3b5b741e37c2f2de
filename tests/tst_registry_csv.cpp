// The regional registry file of region "130" ("Salva [CSV]..."): the clinic data dialog, the save
// dialog, the 29 fields of each line; read back byte by byte and with Python's csv module.
#include "sheets_fixture.h"
#include "testsupport.h"

#include "app/frmAmbulatorio.h"
#include "bridge/zt_wrap_quenbrik.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace platform;
using sheetstest::automationDate;
using sheetstest::Texts;

namespace {

const QString kCf = QStringLiteral("RSSGPP60A01H501X");
const QByteArray kHeader =
    "Idexternal;Actioncode;Cfassistito;Idambulatorio;Codicestruttura;Dataerogazione;Idvaccino;Numerodose;Codiceaic;"
    "Numerolotto;Datascadenzalotto;Idsitoinoculazione;Idviasomministrazione;Note;Condesprischio;Avrrtregioneerogazione;"
    "Avrrtstatoerogazione;Avrrtcomuneerogazione;Avrrtluogoerogazionedesc;Operatorecf;Operatorenome;Operatorecognome;"
    "Aziendaoperatore;Codicepagamento;Cfmedico;Nomemedico;Cognomemedico;Aziendamedico;Tipovaccinatore\r\n";

// Encodes the Latin-1 bytes as uppercase hex, two digits per byte: "P1" is the bytes 0x50 and
// 0x31, so it becomes "5031", the form used in the Idexternal field.
QString hex(const QString &text) { return QString::fromLatin1(text.toLatin1().toHex().toUpper()); }

// The file read with Python's csv module: Windows-1252, ";" between fields, no quoting.
QList<QStringList> readCsv(const QString &path)
{
    // QUOTE_NONE with strict parsing splits on every ";", so a ";" inside a value becomes an extra
    // field, while newline='' leaves the CRLF line ends for the csv module to handle.
    static const char *script =
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
        "    rows = list(csv.reader(f, delimiter=';', quoting=csv.QUOTE_NONE, strict=True))\n"
        "json.dump(rows, sys.stdout)\n";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // A failure only warns: the output then parses to no rows, so the callers' size comparisons
    // fail instead of the test hanging past the 60-second wait.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("csv reader failed: %s", p.readAllStandardError().constData());
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &f : row.toArray())
            fields << f.toString();
        rows << fields;
    }
    return rows;
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array, which never equals kHeader, so the
    // comparisons fail.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the next clinic data dialog: types the search text, or waits for the stored municipality
// that the dialog shows once it is active, and presses "OK"; or presses "Annulla". A dialog still
// open after "OK" is cancelled, so that a failing case cannot hang.
void answerClinicDialog(bool accept, const QString &search = QString())
{
    // Queued with zero delay so that it runs inside the modal dialog's own event loop, which the
    // export starts later; it must therefore be scheduled before the export is triggered.
    QTimer::singleShot(0, [accept, search] {
        auto *dialog = qobject_cast<TfrmDatiAmbulatorio *>(QApplication::activeModalWidget());
        // Without an active modal dialog the answer does nothing, and the export continues without
        // it.
        if (!dialog)
            return;
        if (accept) {
            auto *istat = apptest::child<QLineEdit>(dialog, "edt_comune_istat");
            if (!search.isEmpty())
                apptest::child<QLineEdit>(dialog, "edt_rampa")->setText(search);
            else
                (void)QTest::qWaitFor([istat] { return !istat->text().isEmpty(); }, 5000);
            apptest::child<QPushButton>(dialog, "Button1")->click();
        }
        // This also covers accept == false, where "Button2" is the only button pressed.
        if (dialog->isVisible())
            apptest::child<QPushButton>(dialog, "Button2")->click();
    });
}

} // namespace

class TstRegistryCsv : public QObject {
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
    void fileThatCannotBeCreated();
    void separatorInsideAValue();

private:
    // Creates the host only when the test has not already built one, so a test can seed patients
    // first; it adds two municipalities of region "130" to it, then clears the scripted UI so that
    // startup dialogs are not counted.
    std::unique_ptr<TfrmMain> start(const QString &region = QStringLiteral("130"));
    QString path(const QString &name) const { return m_out->filePath(name); }
    // Runs the export with the clinic's municipality stored on the host and the given answer.
    void exportTo(TfrmMain *w, const QString &name);

    // Reset in cleanup, so each test function starts from a fresh host unless it makes its own.
    std::unique_ptr<sheetstest::Host> m_host;
    // Records the message boxes and save dialogs and holds the queued save answers.
    std::unique_ptr<ScopedScriptedUi> m_ui;
    // The folder that receives the exported files; it is reset last in cleanup.
    std::unique_ptr<QTemporaryDir> m_out;
};

void TstRegistryCsv::initTestCase() { apptest::registerObjects(); }

void TstRegistryCsv::init()
{
    m_ui = std::make_unique<ScopedScriptedUi>();
    m_out = std::make_unique<QTemporaryDir>();
    // A fixed clock keeps the dates used by the export, such as the year in the proposed file
    // name, the same on every run.
    application::SetNowSource([] { return sheetstest::now(); });
}

void TstRegistryCsv::cleanup()
{
    // The clock source is cleared before the host and the UI are released, so a later test never
    // sees this test's clock.
    application::SetNowSource(nullptr);
    m_ui.reset();
    m_host.reset();
    m_out.reset();
}

std::unique_ptr<TfrmMain> TstRegistryCsv::start(const QString &region)
{
    if (!m_host)
        m_host = std::make_unique<sheetstest::Host>(region);
    hostdemo::Municipality teramo;
    teramo.istat = QStringLiteral("067041");
    teramo.nome = QStringLiteral("Teramo");
    teramo.siglaProvincia = QStringLiteral("TE");
    teramo.regione = QStringLiteral("130");
    m_host->builder().addMunicipality(teramo);
    hostdemo::Municipality pieta = teramo;
    pieta.istat = QStringLiteral("067099");
    pieta.nome = QStringLiteral("Pietà Alta");
    m_host->builder().addMunicipality(pieta);
    auto w = m_host->start();
    (*m_ui)->clear();
    return w;
}

void TstRegistryCsv::exportTo(TfrmMain *w, const QString &name)
{
    // Storing "067041" (Teramo) before the export lets answerClinicDialog, called without search
    // text, wait until the dialog shows that stored code before pressing "OK".
    w->Quenbrik()->set_opzione(QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio"), QStringLiteral("067041"));
    answerClinicDialog(true);
    (*m_ui)->saveAnswers << name;
    w->btn_save_csvClick();
}

void TstRegistryCsv::convertiData_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("result");
    // The columns are the date text, its input format, the output format and the expected result
    // of ConvertiData.
    QTest::newRow("host date") << "2025-06-30" << "yyyy-mm-dd" << "dd-mm-yyyy" << "30-06-2025";
    QTest::newRow("empty") << "" << "yyyy-mm-dd" << "dd-mm-yyyy" << "";
    QTest::newRow("blank year") << "    -06-30" << "yyyy-mm-dd" << "dd-mm-yyyy" << "    -06-30";
    QTest::newRow("separators not looked at") << "2025/06/30" << "yyyy-mm-dd" << "dd-mm-yyyy" << "30-06-2025";
    // The rows show that parts are taken by position in the input format: in "2025-6" the month
    // positions 5–6 hold only "6" and the day positions 8–9 are past the end, so "dd-mm-yyyy"
    // gives "" + "-6" + "-2025".
    QTest::newRow("short text") << "2025-6" << "yyyy-mm-dd" << "dd-mm-yyyy" << "-6-2025";
    QTest::newRow("other input format") << "30-06-2025" << "dd-mm-yyyy" << "dd-mm-yyyy" << "30-06-2025";
    // With the output format "dd/mm/yyyy" the expected result is the input unchanged.
    QTest::newRow("other output format") << "2025-06-30" << "yyyy-mm-dd" << "dd/mm/yyyy" << "2025-06-30";
}

void TstRegistryCsv::convertiData()
{
    QFETCH(QString, date);
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QString, result);
    QCOMPARE(TfrmMain::ConvertiData(date, in, out), result);
}

void TstRegistryCsv::codiceVaccinoRegione_data()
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
    // A code found in no list gives a single space, while a region other than "130" gives an empty
    // text.
    QTest::newRow("in no list") << "130" << "ZZZZ" << " ";
    QTest::newRow("empty") << "130" << "" << " ";
    // A code matching more than one list gets the class of the list checked first, as the names of
    // these two rows state.
    QTest::newRow("pneumococcal before the others") << "130" << "001" << "PCV";
    QTest::newRow("tetanus before meningococcal") << "130" << "3,00" << "TET";
    QTest::newRow("other region") << "090" << "IADV" << "";
}

void TstRegistryCsv::codiceVaccinoRegione()
{
    QFETCH(QString, region);
    QFETCH(QString, code);
    QFETCH(QString, klass);
    // Each row starts its own host in the row's region, because cleanup has reset the previous
    // one.
    auto w = start(region);
    QCOMPARE(w->CodiceVaccinoRegione(code), klass);
}

void TstRegistryCsv::fileAfterAnExtraction()
{
    // The host is built before start, so start keeps it and adds the municipalities to this
    // builder as well.
    m_host = std::make_unique<sheetstest::Host>();
    auto &b = m_host->builder();
    b.addPatient(sheetstest::patient("P1", "Verdi", "Anna", "1950-05-05"));
    b.addPatient(sheetstest::patient("P2", "Neri", "Ugo", "1948-01-01"));
    auto first = sheetstest::vaccination("P1", "IADV", "2024-10-10");
    first.minsan = QStringLiteral("012345678");
    first.lotto = QStringLiteral("AB1234");
    first.dataScadenzaLotto = QStringLiteral("2025-06-30");
    // The returned ids are needed to predict the Idexternal field of each row.
    const QString firstId = b.addVaccination(first);
    auto second = sheetstest::vaccination("P2", "ISUB", "2024-10-12");
    second.numeroRichiamo = QStringLiteral("2");
    const QString secondId = b.addVaccination(second);
    auto w = start();
    w->btn_CaricaClick();
    QCOMPARE(w->ClientDSQuorvel->recordCount(), 2);
    // The save button is enabled once records are loaded; the click below goes through the widget
    // itself.
    QVERIFY(apptest::child<QPushButton>(w.get(), "btn_save_csv")->isEnabled());

    // The municipality is looked up by name in the doctor's region and kept as a host option.
    answerClinicDialog(true, QStringLiteral("Pietà"));
    (*m_ui)->saveAnswers << path("registro.csv");
    sheetstest::click(w.get(), "btn_save_csv");
    QCOMPARE(w->Quenbrik()->get_opzione(QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio")),
             QStringLiteral("067099"));
    QVERIFY((*m_ui)->messageBoxes().isEmpty());

    const QByteArray raw = bytes(path("registro.csv"));
    QVERIFY(raw.startsWith(kHeader));
    QVERIFY(!raw.startsWith("\xEF\xBB\xBF"));
    QVERIFY(raw.endsWith("\r\n"));
    // Three CRLF and three LF in total means the header plus two records, with no bare LF
    // anywhere.
    QCOMPARE(raw.count("\r\n"), 3);
    QCOMPARE(raw.count('\n'), 3);
    // Windows-1252: "à" and "ò" are one byte each.
    QVERIFY(raw.contains(";067099;Piet\xE0 Alta;"));
    QVERIFY(raw.contains(";Niccol\xF2;Rossi;"));

    const QList<QStringList> rows = readCsv(path("registro.csv"));
    QCOMPARE(rows.size(), 3);
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), 29);
    // The 18 fields shared by both records; with the 11 per-record fields they make the 29 of the
    // header.
    const QStringList common{"", "", "", "", "130", "100", "067099", "Pietà Alta", kCf, "Niccolò", "Rossi", "130201", "01",
                             kCf, "Niccolò", "Rossi", "130201", "3"};
    // Idexternal joins "123456", kCf, the date as yyyymmdd, the hex of the patient id and the hex
    // of the vaccination id with "-", for example "-20241010-5031-" for P1.
    QCOMPARE(rows[1],
             QStringList({"123456-" + kCf + "-20241010-" + hex("P1") + "-" + hex(firstId), "1", "CFP1XXXXXXXXXXXX", "", "",
                          "10-10-2024", "INFL", "1", "012345678", "AB1234", "30-06-2025"})
                 + common);
    // "ISUB" is also exported as "INFL"; the dose is 2 from numeroRichiamo, and the empty code,
    // lot and expiry give empty fields.
    QCOMPARE(rows[2],
             QStringList({"123456-" + kCf + "-20241012-" + hex("P2") + "-" + hex(secondId), "1", "CFP2XXXXXXXXXXXX", "", "",
                          "12-10-2024", "INFL", "2", "", "", ""})
                 + common);
}

void TstRegistryCsv::storedMunicipalityAndProposedName()
{
    auto w = start();
    exportTo(w.get(), path("MIO_FILE"));
    const auto dialogs = sheetstest::saveDialogs(**m_ui);
    QCOMPARE(dialogs.size(), 1);
    // The period starts on 31 August 2024.
    QCOMPARE(dialogs[0].fileName, kCf + "_2024.csv");
    QCOMPARE(dialogs[0].title, QStringLiteral("Report"));
    QCOMPARE(dialogs[0].filter, QStringLiteral("File csv|*.csv"));
    QCOMPARE(dialogs[0].initialDir, QStringLiteral(".\\"));
    QCOMPARE(dialogs[0].defaultExt, QString());
    QCOMPARE(dialogs[0].owner, w.get());
    // A name typed without extension is used as typed.
    const QList<QStringList> rows = readCsv(path("MIO_FILE"));
    QCOMPARE(rows.size(), 1);
    // With no records the file holds exactly the header bytes.
    QCOMPARE(bytes(path("MIO_FILE")), kHeader);
}

void TstRegistryCsv::clinicDialogCancelled()
{
    auto w = start();
    answerClinicDialog(false);
    (*m_ui)->saveAnswers << path("registro.csv");
    w->btn_save_csvClick();
    QVERIFY(sheetstest::saveDialogs(**m_ui).isEmpty());
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
    // Cancelling the clinic dialog ends the export before the save dialog opens, so no file is
    // written.
    QVERIFY(QDir(m_out->path()).isEmpty());
}

void TstRegistryCsv::saveDialogCancelled()
{
    auto w = start();
    answerClinicDialog(true, QStringLiteral("Teramo"));
    w->btn_save_csvClick(); // no answer: the save dialog is cancelled
    QCOMPARE(sheetstest::saveDialogs(**m_ui).size(), 1);
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
    QVERIFY(QDir(m_out->path()).isEmpty());
    // The municipality was stored all the same.
    QCOMPARE(w->Quenbrik()->get_opzione(QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio")),
             QStringLiteral("067041"));
}

void TstRegistryCsv::emptyExtraction()
{
    auto w = start();
    // The empty host loads no records, so the file holds only the header.
    w->btn_CaricaClick();
    exportTo(w.get(), path("vuoto.csv"));
    QCOMPARE(bytes(path("vuoto.csv")), kHeader);
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
}

void TstRegistryCsv::vitaminDView()
{
    auto w = start();
    ClientDataSet &ds = *w->ClientDSQuorvel;
    // The two records differ only in CodiceFiscale and Fascia; with the vitamin D box checked,
    // only "TENUTO" reaches the file.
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

void TstRegistryCsv::existingFileIsReplaced()
{
    auto w = start();
    {
        QFile old(path("registro.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 5000 bytes is longer than the header, so any old bytes left after the new content would
        // break the exact comparison.
        old.write(QByteArray(5000, 'x'));
    }
    exportTo(w.get(), path("registro.csv"));
    QCOMPARE(bytes(path("registro.csv")), kHeader);
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
}

void TstRegistryCsv::fileThatCannotBeDeleted()
{
    auto w = start();
    // A folder of that name cannot be deleted as a file.
    QVERIFY(QDir(m_out->path()).mkpath("occupato.csv/dentro"));
    exportTo(w.get(), path("occupato.csv"));
    const auto boxes = (*m_ui)->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Non riesco a scrivere su ") + path("occupato.csv"));
    QCOMPARE(boxes[0].caption, QStringLiteral("Errore"));
    QCOMPARE(boxes[0].flags, mb::OK);
    QCOMPARE(boxes[0].owner, w.get());
    // The folder and its contents are left untouched.
    QVERIFY(QFileInfo(path("occupato.csv/dentro")).isDir());
}

void TstRegistryCsv::fileThatCannotBeCreated()
{
    auto w = start();
    // Drains any earlier recorded error so the comparison below sees only this export's error.
    tools::take_last_error();
    const QString missing = path("manca/registro.csv");
    exportTo(w.get(), missing);
    QVERIFY(!QFile::exists(missing));
    const QString error = QStringLiteral("Errore in salva file csv (") + missing + QStringLiteral(")");
    QCOMPARE(tools::take_last_error(), error);
    // Success shows nothing, so the failure is told.
    const auto boxes = (*m_ui)->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, error);
    QCOMPARE(boxes[0].caption, QStringLiteral("Errore"));
}

void TstRegistryCsv::separatorInsideAValue()
{
    auto w = start();
    // Dose is blank so that the dose field can be checked after the shift caused by the extra ";".
    sheetstest::appendRecord(*w->ClientDSQuorvel, {{"CodiceFiscale", "AB;CD"}, {"Tipo", "IADV"}, {"Dose", " "}},
                             {{"Data", automationDate({2024, 10, 1})}});
    exportTo(w.get(), path("punto.csv"));
    // The registry's format has no quoting: the value is written as it is and shifts the fields.
    const QList<QStringList> rows = readCsv(path("punto.csv"));
    QCOMPARE(rows.size(), 2);
    // The ";" inside "AB;CD" makes one field more than the header's 29, and every later field
    // moves one place to the right.
    QCOMPARE(rows[1].size(), 30);
    QCOMPARE(rows[1].mid(2, 2), (QStringList{"AB", "CD"}));
    QCOMPARE(rows[1].value(8), QStringLiteral("1")); // a blank dose counts as the first
}

// QTEST_MAIN provides the QApplication that the main form and its modal dialogs need.
QTEST_MAIN(TstRegistryCsv)
#include "tst_registry_csv.moc"
