// The eligible-patient search behind "Vaccinabili", on small generated hosts.
#include "app/Main_FRM.h"
#include "app/application.h"
#include "app/user.h"
#include "eligible_window.h"
#include "host/server/hostserver.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/datepicker.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QtTest>

using eligibletest::Fixture;
using eligibletest::kNow;
using eligibletest::patient;
using hostserver::TestControl;

namespace {

using Rows = std::function<void(hostdemo::HostBuilder &)>;
using Record = QMap<QString, QString>;

hostdemo::Vaccination vaccination(const QString &patientId, const QString &code, const QString &date, bool given = true)
{
    hostdemo::Vaccination v;
    v.patientId = patientId;
    v.codiceZt = code;
    v.dataEsecuzione = date;
    v.eseguita = given;
    return v;
}

// Formats the date `offset` days from kNow as the host stores dates, so pregnancy windows stay
// fixed against the test's clock. For example, day(-91) is 91 days before kNow.
QString day(int offset) { return kNow.date().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }

template <typename T>
T *child(TfrmMain *w, const char *name) { return apptest::child<T>(w, name); }

// Clicks a campaign radio button by object name. Call it before search(), because the same data
// gives different rows per campaign.
void choose(TfrmMain *w, const char *radio) { child<QRadioButton>(w, radio)->click(); }

// Clicking the button runs the whole search before click() returns, so every test reads the
// dataset, counter and captions right after this call.
void search(TfrmMain *w) { child<QPushButton>(w, "btn_vaccinabili")->click(); }

// Every row of the eligible patients, each field by name (dates as "dd/mm/yyyy").
QList<Record> records(TfrmMain *w)
{
    // Rows come out in the dataset's own order, which the search sets to surname order.
    QList<Record> out;
    platform::ClientDataSet &ds = *w->PazientiDS();
    // Walking with first/next leaves the cursor past the last row, so a test that checks recNo()
    // must do it before calling this.
    for (ds.first(); !ds.eof(); ds.next()) {
        Record r;
        for (int i = 0; i < ds.fieldCount(); ++i)
            r.insert(ds.field(i).fieldName(), ds.field(i).asString());
        out << r;
    }
    return out;
}

// One value of `field` per row, in dataset order. A field the dataset lacks yields an empty string
// for each row rather than a failure.
QStringList column(TfrmMain *w, const QString &field)
{
    QStringList values;
    for (const Record &r : records(w))
        values << r.value(field);
    return values;
}

// The parameters of every new_object call recorded since recording started.
QStringList newObjects()
{
    // Only calls made while TestControl recording is on are seen, so tests switch recording on
    // just before search() to exclude set-up calls.
    QStringList out;
    for (const hostserver::RecordedCall &c : TestControl::calls())
        if (c.method.compare(QLatin1String("new_object"), Qt::CaseInsensitive) == 0)
            out << c.arguments.value(0) + QLatin1Char('/') + c.arguments.value(1);
    return out;
}

int callsOf(const char *method)
{
    int n = 0;
    for (const hostserver::RecordedCall &c : TestControl::calls())
        n += c.method.compare(QLatin1String(method), Qt::CaseInsensitive) == 0;
    return n;
}

// The scripted dialogs, with a look at the window each time the bridge saves the foreground
// window, i.e. at every server call of the search.
// The look ends with the guard watch() returns: the window calls again while it closes, after the
// test's locals the look reads are gone, so the guard is made after them.
class WatchingUi : public platform::ScriptedUi {
public:
    // nodiscard because a dropped guard is destroyed at the end of the statement, clearing the
    // look before any server call could run it.
    [[nodiscard]] auto watch(std::function<void()> look)
    {
        m_look = std::move(look);
        return qScopeGuard([this] { m_look = nullptr; });
    }
    QWidget *foregroundWindow() override
    {
        if (m_look)
            m_look();
        return ScriptedUi::foregroundWindow();
    }

private:
    // Empty until watch() sets it and again once the guard ends; while empty, foregroundWindow
    // only defers to ScriptedUi.
    std::function<void()> m_look;
};

} // namespace

class TstEligible : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void category_data();
    void category();
    void rowContents();
    void ageDecidesWithoutLookUps();
    void patientFilter();
    void noPatients();
    void progressCaption();
    void cohortBands();
    void latestVaccination_data();
    void latestVaccination();
    void latestVaccinationSkipsRefusals_data();
    void latestVaccinationSkipsRefusals();
    void doctorIdWithPipe();
    void hostObjectsReleased();
    void serverFailures_data();
    void serverFailures();
    void failingLoad_data();
    void failingLoad();
    void errorRestoresCaptionAndCursor();
    void closedDataSetIsReported();
};

// Runs once before the first test function, so every Fixture below can rely on it.
void TstEligible::initTestCase() { apptest::registerObjects(); }

void TstEligible::category_data()
{
    QTest::addColumn<QString>("campagna");
    QTest::addColumn<QString>("nascita");
    QTest::addColumn<QString>("sesso");
    QTest::addColumn<QStringList>("esenzioni");  // "code;expiry"
    QTest::addColumn<QStringList>("problemi");   // "icd9;name;start;active"
    QTest::addColumn<QString>("professione");    // result of examination "3550"
    QTest::addColumn<QString>("cat");            // empty: no row
    QTest::addColumn<QString>("esenzione");
    QTest::addColumn<QString>("diagnosi");
    QTest::addColumn<QString>("icd9");
    QTest::addColumn<QString>("fascia");

    // The columns after "sesso" up to "professione" are inputs; "cat" through "fascia" are the
    // expected row. An empty "cat" means the patient must not be listed.
    const QString adult = QStringLiteral("1990-05-05"); // 35: below every threshold
    const QString flu = QStringLiteral("chk_influenza");
    const QString pneumo = QStringLiteral("chk_pneumococco");
    // An empty list adds no exemption or problem rows.
    const QStringList none;
    // A far-future expiry, so the exemption counts as unexpired.
    const QString valid = QStringLiteral("2099-12-31");

    // Age thresholds: the year difference against now (2025).
    QTest::newRow("influenza 60") << flu << "1965-12-31" << "M" << none << none << "" << "1" << "" << "" << "" << "64";
    // One day later than the row above: 2025 - 1966 = 59, below the influenza threshold of 60.
    QTest::newRow("influenza 59") << flu << "1966-01-01" << "M" << none << none << "" << "" << "" << "" << "" << "";
    QTest::newRow("vitamin D 60") << "chk_influenza_vit_D" << "1965-01-01" << "F" << none << none << "" << "1" << "" << "" << "" << "64";
    QTest::newRow("pneumococcal 65") << pneumo << "1960-12-31" << "M" << none << none << "" << "1" << "" << "" << "" << "65";
    // 2025 - 1961 = 64, one short of the pneumococcal threshold, so no row.
    QTest::newRow("pneumococcal 64") << pneumo << "1961-01-01" << "M" << none << none << "" << "" << "" << "" << "" << "";
    // An unreadable birth date is day 0 (1899): age 126, the last band.
    QTest::newRow("unreadable birth date") << flu << "1960-13-45" << "M" << none << none << "" << "1" << "" << "" << "" << "65";

    // Exemptions: only unexpired risk codes; the first risk row wins.
    QTest::newRow("risk exemption") << flu << adult << "M" << QStringList{"M013;" + valid} << none << "" << "2" << "M013" << "" << "" << "44";
    // The text after ';' is empty, so the expiry is empty, and such an exemption still qualifies.
    QTest::newRow("exemption without expiry") << flu << adult << "M" << QStringList{"M048;"} << none << "" << "2" << "M048" << "" << "" << "44";
    QTest::newRow("expired exemption") << flu << adult << "M" << QStringList{"M013;2020-01-01"} << none << "" << "" << "" << "" << "" << "";
    QTest::newRow("exemption not at risk") << flu << adult << "M" << QStringList{"M001;" + valid} << none << "" << "" << "" << "" << "" << "";
    // E01 is not a risk code. M0481 comes before M013 in insertion order, so Esenzione reports
    // M0481.
    QTest::newRow("second exemption at risk") << flu << adult << "M" << QStringList{"E01;" + valid, "M0481;" + valid, "M013;" + valid} << none << "" << "2" << "M0481" << "" << "" << "44";
    // A 75-year-old with a risk exemption is still category 1 with an empty Esenzione: age is
    // tested first and the exemption is never reported.
    QTest::newRow("age before exemption") << flu << "1950-01-01" << "M" << QStringList{"M013;" + valid} << none << "" << "1" << "" << "" << "" << "65";

    // Problems: active risk diagnoses; an exemption comes first.
    QTest::newRow("risk diagnosis") << flu << adult << "M" << none << QStringList{"250.00;Diabete mellito;2010-01-01;1"} << "" << "2" << "" << "Diabete mellito" << "250.00" << "44";
    QTest::newRow("inactive diagnosis") << flu << adult << "M" << none << QStringList{"250.00;Diabete mellito;2010-01-01;0"} << "" << "" << "" << "" << "" << "";
    QTest::newRow("diagnosis not at risk") << flu << adult << "M" << none << QStringList{"401.9;Ipertensione;2010-01-01;1"} << "" << "" << "" << "" << "" << "";
    QTest::newRow("exemption before diagnosis") << flu << adult << "M" << QStringList{"M013;" + valid} << QStringList{"428.0;Scompenso;2010-01-01;1"} << "" << "2" << "M013" << "" << "" << "44";
    // A two-year-old with an active asthma diagnosis qualifies for pneumococcal by risk, in band
    // "0".
    QTest::newRow("pneumococcal risk child") << pneumo << "2023-02-02" << "M" << none << QStringList{"493.90;Asma;2024-01-01;1"} << "" << "2" << "" << "Asma" << "493.90" << "0";

    // Pregnancy: women only ("F" exactly), 91 to 299 whole days from the start to now, either way.
    const QString pregnancy = QStringLiteral("V22.1;Gravidanza;%1;1");
    // The four rows from here bound the window: 90 days is out, 91 and 299 are in, 300 is out, so
    // the range is 91 to 299 inclusive.
    QTest::newRow("pregnancy 90 days") << flu << adult << "F" << none << QStringList{pregnancy.arg(day(-90))} << "" << "" << "" << "" << "" << "";
    QTest::newRow("pregnancy 91 days") << flu << adult << "F" << none << QStringList{pregnancy.arg(day(-91))} << "" << "3" << "" << "Gravidanza" << "V22.1" << "44";
    QTest::newRow("pregnancy 299 days") << flu << adult << "F" << none << QStringList{pregnancy.arg(day(-299))} << "" << "3" << "" << "Gravidanza" << "V22.1" << "44";
    QTest::newRow("pregnancy 300 days") << flu << adult << "F" << none << QStringList{pregnancy.arg(day(-300))} << "" << "" << "" << "" << "" << "";
    // A start 120 days after now is still 120 whole days away, which lies inside the window, hence
    // "either way".
    QTest::newRow("pregnancy starting later") << flu << adult << "F" << none << QStringList{pregnancy.arg(day(120))} << "" << "3" << "" << "Gravidanza" << "V22.1" << "44";
    // Lowercase "f" is not a woman for this rule, so the same pregnancy that qualifies under "F"
    // gives no row.
    QTest::newRow("pregnancy, sex f") << flu << adult << "f" << none << QStringList{pregnancy.arg(day(-120))} << "" << "" << "" << "" << "" << "";
    QTest::newRow("pregnancy code, man") << flu << adult << "M" << none << QStringList{pregnancy.arg(day(-120))} << "" << "" << "" << "" << "" << "";
    // A risk diagnosis listed after the pregnancy turns the row into category 2, showing that
    // diagnosis instead.
    QTest::newRow("pregnancy then risk") << flu << adult << "F" << none
                                         << QStringList{pregnancy.arg(day(-150)), "585.9;Insufficienza renale;" + day(-100) + ";1"}
                                         << "" << "2" << "" << "Insufficienza renale" << "585.9" << "44";
    // The delivery code, listed after the pregnancy and starting later, replaces it. Both lie in
    // the window (200 and 100 days), so the category stays 3 with the new diagnosis.
    QTest::newRow("later pregnancy replaces") << flu << adult << "F" << none
                                              << QStringList{pregnancy.arg(day(-200)), "650;Parto;" + day(-100) + ";1"}
                                              << "" << "3" << "" << "Parto" << "650" << "44";
    QTest::newRow("pregnancy before occupation") << flu << adult << "F" << none << QStringList{pregnancy.arg(day(-120))} << "[12] docente" << "3" << "" << "Gravidanza" << "V22.1" << "44";

    // Occupation: the examination "3550" beginning with "[12" or "[18", blanks trimmed.
    QTest::newRow("teacher") << flu << adult << "M" << none << none << "[12] Insegnante scuola" << "4" << "" << "Insegnante" << "" << "44";
    QTest::newRow("military") << flu << adult << "M" << none << none << "[18] Forze armate" << "5" << "" << "Militare" << "" << "44";
    // Leading space and tab are trimmed, and "[12]" alone is enough to match.
    QTest::newRow("teacher after blanks") << flu << adult << "M" << none << none << " \t[12]" << "4" << "" << "Insegnante" << "" << "44";
    QTest::newRow("occupation without bracket") << flu << adult << "M" << none << none << "12 docente" << "" << "" << "" << "" << "";
    // Only two characters, too short to compare with the three-character prefixes.
    QTest::newRow("occupation too short") << flu << adult << "M" << none << none << "[1" << "" << "" << "" << "" << "";
    QTest::newRow("other occupation") << flu << adult << "M" << none << none << "[15] Sanitario" << "" << "" << "" << "" << "";
    // A risk exemption outranks the military occupation.
    QTest::newRow("risk before occupation") << flu << adult << "M" << QStringList{"M013;" + valid} << none << "[18]" << "2" << "M013" << "" << "" << "44";
}

void TstEligible::category()
{
    QFETCH(QString, campagna);
    QFETCH(QString, nascita);
    QFETCH(QString, sesso);
    QFETCH(QStringList, esenzioni);
    QFETCH(QStringList, problemi);
    QFETCH(QString, professione);
    QFETCH(QString, cat);
    QFETCH(QString, esenzione);
    QFETCH(QString, diagnosi);
    QFETCH(QString, icd9);
    QFETCH(QString, fascia);

    // The lambda builds the host for this one patient; every row uses the same patient id, so all
    // exemptions, problems and results attach to it.
    Fixture f([&](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P000001"), QStringLiteral("Bianchi"), nascita, sesso));
        for (const QString &e : esenzioni) {
            const QStringList p = e.split(QLatin1Char(';'));
            // Each exemption starts in 2015; p.at(1) is the expiry, which may be empty but must be
            // present, since at(1) needs the ';'.
            b.addExemption({QStringLiteral("P000001"), p.at(0), QStringLiteral("2015-01-01"), p.at(1)});
        }
        for (const QString &e : problemi) {
            const QStringList p = e.split(QLatin1Char(';'));
            // Only the exact text "1" marks the problem active; any other value, such as "0", adds
            // it inactive.
            b.addProblem({QStringLiteral("P000001"), p.at(0), p.at(1), p.at(2), p.at(3) == u"1"});
        }
        // Without an occupation no examination "3550" row exists, rather than one with an empty
        // result.
        if (!professione.isEmpty())
            b.addExamResult({QStringLiteral("P000001"), QStringLiteral("3550"), QStringLiteral("2020-01-01"), professione});
    });
    choose(f.window.get(), qPrintable(campagna));
    search(f.window.get());

    const QList<Record> rows = records(f.window.get());
    // The window's counter must agree with the rows actually in the dataset, also when there are
    // none.
    QCOMPARE(f.window->nVaccinabili(), int(rows.size()));
    if (cat.isEmpty()) {
        QCOMPARE(rows.size(), 0);
        return;
    }
    QCOMPARE(rows.size(), 1);
    const Record &r = rows.first();
    QCOMPARE(r.value(QStringLiteral("Cat")), cat);
    QCOMPARE(r.value(QStringLiteral("Esenzione")), esenzione);
    QCOMPARE(r.value(QStringLiteral("Diagnosi")), diagnosi);
    QCOMPARE(r.value(QStringLiteral("ICD9")), icd9);
    QCOMPARE(r.value(QStringLiteral("Fascia")), fascia);
}

void TstEligible::rowContents()
{
    Fixture f([](hostdemo::HostBuilder &b) {
        // This patient fills every contact and address field, so each output column can be checked
        // against a known input.
        hostdemo::Patient p = patient(QStringLiteral("PZ-42"), QStringLiteral("Verdi"), QStringLiteral("1950-03-04"), QStringLiteral("F"));
        p.codiceFiscale = QStringLiteral("VRDNNA50C44H501Z");
        p.nome = QStringLiteral("Anna");
        p.telefono = QStringLiteral("06 1234567");
        p.cellulare = QStringLiteral("333 7654321");
        p.email = QStringLiteral("anna.verdi@example.org");
        p.via = QStringLiteral("Via Roma");
        p.civico = QStringLiteral("12/B");
        p.cap = QStringLiteral("00184");
        p.comune = QStringLiteral("Roma");
        p.siglaProvincia = QStringLiteral("RM");
        b.addPatient(p);
        // Stored as yyyy-MM-dd, and shown as such in DataVaccinazione below, unlike DataNascita.
        b.addVaccination(vaccination(QStringLiteral("PZ-42"), QStringLiteral("IVRS"), QStringLiteral("2025-10-02")));
        // A text longer than its field is cut to the field's size.
        hostdemo::Patient lungo = patient(QStringLiteral("PZ-43"), QStringLiteral("Zanetti Lunghissimo Cognome Di Prova"),
                                          QStringLiteral("1940-01-01"));
        lungo.comune = QStringLiteral("San Giovanni in Persiceto Bolognese");
        b.addPatient(lungo);
    });
    TfrmMain *w = f.window.get();
    search(w);
    // After the search the cursor is on the first row (recNo 1). This must be read before
    // records() moves it to the end.
    QCOMPARE(w->PazientiDS()->recNo(), 1);

    const QList<Record> rows = records(w);
    QCOMPARE(rows.size(), 2);
    const Record &r = rows.at(0);
    QCOMPARE(r.value(QStringLiteral("CodiceFiscale")), QStringLiteral("VRDNNA50C44H501Z"));
    QCOMPARE(r.value(QStringLiteral("Cognome")), QStringLiteral("Verdi"));
    QCOMPARE(r.value(QStringLiteral("Nome")), QStringLiteral("Anna"));
    QCOMPARE(r.value(QStringLiteral("Sesso")), QStringLiteral("F"));
    // Birth date in dd/MM/yyyy: 1950-03-04 becomes 04/03/1950.
    QCOMPARE(r.value(QStringLiteral("DataNascita")), QStringLiteral("04/03/1950"));
    // Age by year difference: 2025 - 1950 = 75, which falls in band "65" and category 1.
    QCOMPARE(r.value(QStringLiteral("Età")), QStringLiteral("75"));
    QCOMPARE(r.value(QStringLiteral("Fascia")), QStringLiteral("65"));
    QCOMPARE(r.value(QStringLiteral("Cat")), QStringLiteral("1"));
    QCOMPARE(r.value(QStringLiteral("Telefono")), QStringLiteral("06 1234567"));
    QCOMPARE(r.value(QStringLiteral("Cellulare")), QStringLiteral("333 7654321"));
    QCOMPARE(r.value(QStringLiteral("EMail")), QStringLiteral("anna.verdi@example.org"));
    // Via joins street and house number; Indirizzo adds postcode, town and the province in
    // parentheses.
    QCOMPARE(r.value(QStringLiteral("Via")), QStringLiteral("Via Roma 12/B"));
    QCOMPARE(r.value(QStringLiteral("Indirizzo")), QStringLiteral("Via Roma 12/B 00184 Roma (RM)"));
    QCOMPARE(r.value(QStringLiteral("CAP")), QStringLiteral("00184"));
    QCOMPARE(r.value(QStringLiteral("Comune")), QStringLiteral("Roma"));
    QCOMPARE(r.value(QStringLiteral("DataVaccinazione")), QStringLiteral("2025-10-02"));
    QCOMPARE(r.value(QStringLiteral("Esenzione")), QString());
    // Both long texts are cut to 30 characters, e.g. "Zanetti Lunghissimo Cognome Di" is exactly
    // 30, so the words after it are lost.
    QCOMPARE(rows.at(1).value(QStringLiteral("Cognome")), QStringLiteral("Zanetti Lunghissimo Cognome Di"));
    QCOMPARE(rows.at(1).value(QStringLiteral("Comune")), QStringLiteral("San Giovanni in Persiceto Bolo"));
    // A patient with no vaccination gets an empty DataVaccinazione, not a placeholder date.
    QCOMPARE(rows.at(1).value(QStringLiteral("DataVaccinazione")), QString());

    // The eligible patients are shown, ordered by surname, and can be printed and saved.
    QCOMPARE(w->nVaccinabili(), 2);
    QVERIFY(!child<QTableView>(w, "GridPazienti")->isHidden());
    // The result grid is shown and the other grid hidden, so a later search must not leave both
    // visible.
    QVERIFY(child<QTableView>(w, "GridQuorvel")->isHidden());
    QCOMPARE(w->PazientiDS()->indexName(), QStringLiteral("PazientiDSIndex1"));
    QVERIFY(child<QPushButton>(w, "btn_StampaVaccinabili")->isEnabled());
    QVERIFY(child<QPushButton>(w, "btn_Salva_Vaccinabili")->isEnabled());
}

void TstEligible::ageDecidesWithoutLookUps()
{
    Fixture f([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("A1"), QStringLiteral("Anziano"), QStringLiteral("1940-01-01")));
        // The elderly patient's exemption is never needed: age alone keeps him.
        b.addExemption({QStringLiteral("A1"), QStringLiteral("M013"), QStringLiteral("2015-01-01"), QString()});
        b.addPatient(patient(QStringLiteral("G1"), QStringLiteral("Giovane"), QStringLiteral("1990-01-01")));
    });
    // Recording starts only now, so fixture set-up calls do not appear in newObjects().
    TestControl::setRecording(true);
    search(f.window.get());

    // The elderly patient needs no exemption or problem object, only the latest-vaccination
    // look-up; the young one, not kept, needs both and no look-up.
    const QString ds = QStringLiteral("i_hl_dataset/");
    // Order follows the surname walk: the elderly A1 first gets the vaccino look-up; the young G1
    // then needs the exemption and problem objects, and is dropped without a look-up.
    QCOMPARE(newObjects(), (QStringList{ds + "vaccino", ds + "esenzione", ds + "problema"}));
    // One row only, and its Esenzione is empty although the patient holds a risk exemption.
    QCOMPARE(column(f.window.get(), QStringLiteral("Esenzione")), QStringList{QString()});
}

void TstEligible::patientFilter()
{
    Fixture f([](hostdemo::HostBuilder &b) {
        const QString old = QStringLiteral("1940-01-01");
        // An elderly patient of the doctor but for one field.
        auto add = [&b, &old](const char *id, const char *cognome, QString hostdemo::Patient::*field, const QString &value) {
            hostdemo::Patient p = patient(QString::fromLatin1(id), QString::fromLatin1(cognome), old);
            p.*field = value;
            b.addPatient(p);
        };
        b.addPatient(patient(QStringLiteral("K1"), QStringLiteral("Kept"), old));
        // A lowercase "s" convention is still loaded and kept.
        add("K2", "Lowercase", &hostdemo::Patient::convenzioneSsn, QStringLiteral("s"));
        // Died before the period, so the load filter already leaves this patient out, and no skip
        // is spent on it.
        add("D1", "Dead", &hostdemo::Patient::dataDecesso, QStringLiteral("2025-01-10"));
        // Dead after the end of the period: loaded, then left out by its date of death.
        add("D2", "DeadLater", &hostdemo::Patient::dataDecesso, day(10));
        // The revoked, private and other-doctor patients are all excluded by the load filter, so
        // none of them is stepped over.
        add("R1", "Revoked", &hostdemo::Patient::dataRevoca, QStringLiteral("2025-02-01"));
        add("N1", "Private", &hostdemo::Patient::convenzioneSsn, QStringLiteral("N"));
        add("O1", "Other", &hostdemo::Patient::titolare, QStringLiteral("ALTRODR"));
        // Loaded but too young: it costs a skip and gives no row.
        b.addPatient(patient(QStringLiteral("Y1"), QStringLiteral("Young"), QStringLiteral("2000-01-01")));
    });
    TestControl::setRecording(true);
    search(f.window.get());

    QCOMPARE(column(f.window.get(), QStringLiteral("Cognome")), (QStringList{"Kept", "Lowercase"}));
    QCOMPARE(f.window->nVaccinabili(), 2);
    bool loaded = false;
    for (const hostserver::RecordedCall &c : TestControl::calls()) {
        if (c.method.compare(QLatin1String("carica"), Qt::CaseInsensitive) != 0)
            continue;
        // Exactly one argument layout is accepted: a pipe-joined filter of holder, date,
        // convention S, not dead and not revoked, then the order "alfabetico".
        QCOMPARE(c.arguments, (QStringList{QStringLiteral("titolare=MRSSGPP|alla_data=2025-11-15|tipo_di_convenzione=S|non_deceduti|non_revocati"),
                                           QStringLiteral("alfabetico")}));
        loaded = true;
    }
    QVERIFY(loaded);
    // Every loaded patient is stepped over once: Kept, Lowercase, DeadLater, Young.
    QCOMPARE(callsOf("skip"), 4);
}

void TstEligible::noPatients()
{
    // A fixture with no patients at all.
    Fixture f;
    TfrmMain *w = f.window.get();
    // Rows of an earlier search go, also those hidden by a filter.
    w->PazientiDS()->append();
    w->PazientiDS()->fieldByName(QStringLiteral("Cognome")).setAsString(QStringLiteral("Vecchio"));
    w->PazientiDS()->post();
    w->PazientiDS()->setFilterPredicate([](platform::ClientDataSet &) { return false; });
    w->PazientiDS()->setFiltered(true);
    w->SetnVaccinabili(7);
    // Forgets set-up dialogs so only the search's own exceptions are checked below.
    f.ui().clear();

    search(w);

    QVERIFY(!w->PazientiDS()->filtered());
    QCOMPARE(w->PazientiDS()->recordCount(), 0);
    QCOMPARE(w->nVaccinabili(), 0);
    QCOMPARE(child<QPushButton>(w, "btn_vaccinabili")->text(), QStringLiteral("Vaccinabili"));
    // Unlike a failed load, an empty result still enables print and save.
    QVERIFY(child<QPushButton>(w, "btn_StampaVaccinabili")->isEnabled());
    QVERIFY(child<QPushButton>(w, "btn_Salva_Vaccinabili")->isEnabled());
    QVERIFY(!f.ui().waitCursorOn);
    QVERIFY(f.ui().exceptions().isEmpty());
}

void TstEligible::progressCaption()
{
    // Declared before the Fixture so it outlives the window, which still calls it while closing.
    // The guard, made last, ends the look first.
    WatchingUi ui;
    QStringList captions;
    Fixture f(
        [](hostdemo::HostBuilder &b) {
            b.addPatient(patient(QStringLiteral("C1"), QStringLiteral("Alfa"), QStringLiteral("1940-01-01")));
            b.addPatient(patient(QStringLiteral("C2"), QStringLiteral("Beta"), QStringLiteral("2000-01-01")));
            b.addPatient(patient(QStringLiteral("C3"), QStringLiteral("Gamma"), QStringLiteral("1945-01-01")));
        },
        &ui);
    QPushButton *button = child<QPushButton>(f.window.get(), "btn_vaccinabili");
    // Records the button caption, tagged when the wait cursor is on, and skips repeats so each
    // state appears once however many calls it spans.
    const auto watching = ui.watch([&] {
        const QString text = button->text() + (ui.waitCursorOn ? QStringLiteral(" +wait") : QString());
        if (captions.isEmpty() || captions.last() != text)
            captions << text;
    });
    search(f.window.get());

    // The load runs before the hourglass; each patient shows its number while it is examined.
    QCOMPARE(captions, (QStringList{"Vaccinabili", "1 di 3 +wait", "2 di 3 +wait", "3 di 3 +wait"}));
    QCOMPARE(button->text(), QStringLiteral("Vaccinabili"));
    QVERIFY(!ui.waitCursorOn);
    QCOMPARE(f.window->nVaccinabili(), 2);
}

void TstEligible::cohortBands()
{
    Fixture f([](hostdemo::HostBuilder &b) {
        // Ordered by surname (CognomeB1..B5), which is also the order of the columns checked
        // below.
        const char *births[][2] = {{"B1", "1955-06-01"}, {"B2", "1959-06-01"}, {"B3", "1960-06-01"},
                                   {"B4", "1963-06-01"}, {"B5", "1990-06-01"}};
        for (const auto &p : births)
            b.addPatient(patient(QString::fromLatin1(p[0]), QStringLiteral("Cognome") + QString::fromLatin1(p[0]),
                                 QString::fromLatin1(p[1])));
        // Only B4 and B5 hold risk exemptions; both are under 65, so they can qualify only through
        // them.
        for (const char *id : {"B4", "B5"})
            b.addExemption({QString::fromLatin1(id), QStringLiteral("M013"), QStringLiteral("2015-01-01"), QString()});
    });
    TfrmMain *w = f.window.get();
    choose(w, "chk_pneumococco");
    // The cohort years are read from these edits by the search.
    child<QLineEdit>(w, "edt_coorte1")->setText(QStringLiteral("1959"));
    child<QLineEdit>(w, "edt_coorte2")->setText(QStringLiteral("1963"));
    search(w);

    // 1959 (66) and 1963 (62) become one-year bands; 1955 (70) falls in the band above them.
    QCOMPARE(column(w, QStringLiteral("Fascia")), (QStringList{"67", "66", "65", "62", "18"}));
    QCOMPARE(column(w, QStringLiteral("Cat")), (QStringList{"1", "1", "1", "2", "2"}));

    // The next search reloads the bands with what the edits hold then.
    child<QLineEdit>(w, "edt_coorte1")->clear();
    child<QLineEdit>(w, "edt_coorte2")->clear();
    search(w);
    // With the edits empty, the 1955, 1959 and 1960 births all fall in band 65, and B4 at 62 falls
    // in band 60.
    QCOMPARE(column(w, QStringLiteral("Fascia")), (QStringList{"65", "65", "65", "60", "18"}));
}

void TstEligible::latestVaccination_data()
{
    QTest::addColumn<QString>("campagna");
    QTest::addColumn<QString>("attesa");
    QTest::newRow("influenza") << "chk_influenza" << "2025-10-20";
    QTest::newRow("pneumococcal") << "chk_pneumococco" << "2025-11-01";
}

void TstEligible::latestVaccination()
{
    QFETCH(QString, campagna);
    QFETCH(QString, attesa);
    // Patient V1 has vaccinations under several codes; V2 has none and must show an empty date.
    Fixture f([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("V1"), QStringLiteral("Vaccinato"), QStringLiteral("1940-01-01")));
        b.addPatient(patient(QStringLiteral("V2"), QStringLiteral("Zero"), QStringLiteral("1940-01-01")));
        const QString v1 = QStringLiteral("V1");
        b.addVaccination(vaccination(v1, QStringLiteral("IVRS"), QStringLiteral("2025-10-20")));
        b.addVaccination(vaccination(v1, QStringLiteral("ISUB"), QStringLiteral("2025-09-10")));
        // Influenza expects the IVRS date (20/10, later than the ISUB one) and pneumococcal the
        // 001G date (01/11), so each campaign takes only its own codes' latest date.
        b.addVaccination(vaccination(v1, QStringLiteral("001G"), QStringLiteral("2025-11-01")));
        b.addVaccination(vaccination(v1, QStringLiteral("000Q"), QStringLiteral("2025-09-01")));
        b.addVaccination(vaccination(v1, QStringLiteral("IADV"), QStringLiteral("2025-08-30"))); // before the period
        // Not given, so ignored although it is the latest date of all.
        b.addVaccination(vaccination(v1, QStringLiteral("IADV"), QStringLiteral("2025-11-10"), false)); // planned
    });
    choose(f.window.get(), qPrintable(campagna));
    search(f.window.get());
    QCOMPARE(column(f.window.get(), QStringLiteral("DataVaccinazione")), (QStringList{attesa, QString()}));
}

void TstEligible::latestVaccinationSkipsRefusals_data()
{
    QTest::addColumn<QStringList>("rows"); // "yyyy-mm-dd" or "yyyy-mm-dd|flag"
    QTest::addColumn<QString>("attesa");
    QTest::newRow("vaccinated 10/10, refused 01/12") << QStringList{"2025-10-10", "2025-12-01|X"} << "2025-10-10";
    QTest::newRow("refused 01/10, vaccinated 20/10") << QStringList{"2025-10-01|X", "2025-10-20"} << "2025-10-20";
    QTest::newRow("refused only") << QStringList{"2025-10-10|X"} << "";
    QTest::newRow("flag x is no refusal") << QStringList{"2025-10-10", "2025-12-01|x"} << "2025-12-01";
}

void TstEligible::latestVaccinationSkipsRefusals()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, attesa);
    Fixture f([&](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("R1"), QStringLiteral("Rifiuto"), QStringLiteral("1940-01-01")));
        for (const QString &r : rows) {
            // Section 0 is the date. Section 1 is the flag, empty when the text has no '|'.
            hostdemo::Vaccination v = vaccination(QStringLiteral("R1"), QStringLiteral("IVRS"), r.section(QLatin1Char('|'), 0, 0));
            v.flagVari = r.section(QLatin1Char('|'), 1);
            b.addVaccination(v);
        }
    });
    // Moves the period end to 31/12 so that the 01/12 rows fall inside the period.
    child<platform::DatePicker>(f.window.get(), "edt_Al")->setDate(QDate(2025, 12, 31));
    search(f.window.get());
    QCOMPARE(column(f.window.get(), QStringLiteral("DataVaccinazione")), QStringList{attesa});
}

void TstEligible::doctorIdWithPipe()
{
    // Spliced as it is, this id would list the patients of the doctor "MRSSGPP".
    const QString id = QStringLiteral("ALTRO|titolare=MRSSGPP");
    Fixture f([&id](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("A1"), QStringLiteral("Anziano"), QStringLiteral("1940-01-01")));
        // Renames the logged-in user's id to the piped one before the window reads it.
        b.exec(QStringLiteral("UPDATE utenti SET userid = '%1' WHERE userid = 'MRSSGPP'").arg(id));
    });
    // Confirms the window really carries the piped id before searching.
    QCOMPARE(f.window->User()->CodiceMedico(), id);
    TestControl::setRecording(true);
    search(f.window.get());
    // No load call at all: the id is not passed to the host, so the patients it would splice in
    // are never fetched.
    QCOMPARE(callsOf("carica"), 0);
    QCOMPARE(f.window->PazientiDS()->recordCount(), 0);
    QCOMPARE(f.window->nVaccinabili(), 0);
    // No patient of that id, and no failure either.
    QVERIFY(f.ui().exceptions().isEmpty());
    // Treated as an empty result rather than a failure, so save stays enabled.
    QVERIFY(child<QPushButton>(f.window.get(), "btn_Salva_Vaccinabili")->isEnabled());
}

void TstEligible::hostObjectsReleased()
{
    Fixture f([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("H1"), QStringLiteral("Esente"), QStringLiteral("1990-01-01")));
        b.addExemption({QStringLiteral("H1"), QStringLiteral("E01"), QStringLiteral("2015-01-01"), QString()});
        b.addExemption({QStringLiteral("H1"), QStringLiteral("M013"), QStringLiteral("2016-01-01"), QString()});
        b.addPatient(patient(QStringLiteral("H2"), QStringLiteral("Malato"), QStringLiteral("1990-01-01")));
        b.addProblem({QStringLiteral("H2"), QStringLiteral("428.0"), QStringLiteral("Scompenso"), QStringLiteral("2010-01-01"), true});
        b.addPatient(patient(QStringLiteral("H3"), QStringLiteral("Sano"), QStringLiteral("1990-01-01")));
        b.addProblem({QStringLiteral("H3"), QStringLiteral("401.9"), QStringLiteral("Ipertensione"), QStringLiteral("2010-01-01"), true});
        b.addVaccination(vaccination(QStringLiteral("H2"), QStringLiteral("IVRS"), QStringLiteral("2025-10-02")));
    });
    // Handles open before the search, so only objects the search itself creates are counted.
    const int before = TestControl::openObjectHandles();
    TestControl::setRecording(true);
    search(f.window.get());
    QCOMPARE(TestControl::openObjectHandles(), before);
    // Every object created is destroyed in turn, including for patients that end up without a row.
    QCOMPARE(callsOf("destroy_object"), callsOf("new_object"));
    // H1 qualifies through its second exemption and H2 through its diagnosis; H3's problem is not
    // a risk one, so two rows.
    QCOMPARE(column(f.window.get(), QStringLiteral("Cat")), (QStringList{"2", "2"}));
}

void TstEligible::serverFailures_data()
{
    QTest::addColumn<QString>("metodo");
    // Only used when metodo is call_method_pipe: it narrows the failure to that inner method.
    QTest::addColumn<QString>("sottometodo");
    QTest::addColumn<QStringList>("cognomi");
    QTest::addColumn<QStringList>("dateVaccinazione");
    // The single exception text expected to be shown; empty means none at all.
    QTest::addColumn<QString>("errore");

    // A failed load gives no patient at all, and says so.
    QTest::newRow("carica") << "carica" << "" << QStringList{} << QStringList{}
                            << "Errore nel caricamento dei dati: Error  -  Tzt_wrap_quenbrik.carica(): eccezione";
    // A failed skip ends the walk after the first patient.
    QTest::newRow("skip") << "skip" << "" << QStringList{"Anziano"} << QStringList{"2025-10-02"} << "";
    // Without host objects only age and occupation qualify, and no vaccination is found.
    QTest::newRow("new_object") << "new_object" << "" << QStringList{"Anziano", "Docente"} << QStringList{"", ""} << "";
    // Object loads that fail give no rows.
    QTest::newRow("object carica") << "call_method_pipe" << "carica" << QStringList{"Anziano", "Docente"} << QStringList{"", ""} << "";
    // Without the examination the teacher is not found.
    QTest::newRow("risultato_accertamento") << "risultato_accertamento" << "" << QStringList{"Anziano", "Esente"} << QStringList{"2025-10-02", ""} << "";
}

void TstEligible::serverFailures()
{
    QFETCH(QString, metodo);
    QFETCH(QString, sottometodo);
    QFETCH(QStringList, cognomi);
    QFETCH(QStringList, dateVaccinazione);
    QFETCH(QString, errore);
    // F1 qualifies by age and has a vaccination, F2 only by exemption, F3 only by the teacher
    // examination, so each failing call removes a different patient or date.
    Fixture f([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("F1"), QStringLiteral("Anziano"), QStringLiteral("1940-01-01")));
        b.addVaccination(vaccination(QStringLiteral("F1"), QStringLiteral("IVRS"), QStringLiteral("2025-10-02")));
        b.addPatient(patient(QStringLiteral("F2"), QStringLiteral("Esente"), QStringLiteral("1990-01-01")));
        b.addExemption({QStringLiteral("F2"), QStringLiteral("M013"), QStringLiteral("2015-01-01"), QString()});
        b.addPatient(patient(QStringLiteral("F3"), QStringLiteral("Docente"), QStringLiteral("1990-01-01")));
        b.addExamResult({QStringLiteral("F3"), QStringLiteral("3550"), QStringLiteral("2020-01-01"), QStringLiteral("[12]")});
    });
    const int before = TestControl::openObjectHandles();
    // From here calls of `metodo` (or of `sottometodo` through it) fail with this message.
    TestControl::injectError(metodo, QStringLiteral("errore del server"), -1, sottometodo);
    search(f.window.get());
    // Cleared at once so later calls, including those the window makes while the fixture closes,
    // go through.
    TestControl::clearInjections();

    QCOMPARE(column(f.window.get(), QStringLiteral("Cognome")), cognomi);
    QCOMPARE(column(f.window.get(), QStringLiteral("DataVaccinazione")), dateVaccinazione);
    QCOMPARE(f.window->nVaccinabili(), int(cognomi.size()));
    // Only a failed load is shown; the window is usable again and no host object is left open.
    QVERIFY(f.ui().messageBoxes().isEmpty());
    QCOMPARE(f.ui().exceptions(), errore.isEmpty() ? QStringList{} : QStringList{errore});
    QVERIFY(!f.ui().waitCursorOn);
    QCOMPARE(child<QPushButton>(f.window.get(), "btn_vaccinabili")->text(), QStringLiteral("Vaccinabili"));
    // Save is enabled exactly when no error was shown, i.e. for every failure except the load.
    QCOMPARE(child<QPushButton>(f.window.get(), "btn_Salva_Vaccinabili")->isEnabled(), errore.isEmpty());
    QCOMPARE(TestControl::openObjectHandles(), before);
}

void TstEligible::failingLoad_data()
{
    QTest::addColumn<QString>("guasto");
    QTest::newRow("reply not a number") << "reply not a number";
    QTest::newRow("patients table missing") << "patients table missing";
}

void TstEligible::failingLoad()
{
    QFETCH(QString, guasto);
    Fixture f([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("L1"), QStringLiteral("Anziano"), QStringLiteral("1940-01-01")));
    });
    TfrmMain *w = f.window.get();
    // A first search that succeeds, so the later failure is known to come from the damage done
    // below.
    search(w);
    QCOMPARE(column(w, QStringLiteral("Cognome")), QStringList{"Anziano"});

    // Either a non-numeric reply to the load, or the patients table renamed away. Both must give
    // the same shown message.
    if (guasto == u"reply not a number")
        TestControl::injectReply(QStringLiteral("carica"), platform::OleVariant(QStringLiteral("molti")));
    else
        QCOMPARE(apptest::TestHost::exec(QStringLiteral("ALTER TABLE pazienti RENAME TO pazienti_persi")), QString());
    f.ui().clear();
    search(w);

    QCOMPARE(f.ui().exceptions(),
             QStringList{QStringLiteral("Errore nel caricamento dei dati: Error  -  Tzt_wrap_quenbrik.carica(): eccezione")});
    // The rows from the first search are gone and nothing can be printed or saved, yet the search
    // button is usable.
    QCOMPARE(w->PazientiDS()->recordCount(), 0);
    QCOMPARE(w->nVaccinabili(), 0);
    QVERIFY(!child<QPushButton>(w, "btn_StampaVaccinabili")->isEnabled());
    QVERIFY(!child<QPushButton>(w, "btn_Salva_Vaccinabili")->isEnabled());
    QVERIFY(child<QPushButton>(w, "btn_vaccinabili")->isEnabled());
    QVERIFY(!f.ui().waitCursorOn);

    // Mended host: the next search finds the patient again, silently.
    TestControl::clearInjections();
    if (guasto == u"patients table missing")
        QCOMPARE(apptest::TestHost::exec(QStringLiteral("ALTER TABLE pazienti_persi RENAME TO pazienti")), QString());
    f.ui().clear();
    search(w);
    QCOMPARE(column(w, QStringLiteral("Cognome")), QStringList{"Anziano"});
    QVERIFY(f.ui().exceptions().isEmpty());
}

void TstEligible::errorRestoresCaptionAndCursor()
{
    WatchingUi ui;
    Fixture f(
        [](hostdemo::HostBuilder &b) {
            b.addPatient(patient(QStringLiteral("E1"), QStringLiteral("Alfa"), QStringLiteral("1940-01-01")));
            b.addPatient(patient(QStringLiteral("E2"), QStringLiteral("Beta"), QStringLiteral("1941-01-01")));
        },
        &ui);
    TfrmMain *w = f.window.get();
    QPushButton *button = child<QPushButton>(w, "btn_vaccinabili");
    // The dataset fails while the second patient is examined.
    const auto watching = ui.watch([&] {
        // The active() check keeps the look from closing it again on later calls.
        if (button->text() == u"2 di 2" && w->PazientiDS()->active())
            w->PazientiDS()->close();
    });
    search(w);

    // Exactly one exception is shown for the failed row.
    QCOMPARE(ui.exceptions().size(), 1);
    QCOMPARE(button->text(), QStringLiteral("Vaccinabili"));
    QVERIFY(!ui.waitCursorOn);
    QCOMPARE(w->nVaccinabili(), 2); // counted before the row failed
}

void TstEligible::closedDataSetIsReported()
{
    // A set-up that stopped before opening the datasets: the search fails at once, before the
    // hourglass, and the failure is shown.
    Fixture f([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("C1"), QStringLiteral("Alfa"), QStringLiteral("1940-01-01")));
    });
    // Closing the dataset by hand stands for a set-up that never opened it. The ui record is then
    // cleared so only the search's own exception is counted.
    f.window->PazientiDS()->close();
    f.ui().clear();
    search(f.window.get());
    QCOMPARE(f.ui().exceptions().size(), 1);
    QVERIFY(!f.ui().waitCursorOn);
    QCOMPARE(child<QPushButton>(f.window.get(), "btn_vaccinabili")->text(), QStringLiteral("Vaccinabili"));
    // The counter stays 0, since the search failed before counting any patient.
    QCOMPARE(f.window->nVaccinabili(), 0);
}

// Builds the application and runs every private slot. The moc include supplies the meta-object
// code that Q_OBJECT needs in a .cpp file.
QTEST_MAIN(TstEligible)
#include "tst_eligible.moc"
