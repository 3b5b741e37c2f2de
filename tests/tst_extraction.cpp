// The extraction of vaccinations and refusals ("Estrai", "Estrai NO VAX") on small generated hosts:
// the load filter, each filter of the row walk, every field of an appended row, the progress in
// the caption, the server stopping or failing, and the age, lot and date helpers.
#include "app/user.h"
#include "bridge/tools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/datepicker.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace platform;

namespace {

// The session's clock: every test runs as if it were 10:00 on 2025-01-15. Ages below are therefore
// counted against 2024 and 2025 dates, and the untouched period seen in serverFailing ends on this
// day.
const QDateTime kNow(QDate(2025, 1, 15), QTime(10, 0));
// The signed-in doctor's code. It appears as titolare=MRSSGPP or esecutore=MRSSGPP in the load
// filters, and patient() makes it every generated patient's default holder.
const QString kDoctor = QStringLiteral("MRSSGPP");
const QString kNurse = QStringLiteral("INFERM1");         // 7 characters: looked up by hex key
const QString kAslVaccinator = QStringLiteral("ASL203.VAC"); // any other length: as it is
const QString kNurseCf = QStringLiteral("NFRMRA80A41H501Z");
const QString kAslCf = QStringLiteral("SLVCCN70A01A345B");

// Default vaccine codes of the campaigns (no regional list in the host).
const QString kInfluenza = QStringLiteral("IADV");
const QString kPneumo = QStringLiteral("000Q");
const QString kMening = QStringLiteral("0013");
const QString kTetano = QStringLiteral("0001");
const QString kCovid = QStringLiteral("CO01");
const QString kZoster = QStringLiteral("AHZ0");

// Codice fiscale, surname and name are the id behind a fixed prefix, so "CognomeP1" in an expected
// row identifies P1. The patient is in charge of `titolare` from 2000-01-01 with no revocation, so
// the in-charge filter keeps any later vaccination unless a test changes these dates.
hostdemo::Patient patient(const QString &id, const QString &nascita, const QString &titolare = kDoctor)
{
    hostdemo::Patient p;
    p.id = id;
    p.codiceFiscale = QStringLiteral("CF") + id;
    p.cognome = QStringLiteral("Cognome") + id;
    p.nome = QStringLiteral("Nome") + id;
    p.sesso = QStringLiteral("F");
    p.dataNascita = nascita;
    p.titolare = titolare;
    p.dataScelta = QStringLiteral("2000-01-01");
    return p;
}

using apptest::vaccination;

// A host user with a dummy password. `tipo` is passed as given ("I" for the nurse, "A" for the
// health authority's vaccinator). `cf` is what the extraction shows as CodiceFiscalePrescrittore
// for vaccinations given by this user.
hostdemo::User vaccinator(const QString &id, const QString &cf, const QString &tipo)
{
    hostdemo::User u;
    u.userId = id;
    u.username = id.toLower();
    u.password = QStringLiteral("x");
    u.tipo = tipo;
    u.codiceFiscale = cf;
    return u;
}

// A host of the test doctor (signed in by single sign-on) with the rows of `rows`.
apptest::HostOptions hostWith(std::function<void(hostdemo::HostBuilder &)> rows,
                          const QString &serverVersion = QStringLiteral("13.39.46.128"))
{
    // The two vaccinators are appended after the single sign-on host's users, so users[0] stays
    // the signed-in doctor, as the CodiceMedico() check in hostIdsWithPipe confirms.
    apptest::HostOptions o = apptest::ssoHostOptions();
    o.users << vaccinator(kNurse, kNurseCf, QStringLiteral("I")) << vaccinator(kAslVaccinator, kAslCf, QStringLiteral("A"));
    o.serverVersion = serverVersion;
    o.rows = std::move(rows);
    return o;
}

// The rows of the dataset in its order, each as the texts of the named fields joined by "|".
QStringList rows(ClientDataSet *ds, const QStringList &fields)
{
    QStringList out;
    // The filtered flag is saved and restored around the walk. The walk moves the current row and
    // leaves it past the last one, so a caller reading a field afterwards must position the cursor
    // again.
    const bool wasFiltered = ds->filtered();
    for (ds->first(); !ds->eof(); ds->next()) {
        QStringList values;
        for (const QString &f : fields)
            values << ds->fieldByName(f).asString();
        out << values.join(QLatin1Char('|'));
    }
    ds->setFiltered(wasFiltered);
    return out;
}

// Looks a campaign button up by object name; clicking it selects the campaign that the next press
// of Estrai extracts.
QRadioButton *campaignButton(TfrmMain *w, const QString &name) { return w->findChild<QRadioButton *>(name); }

// The "carica" filters sent on host objects, in order.
QStringList loadFilters()
{
    // Each recorded call_method_pipe carries three arguments: the object handle, the method name
    // and its "|"-separated parameter list. Only the "carica" calls are kept, matched regardless
    // of case. Every test that reads this list turns recording on before pressing a button.
    QStringList out;
    for (const hostserver::RecordedCall &c : hostserver::TestControl::calls())
        if (c.method.compare(QLatin1String("call_method_pipe"), Qt::CaseInsensitive) == 0 && c.arguments.size() == 3
            && c.arguments.at(1) == QLatin1String("carica"))
            out << c.arguments.at(2);
    return out;
}

} // namespace

// Each slot runs on the fresh signed-in session that init creates and cleanup drops. Every
// data-driven slot reads with QFETCH the rows that its _data namesake adds.
class TstExtraction : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadFilter_data();
    void loadFilter();
    void periodBounds_data();
    void periodBounds();
    void campaignFilter_data();
    void campaignFilter();
    void suppliedByHealthAuthority();
    void vaccinationsAndRefusals_data();
    void vaccinationsAndRefusals();
    void refusalView();
    void inCharge_data();
    void inCharge();
    void serverGeneration_data();
    void serverGeneration();
    void appendedRow();
    void rowStepOrder();
    void defaultCategory_data();
    void defaultCategory();
    void earlierDoses_data();
    void earlierDoses();
    void earlierDosesFilter();
    void refusalIsNoEarlierDose_data();
    void refusalIsNoEarlierDose();
    void prescriberLookUp();
    void hostIdsWithPipe_data();
    void hostIdsWithPipe();
    void bandColumn_data();
    void bandColumn();
    void columnsOfTheCampaign_data();
    void columnsOfTheCampaign();
    void regionalFileButton_data();
    void regionalFileButton();
    void progressCaptionAndCursor();
    void noRows_data();
    void noRows();
    void serverStoppedMidway();
    void serverFailing();
    void failingLoad_data();
    void failingLoad();
    void failureRestoresCaptionAndCursor();

    void calcolaEta_data();
    void calcolaEta();
    void decodeLotto_data();
    void decodeLotto();
    void formattaData_data();
    void formattaData();

private:
    // The host is built from the options before sign-in, so the test's rows exist when the main
    // window opens. Every helper below reaches into that window, so start must come first.
    TfrmMain *start(const apptest::HostOptions &options);
    void setPeriod(const QDate &from, const QDate &to);
    void estrai();
    void estraiNoVax();

    std::unique_ptr<windowtest::SignedInWindow> m_session;
    windowtest::ScriptedDialogs *m_ui = nullptr; // the session's
};

void TstExtraction::initTestCase() { apptest::registerObjects(); }

void TstExtraction::init()
{
    // m_ui points into this session, so it is only valid between init and cleanup.
    m_session = std::make_unique<windowtest::SignedInWindow>(kNow);
    m_ui = &m_session->ui;
    m_session->tickEvery(); // every row shows its number
}

void TstExtraction::cleanup() { m_session.reset(); }

TfrmMain *TstExtraction::start(const apptest::HostOptions &options)
{
    m_session->makeHost(options);
    return m_session->signIn();
}

// The end of the period is set at 18:30, but the filter carries only the date
// (alla_data=2025-01-15). periodBounds shows that both ends are inclusive.
void TstExtraction::setPeriod(const QDate &from, const QDate &to)
{
    apptest::child<platform::DatePicker>(m_session->window.get(), "edt_Dal")->setDateTime(QDateTime(from, QTime(0, 0)));
    apptest::child<platform::DatePicker>(m_session->window.get(), "edt_Al")->setDateTime(QDateTime(to, QTime(18, 30)));
}

// click() returns only after the whole extraction has run. The zero-interval probes in later tests
// see it in progress only because the walk lets pending events through.
void TstExtraction::estrai() { apptest::child<QPushButton>(m_session->window.get(), "btn_Carica")->click(); }
void TstExtraction::estraiNoVax() { apptest::child<QPushButton>(m_session->window.get(), "btn_EstraiNoVax")->click(); }

void TstExtraction::loadFilter_data()
{
    QTest::addColumn<QString>("serverVersion");
    QTest::addColumn<bool>("esecutore");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("patients");
    // Every load filter ends with the period and the fixed filtro_quorvel_eseguiti tag. Only the
    // leading codice plus esecutore or titolare depend on the server version and on the radio
    // choice.
    const QString tail = QStringLiteral("|dalla_data=2024-08-31|alla_data=2025-01-15|filtro_quorvel_eseguiti");
    // P1 is the doctor's patient vaccinated by the nurse; P2 another doctor's patient vaccinated by the doctor.
    QTest::newRow("newer, my vaccinations") << "13.39.46.128" << true << QStringLiteral("codice=%|esecutore=MRSSGPP") + tail
                                            << QStringList{"CognomeP2"};
    QTest::newRow("newer, my patients") << "13.39.46.128" << false << QStringLiteral("codice=%|titolare=MRSSGPP") + tail
                                        << QStringList{"CognomeP1"};
    // One step below the host's default version the choice is lost. The filter becomes titolare,
    // so only the doctor's own patient P1 comes back even with rbEsecutore wanted.
    QTest::newRow("older: always my patients") << "13.39.46.127" << true
                                               << QStringLiteral("codice=%|titolare=MRSSGPP") + tail
                                               << QStringList{"CognomeP1"};
}

void TstExtraction::loadFilter()
{
    QFETCH(QString, serverVersion);
    QFETCH(bool, esecutore);
    QFETCH(QString, filter);
    QFETCH(QStringList, patients);
    TfrmMain *w = start(hostWith(
        [](hostdemo::HostBuilder &b) {
            b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
            b.addPatient(patient(QStringLiteral("P2"), QStringLiteral("1950-01-01"), QStringLiteral("ALTROMED")));
            auto v1 = vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-10"));
            v1.inoculatore = kNurse;
            b.addVaccination(v1);
            b.addVaccination(vaccination(QStringLiteral("P2"), kInfluenza, QStringLiteral("2024-10-11")));
        },
        serverVersion));
    setPeriod(QDate(2024, 8, 31), QDate(2025, 1, 15));
    // The radio buttons are set only when ZTExeNew() reports the newer server; on the older one
    // they stay as they are.
    if (w->ZTExeNew())
        apptest::child<QRadioButton>(w, esecutore ? "rbEsecutore" : "rbTitolare")->setChecked(true);
    hostserver::TestControl::setRecording(true);
    estrai();
    // Only the first load filter of the press is compared. Later "carica" calls of the same press
    // load users or earlier doses with filters of their own.
    QCOMPARE(loadFilters().value(0), filter);
    // with the in-charge filter off, the other doctor's patient is not dropped for its dates
    apptest::child<QCheckBox>(w, "cbx_anche_non_in_carico")->setChecked(true);
    estrai();
    QCOMPARE(rows(w->ClientDSQuorvel(), {"Cognome"}), patients);
    // nVac counts the rows kept, so it must equal the grid's row count.
    QCOMPARE(w->nVac(), patients.size());
}

void TstExtraction::periodBounds_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("kept");
    // Each row puts one influenza vaccination one day inside or outside the period 2024-08-31 to
    // 2025-01-15.
    QTest::newRow("day before the start") << "2024-08-30" << false;
    QTest::newRow("first day") << "2024-08-31" << true;
    QTest::newRow("last day") << "2025-01-15" << true;
    QTest::newRow("day after the end") << "2025-01-16" << false;
}

void TstExtraction::periodBounds()
{
    QFETCH(QString, date);
    QFETCH(bool, kept);
    TfrmMain *w = start(hostWith([date](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, date));
    }));
    setPeriod(QDate(2024, 8, 31), QDate(2025, 1, 15));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    estrai();
    // A kept vaccination shows both in nVac and in the dataset; a dropped one leaves both at zero.
    QCOMPARE(w->nVac(), kept ? 1 : 0);
    QCOMPARE(w->ClientDSQuorvel()->recordCount(), kept ? 1 : 0);
}

void TstExtraction::campaignFilter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("code");
    // Both influenza buttons extract the same code, IADV. They differ only in the vitamin D view
    // being left on afterwards.
    QTest::newRow("influenza") << "chk_influenza" << kInfluenza;
    QTest::newRow("influenza with vitamin D") << "chk_influenza_vit_D" << kInfluenza;
    QTest::newRow("pneumococcal") << "chk_pneumococco" << kPneumo;
    QTest::newRow("meningococcal") << "chk_meningococco" << kMening;
    QTest::newRow("tetanus") << "chk_tetano" << kTetano;
    QTest::newRow("Covid") << "chk_covid" << kCovid;
    QTest::newRow("zoster") << "chk_zoster" << kZoster;
}

void TstExtraction::campaignFilter()
{
    QFETCH(QString, button);
    QFETCH(QString, code);
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        // Six vaccinations, one per campaign code, fall on 2024-10-01 to 2024-10-06, with the day
        // padded to two digits. Each campaign must keep exactly the one row with its own code.
        int day = 1;
        for (const QString &c : {kInfluenza, kPneumo, kMening, kTetano, kCovid, kZoster})
            b.addVaccination(vaccination(QStringLiteral("P1"), c, QStringLiteral("2024-10-%1").arg(day++, 2, 10, QLatin1Char('0'))));
    }));
    campaignButton(w, button)->click();
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    estrai();
    // The vitamin D view is on after its extraction, and may hide the row.
    QCOMPARE(w->ClientDSQuorvel()->filtered(), button == QLatin1String("chk_influenza_vit_D"));
    // The view is turned off before reading, so the row's Tipo is compared for every button alike.
    w->ClientDSQuorvel()->setFiltered(false);
    QCOMPARE(rows(w->ClientDSQuorvel(), {"Tipo"}), QStringList{code});
    QCOMPARE(w->nVac(), 1);
}

void TstExtraction::suppliedByHealthAuthority()
{
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        // Five flags fall on 2024-10-10 to 2024-10-14. The expected field shows that "S", "1" and
        // "true" read as supplied ("1"), while "" and "N" read as not supplied (empty).
        const QStringList flags{"S", "", "N", "1", "true"};
        for (int i = 0; i < flags.size(); ++i) {
            auto v = vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-1%1").arg(i));
            v.fornitoAsl = flags.at(i);
            v.nota = QStringLiteral("flag ") + flags.at(i);
            b.addVaccination(v);
        }
    }));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    estrai();
    QCOMPARE(rows(w->ClientDSQuorvel(), {"Nota", "vaccino_fornito_da_asl"}),
             (QStringList{"flag S|1", "flag |", "flag N|", "flag 1|1", "flag true|1"}));
    // With the ASL-only box ticked the same host yields only the three supplied rows. nVac follows
    // the rows kept, not the five the host holds.
    apptest::child<QCheckBox>(w, "chk_solo_asl")->setChecked(true);
    estrai();
    QCOMPARE(rows(w->ClientDSQuorvel(), {"Nota"}), (QStringList{"flag S", "flag 1", "flag true"}));
    QCOMPARE(w->nVac(), 3);
}

void TstExtraction::vaccinationsAndRefusals_data()
{
    QTest::addColumn<bool>("noVax");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("Estrai") << false << QStringList{"vaccinata", "flag x", "flag blank X", "flag XX"};
    QTest::newRow("Estrai NO VAX") << true << QStringList{"rifiuto"};
}

void TstExtraction::vaccinationsAndRefusals()
{
    QFETCH(bool, noVax);
    QFETCH(QStringList, notes);
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        // Only an exact uppercase "X" marks a refusal. Lowercase "x", " X" with a leading blank
        // and "XX" all count as vaccinations, so Estrai keeps four rows and Estrai NO VAX keeps
        // one.
        const QList<std::pair<QString, QString>> flags{
            {"", "vaccinata"}, {"X", "rifiuto"}, {"x", "flag x"}, {" X", "flag blank X"}, {"XX", "flag XX"}};
        int day = 10;
        for (const auto &[flag, nota] : flags) {
            auto v = vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-%1").arg(day++));
            v.flagVari = flag;
            v.nota = nota;
            // Only the refusal carries a no-vax code (NV03), while every row carries the same
            // Minsan. So a refusal row shows NV03 with an empty Minsan, and a vaccination row
            // shows the Minsan with an empty no_vax.
            v.codiceNoVax = flag == QLatin1String("X") ? QStringLiteral("NV03") : QString();
            v.minsan = QStringLiteral("012345678");
            b.addVaccination(v);
        }
    }));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    noVax ? estraiNoVax() : estrai();
    // NoVax() reports which of the two buttons ran last.
    QCOMPARE(w->NoVax(), noVax);
    QCOMPARE(rows(w->ClientDSQuorvel(), {"Nota"}), notes);
    const QString first = rows(w->ClientDSQuorvel(), {"no_vax", "Minsan"}).value(0);
    QCOMPARE(first, noVax ? QStringLiteral("NV03|") : QStringLiteral("|012345678"));
}

void TstExtraction::refusalView()
{
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-10")));
    }));
    ClientDataSet *ds = w->ClientDSQuorvel();
    // The host holds no refusal, so the grid stays empty; only buttons and column visibility are
    // checked here.
    estraiNoVax();
    // After refusals btn_Salva is disabled while btn_save stays enabled. Both extraction buttons
    // stay usable, so the user can switch back.
    QVERIFY(!apptest::child<QPushButton>(w, "btn_Salva")->isEnabled());
    QVERIFY(apptest::child<QPushButton>(w, "btn_save")->isEnabled());
    QVERIFY(apptest::child<QPushButton>(w, "btn_Carica")->isEnabled() && apptest::child<QPushButton>(w, "btn_EstraiNoVax")->isEnabled());
    for (const char *name : {"Minsan", "Farmaco", "Lotto"})
        QVERIFY2(!ds->fieldByName(QString::fromLatin1(name)).visible(), name);
    QVERIFY(ds->fieldByName(QStringLiteral("no_vax")).visible());
    // Estrai after Estrai NO VAX must undo each change: the drug columns shown again, no_vax
    // hidden and btn_Salva enabled again.
    estrai();
    QVERIFY(apptest::child<QPushButton>(w, "btn_Salva")->isEnabled());
    QVERIFY(apptest::child<QPushButton>(w, "btn_save")->isEnabled());
    for (const char *name : {"Minsan", "Farmaco", "Lotto"})
        QVERIFY2(ds->fieldByName(QString::fromLatin1(name)).visible(), name);
    QVERIFY(!ds->fieldByName(QStringLiteral("no_vax")).visible());
    // id and idrow hold the host keys and stay hidden in either view.
    QVERIFY(!ds->fieldByName(QStringLiteral("id")).visible());
    QVERIFY(!ds->fieldByName(QStringLiteral("idrow")).visible());
    // What the user may still correct in the grid, and what comes from the host only.
    for (const char *name : {"Età", "Categoria", "Categoria Descrizione", "Minsan", "Farmaco", "Lotto", "Nota"})
        QVERIFY2(!ds->fieldByName(QString::fromUtf8(name)).readOnly(), name);
    for (const char *name : {"Data", "Cognome", "Nome", "CodiceFiscale", "Sesso", "DataNascita", "Telefono", "Cellulare",
                             "Indirizzo", "EMail", "Fascia", "Tipo"})
        QVERIFY2(ds->fieldByName(QString::fromLatin1(name)).readOnly(), name);
}

void TstExtraction::inCharge_data()
{
    QTest::addColumn<QString>("scelta");
    QTest::addColumn<QString>("revoca");
    QTest::addColumn<bool>("kept");
    // The vaccination is given on 2024-10-10.
    QTest::newRow("chosen that day") << "2024-10-10" << "" << true;
    // Both bounds are inclusive. A choice or a revocation on the vaccination day keeps the row,
    // one day past either bound drops it, and empty dates drop nothing.
    QTest::newRow("revoked that day") << "2020-01-01" << "2024-10-10" << true;
    QTest::newRow("chosen the day after") << "2024-10-11" << "" << false;
    QTest::newRow("revoked the day before") << "2020-01-01" << "2024-10-09" << false;
    QTest::newRow("no dates") << "" << "" << true;
    QTest::newRow("revoked later") << "2020-01-01" << "2025-01-01" << true;
}

void TstExtraction::inCharge()
{
    QFETCH(QString, scelta);
    QFETCH(QString, revoca);
    QFETCH(bool, kept);
    TfrmMain *w = start(hostWith([&](hostdemo::HostBuilder &b) {
        auto p = patient(QStringLiteral("P1"), QStringLiteral("1950-01-01"));
        p.dataScelta = scelta;
        p.dataRevoca = revoca;
        b.addPatient(p);
        b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-10")));
    }));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    hostserver::TestControl::setRecording(true);
    estrai();
    QCOMPARE(w->nVac(), kept ? 1 : 0);

    // Ticked: every vaccination counts and no patient date is read.
    apptest::child<QCheckBox>(w, "cbx_anche_non_in_carico")->setChecked(true);
    // Clearing the recorded calls leaves only the second press's calls for the loop below.
    hostserver::TestControl::clearCalls();
    estrai();
    QCOMPARE(w->nVac(), 1);
    // Neither patient date's attribute name may appear among any call's arguments once the box is
    // ticked.
    for (const hostserver::RecordedCall &c : hostserver::TestControl::calls()) {
        QVERIFY(!c.arguments.contains(QStringLiteral("data_scelta")));
        QVERIFY(!c.arguments.contains(QStringLiteral("data_revoca")));
    }
}

void TstExtraction::serverGeneration_data()
{
    QTest::addColumn<bool>("newer");
    QTest::newRow("older server") << false;
    QTest::newRow("newer server") << true;
}

void TstExtraction::serverGeneration()
{
    QFETCH(bool, newer);
    // The text is longer than 60 characters, so the newer server's description shows cut to its
    // first 60.
    const QString longText = QStringLiteral("Descrizione lunga della categoria sanitaria di rischio per la vaccinazione antinfluenzale");
    TfrmMain *w = start(hostWith([&](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        auto v = vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-10"));
        v.sani = QStringLiteral("S01");
        v.saniReg = QStringLiteral("R01");
        v.saniDescrizione = longText;
        v.cond = QStringLiteral("C02");
        v.condReg = QStringLiteral("RC2");
        v.condDescrizione = QStringLiteral("Condizione breve");
        b.addVaccination(v);
    }));
    // The generation is switched after sign-in, on the running server, and bNuovoPat() afterwards
    // reports which generation the extraction met.
    hostserver::TestControl::setGeneration(newer ? hostserver::TestControl::Generation::Newer
                                                 : hostserver::TestControl::Generation::Older);
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    // Handle counts are compared against the count before the first press, so handles held since
    // sign-in do not matter.
    const int before = hostserver::TestControl::openObjectHandles();
    estrai();
    QCOMPARE(w->bNuovoPat(), newer);
    // Every object of the extraction is released again, so that repeated presses do not pile up.
    QCOMPARE(hostserver::TestControl::openObjectHandles() - before, 0);
    estrai();
    QCOMPARE(hostserver::TestControl::openObjectHandles() - before, 0);
    const QStringList fields{"Categoria_Sanitaria", "Categoria_Sanitaria_reg", "Categoria Sanitaria Descrizione",
                             "Condizione", "Condizione_reg", "Condizione Descrizione"};
    // On the newer server the codes and regional codes come through as given, with the description
    // cut to 60 characters. On the older server all six fields are empty, and the check below
    // shows they are hidden too.
    const QString expected = newer ? QStringLiteral("S01|R01|") + longText.left(60) + QStringLiteral("|C02|RC2|Condizione breve")
                                   : QStringLiteral("|||||");
    QCOMPARE(rows(w->ClientDSQuorvel(), fields), QStringList{expected});
    if (!newer) {
        for (const QString &name : fields)
            QVERIFY2(!w->ClientDSQuorvel()->fieldByName(name).visible(), qPrintable(name));
    }
}

void TstExtraction::appendedRow()
{
    // 80 characters, so the 60-character cut of Nota shows.
    const QString nota80 = QString(80, QLatin1Char('n'));
    TfrmMain *w = start(hostWith([&](hostdemo::HostBuilder &b) {
        auto p = patient(QStringLiteral("PZ0000000000000000001"), QStringLiteral("1959-12-31"));
        p.codiceFiscale = QStringLiteral("BNCLRA59T71H501Q");
        p.cognome = QStringLiteral("Bianchi");
        p.nome = QStringLiteral("Lara");
        p.sesso = QStringLiteral("F");
        p.telefono = QStringLiteral("0861 123456");
        p.cellulare = QStringLiteral("333 1234567");
        p.email = QStringLiteral("lara@example.org");
        p.via = QStringLiteral("Via Roma");
        p.civico = QStringLiteral("12");
        p.cap = QStringLiteral("64100");
        p.comune = QStringLiteral("Teramo");
        p.siglaProvincia = QStringLiteral("TE");
        p.residenzaComune = QStringLiteral("067041");
        b.addPatient(p);
        hostdemo::Vaccination v = vaccination(p.id, kInfluenza, QStringLiteral("2024-01-01"));
        v.id = QStringLiteral("VAC0001");
        v.minsan = QStringLiteral("041234567");
        v.farmaco = QStringLiteral("VAXIGRIP TETRA");
        // The lot field holds the lot padded to 14 characters, followed by the expiry as yymmdd.
        // The row stores it as it is, and DecodeLotto splits it below.
        v.lottoEScadenza = QStringLiteral("AB123         251231");
        v.lotto = QStringLiteral("AB123");
        v.dataScadenzaLotto = QStringLiteral("2025-12-31");
        v.numeroRichiamo = QStringLiteral("1");
        v.nota = nota80;
        v.inoculatore = kNurse;
        v.luogo = QStringLiteral("A");
        v.fornitoAsl = QStringLiteral("S");
        v.categoria = QStringLiteral("B02");
        v.categoriaNome = QStringLiteral("Malattie croniche");
        b.addVaccination(v);
        // Nothing about the second patient is known: empty fields and dates.
        auto q = patient(QStringLiteral("P2"), QString());
        q.codiceFiscale.clear();
        q.cognome = QStringLiteral("Zeta");
        q.nome.clear();
        q.sesso.clear();
        q.dataScelta.clear();
        b.addPatient(q);
        b.addVaccination(vaccination(QStringLiteral("P2"), kInfluenza, QStringLiteral("2024-01-02")));
    }));
    // The period covers both vaccinations (2024-01-01 and 2024-01-02); the first row read is
    // Bianchi's.
    setPeriod(QDate(2023, 8, 31), QDate(2024, 1, 15));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    estrai();
    ClientDataSet *ds = w->ClientDSQuorvel();
    QCOMPARE(ds->recordCount(), 2);
    ds->first();
    auto s = [ds](const char *name) { return ds->fieldByName(QString::fromUtf8(name)).asString(); };
    // The key columns hold string2hex of the host ids, and the patient key is cut to 44
    // characters.
    QCOMPARE(s("id"), tools::string2hex(QStringLiteral("PZ0000000000000000001")).left(44));
    QCOMPARE(s("idrow"), tools::string2hex(QStringLiteral("VAC0001")));
    QCOMPARE(ds->fieldByName(QStringLiteral("Data")).asDateTime(), tools::string2date(QStringLiteral("2024-01-01"), QStringLiteral("yyyy-mm-dd")));
    QCOMPARE(s("CodiceFiscale"), QStringLiteral("BNCLRA59T71H501Q"));
    QCOMPARE(s("Cognome"), QStringLiteral("Bianchi"));
    QCOMPARE(s("Nome"), QStringLiteral("Lara"));
    QCOMPARE(s("Sesso"), QStringLiteral("F"));
    // DataNascita reads as dd/mm/yyyy, while FormattaData at the end gives dd-mm-yyyy.
    QCOMPARE(s("DataNascita"), QStringLiteral("31/12/1959"));
    QCOMPARE(s("Età"), QStringLiteral("65")); // born 31 December, vaccinated 1 January: years, not birthdays
    // For this influenza row, Fascia shows the same number as Età.
    QCOMPARE(s("Fascia"), QStringLiteral("65"));
    QCOMPARE(s("Tipo"), kInfluenza);
    QCOMPARE(s("Categoria"), QStringLiteral("B02")); // the host's category wins over the age default
    QCOMPARE(s("Categoria Descrizione"), QStringLiteral("Malattie croniche"));
    QCOMPARE(s("Minsan"), QStringLiteral("041234567"));
    QCOMPARE(s("Farmaco"), QStringLiteral("VAXIGRIP TETRA"));
    QCOMPARE(s("Lotto"), QStringLiteral("AB123         251231"));
    QCOMPARE(TfrmMain::DecodeLotto(s("Lotto"), false), QStringLiteral("AB123"));
    QCOMPARE(TfrmMain::DecodeLotto(s("Lotto"), true), QStringLiteral("31-12-2025"));
    // SecondaDose stays empty at 65. earlierDoses shows that a count appears at age 9 and not at
    // age 10.
    QCOMPARE(s("SecondaDose"), QString());
    QCOMPARE(s("Dose"), QStringLiteral("1"));
    QCOMPARE(s("Nota"), nota80.left(60));
    // The nurse vaccinated, so the row carries her codice fiscale from the user look-up.
    QCOMPARE(s("CodiceFiscalePrescrittore"), kNurseCf);
    QCOMPARE(s("luogo_esecuzione"), QStringLiteral("A"));
    // The host's "S" supply flag becomes "1".
    QCOMPARE(s("vaccino_fornito_da_asl"), QStringLiteral("1"));
    QCOMPARE(s("data_scadenza_lotto"), QStringLiteral("2025-12-31"));
    QCOMPARE(s("numero_lotto"), QStringLiteral("AB123"));
    QCOMPARE(s("comune_residenza"), QStringLiteral("067041"));
    // The address is via, civico, cap and comune joined by single blanks, followed by the province
    // in brackets.
    QCOMPARE(s("Indirizzo"), QStringLiteral("Via Roma 12 64100 Teramo (TE)"));
    QCOMPARE(s("Telefono"), QStringLiteral("0861 123456"));
    QCOMPARE(s("Cellulare"), QStringLiteral("333 1234567"));
    QCOMPARE(s("EMail"), QStringLiteral("lara@example.org"));
    QCOMPARE(s("no_vax"), QString());
    QCOMPARE(TfrmMain::FormattaData(ds->fieldByName(QStringLiteral("Data")).asDateTime()), QStringLiteral("01-01-2024"));

    ds->next();
    QCOMPARE(s("Cognome"), QStringLiteral("Zeta"));
    // A missing birth date reads as 0.0, the day-count origin 1899-12-30. That is why Età below is
    // 2024 - 1899 = 125.
    QCOMPARE(ds->fieldByName(QStringLiteral("DataNascita")).asDateTime(), 0.0);
    QCOMPARE(s("Età"), QStringLiteral("125")); // a missing birth date counts from 1899
    // With all five parts empty, only the separators remain: three blanks between the first four
    // parts, then one before "(" and ")", giving four blanks and "()".
    QCOMPARE(s("Indirizzo"), QStringLiteral("    ()"));
    // This vaccination names no vaccinator of its own, and the row shows the signed-in doctor's
    // codice fiscale.
    QCOMPARE(s("CodiceFiscalePrescrittore"), apptest::doctor().codiceFiscale);
}

void TstExtraction::rowStepOrder()
{
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("2015-01-01")));
        // This dose falls before the period start of 2024-10-01, so it is not extracted. The
        // earlier-dose look-up still finds it, giving SecondaDose 1 below.
        b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-09-30"))); // an earlier dose
        auto v = vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-10"));
        v.fornitoAsl = QStringLiteral("S");
        v.inoculatore = kNurse;
        b.addVaccination(v);
    }));
    setPeriod(QDate(2024, 10, 1), QDate(2025, 1, 15));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    // With the ASL-only box ticked, the supply flag is the first attribute read after setrow.
    apptest::child<QCheckBox>(w, "chk_solo_asl")->setChecked(true);
    hostserver::TestControl::setRecording(true);
    estrai();
    QCOMPARE(w->nVac(), 1);

    // Each object is known by the filter of its first "carica"; the calls of the walk are named
    // V (vaccinations), D (earlier doses), U (the vaccinating user) and P (the current patient).
    QMap<QString, QString> objects;
    QStringList steps;
    // Calls before the first V setrow are skipped (object creation, the main load). From that call
    // on, each call is listed.
    bool walking = false;
    for (const hostserver::RecordedCall &c : hostserver::TestControl::calls()) {
        const QString m = c.method.toLower();
        if (m == u"call_method_pipe" && c.arguments.size() == 3) {
            const QString &handle = c.arguments.at(0);
            // A handle is named by its first "carica". "codice=%" loads the period's vaccinations
            // and "userid=" the vaccinator. Any other filter, a patient's hex key as in
            // earlierDosesFilter, loads the earlier doses.
            if (c.arguments.at(1) == u"carica" && !objects.contains(handle)) {
                const QString &filter = c.arguments.at(2);
                objects.insert(handle, filter.startsWith(u"codice=%") ? QStringLiteral("V")
                                           : filter.startsWith(u"userid=") ? QStringLiteral("U")
                                                                           : QStringLiteral("D"));
            }
            const QString who = objects.value(handle, QStringLiteral("?"));
            walking = walking || (who == u"V" && c.arguments.at(1) == u"setrow");
            if (walking)
                steps << who + QLatin1Char(' ') + c.arguments.at(1) + QLatin1Char(' ')
                        + (c.arguments.at(1) == u"carica" ? QStringLiteral("...") : c.arguments.at(2));
        } else if (walking && (m == u"leggi_attributo" || m == u"select_single")) {
            // Patient attributes arrive as leggi_attributo calls whose first argument is the
            // attribute path, so they are listed as P plus that path. select_single is listed
            // bare.
            steps << (m == u"select_single" ? QStringLiteral("select_single") : QStringLiteral("P ") + c.arguments.value(0));
        }
    }
    // The expected order puts every read that can drop the row first: supply flag, code, patient,
    // refusal flag, date and in-charge dates. The row's fields come after those, and the user and
    // earlier-dose look-ups come last.
    const QStringList expected{
        "V setrow 1", "V leggi_attributo vaccino_fornito_da_asl",
        "V leggi_attributo codice_zt_vaccino", "V leggi_attributo id_paziente_zt", "select_single",
        "V leggi_attributo vaccino_flag_vari", "V leggi_attributo data_esecuzione", "P data_scelta", "P data_revoca",
        "P id_paziente_zt", "V leggi_attributo id_vaccino_zt", "P codice_fiscale", "P cognome", "P nome", "P sesso",
        "P residenza_comune", "P data_nascita", "P telefono", "P persona\\telefono_cellulare",
        "P persona\\domicilio\\indirizzo\\via_piazza", "P persona\\domicilio\\indirizzo\\numero_civico",
        "P persona\\domicilio\\indirizzo\\cap", "P persona\\domicilio\\indirizzo\\comune",
        "P persona\\domicilio\\indirizzo\\sigla_provincia", "P persona\\e-mail", "V leggi_attributo codice_minsan",
        "V leggi_attributo nome_farmaco", "V leggi_attributo lotto_e_scadenza", "V leggi_attributo numero_richiamo",
        "V leggi_attributo codice_zt_categoria_rischio_vaccino_sani",
        "V leggi_attributo codice_reg_zt_categoria_rischio_vaccino_sani",
        "V leggi_attributo codice_zt_categoria_rischio_vaccino_cond",
        "V leggi_attributo codice_reg_zt_categoria_rischio_vaccino_cond",
        "V leggi_attributo descrizione_zt_categoria_rischio_vaccino_sani",
        "V leggi_attributo descrizione_zt_categoria_rischio_vaccino_cond",
        "V leggi_attributo nome_categoria_rischio_vaccino", "V leggi_attributo codice_zt_categoria_rischio_vaccino",
        "V leggi_attributo breve_nota_vaccino", "V leggi_attributo id_inoculatore_zt", "U carica ...",
        "U leggi_attributo codice_fiscale", "V leggi_attributo luogo_esecuzione",
        "V leggi_attributo vaccino_fornito_da_asl", "V leggi_attributo data_scadenza_lotto", "V leggi_attributo lotto",
        "D carica ...", "D setrow 1", "D leggi_attributo codice_zt_vaccino", "D leggi_attributo vaccino_flag_vari"};
    // The whole sequence is compared, so adding, dropping or moving any attribute read fails here.
    QCOMPARE(steps, expected);
    QCOMPARE(rows(w->ClientDSQuorvel(), {"SecondaDose", "CodiceFiscalePrescrittore"}), QStringList{"1|" + kNurseCf});
}

void TstExtraction::defaultCategory_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("expected");
    const QString none = QStringLiteral("|");
    // The influenza texts say 60 years and the pneumococcal one 65.
    const QString a60 = QStringLiteral("A01|Soggetti di età pari o superiore a 60 anni");
    const QString a65 = QStringLiteral("A01|Soggetti di età pari o superiore a 65 anni");
    // Vaccinated in 2024: born 1965 is 59, 1964 is 60, 1960 is 64, 1959 is 65.
    QTest::newRow("influenza 59") << "chk_influenza" << kInfluenza << "1965-06-01" << none;
    QTest::newRow("influenza 60") << "chk_influenza" << kInfluenza << "1964-06-01" << a60;
    // At 65, influenza still gets the 60-year text. Influenza and vitamin D start at 60,
    // pneumococcal at 65, and the other campaigns get no default even at 80.
    QTest::newRow("influenza 65") << "chk_influenza" << kInfluenza << "1959-06-01" << a60;
    QTest::newRow("vitamin D 59") << "chk_influenza_vit_D" << kInfluenza << "1965-06-01" << none;
    QTest::newRow("vitamin D 60") << "chk_influenza_vit_D" << kInfluenza << "1964-06-01" << a60;
    QTest::newRow("pneumococcal 64") << "chk_pneumococco" << kPneumo << "1960-06-01" << none;
    QTest::newRow("pneumococcal 65") << "chk_pneumococco" << kPneumo << "1959-06-01" << a65;
    QTest::newRow("meningococcal 80") << "chk_meningococco" << kMening << "1944-06-01" << none;
    QTest::newRow("tetanus 80") << "chk_tetano" << kTetano << "1944-06-01" << none;
    QTest::newRow("Covid 80") << "chk_covid" << kCovid << "1944-06-01" << none;
    QTest::newRow("zoster 80") << "chk_zoster" << kZoster << "1944-06-01" << none;
}

void TstExtraction::defaultCategory()
{
    QFETCH(QString, button);
    QFETCH(QString, code);
    QFETCH(QString, birth);
    QFETCH(QString, expected);
    // The host vaccination has no category of its own, so the row shows only the default chosen
    // from age and campaign. appendedRow shows that a host category takes its place.
    TfrmMain *w = start(hostWith([&](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), birth));
        b.addVaccination(vaccination(QStringLiteral("P1"), code, QStringLiteral("2024-10-10")));
    }));
    campaignButton(w, button)->click();
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    estrai();
    w->ClientDSQuorvel()->setFiltered(false); // the vitamin D view may hide the row
    QCOMPARE(rows(w->ClientDSQuorvel(), {"Categoria", "Categoria Descrizione"}), QStringList{expected});
}

void TstExtraction::earlierDoses_data()
{
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("earlierCode");
    QTest::addColumn<QString>("earlierDate");
    QTest::addColumn<QStringList>("expected");
    // Vaccinated on 2024-11-30; the look-up covers 2024-07-03 to 2024-11-29.
    QTest::newRow("age 9, same campaign") << "2015-01-01" << kInfluenza << "2024-10-30" << QStringList{"1"};
    QTest::newRow("age 9, first of the range") << "2015-01-01" << kInfluenza << "2024-07-03" << QStringList{"1"};
    QTest::newRow("age 9, day before the range") << "2015-01-01" << kInfluenza << "2024-07-02" << QStringList{"0"};
    // the same day lies in the period too: two rows, neither earlier than the other
    QTest::newRow("age 9, same day") << "2015-01-01" << kInfluenza << "2024-11-30" << QStringList{"0", "0"};
    // A dose of another campaign inside the range does not count; only same-code doses do.
    QTest::newRow("age 9, other campaign") << "2015-01-01" << kPneumo << "2024-10-30" << QStringList{"0"};
    QTest::newRow("age 9, none") << "2015-01-01" << "" << "" << QStringList{"0"};
    // At 10 (born 2014, vaccinated 2024) the field stays empty rather than "0".
    QTest::newRow("age 10") << "2014-01-01" << kInfluenza << "2024-10-30" << QStringList{""};
}

void TstExtraction::earlierDoses()
{
    QFETCH(QString, birth);
    QFETCH(QString, earlierCode);
    QFETCH(QString, earlierDate);
    QFETCH(QStringList, expected);
    TfrmMain *w = start(hostWith([&](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), birth));
        if (!earlierCode.isEmpty()) {
            // given by someone else outside the period: it counts all the same
            auto e = vaccination(QStringLiteral("P1"), earlierCode, earlierDate);
            e.inoculatore = kAslVaccinator;
            b.addVaccination(e);
        }
        b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-11-30")));
    }));
    // The period starts on the vaccination day itself, so only the same-day case brings the
    // earlier vaccination into the grid as well.
    setPeriod(QDate(2024, 11, 30), QDate(2025, 1, 15));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    estrai();
    QCOMPARE(rows(w->ClientDSQuorvel(), {"SecondaDose"}), expected);
}

void TstExtraction::earlierDosesFilter()
{
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        // Born 2020, so aged 4 when vaccinated in 2024.
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("2020-05-05")));
        b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-03-01")));
    }));
    setPeriod(QDate(2023, 8, 31), QDate(2024, 3, 31));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    hostserver::TestControl::setRecording(true);
    estrai();
    // The look-up filters on the patient's hex key instead of %. It runs from 2023-10-03 to
    // 2024-02-29, that is 150 days back, counting the leap day, up to the day before 2024-03-01.
    // The same 150-day span fits the ranges in earlierDoses and refusalIsNoEarlierDose.
    const QString key = tools::string2hex(QStringLiteral("P1"));
    QVERIFY(loadFilters().contains(QStringLiteral("codice=") + key
                                   + QStringLiteral("|dalla_data=2023-10-03|alla_data=2024-02-29|filtro_quorvel_eseguiti")));
}

void TstExtraction::refusalIsNoEarlierDose_data()
{
    QTest::addColumn<bool>("noVax");
    QTest::addColumn<QStringList>("earlier"); // "yyyy-mm-dd" or "yyyy-mm-dd|flag"
    QTest::addColumn<QString>("expected");
    // A child of 9 vaccinated (or refusing) on 15/11/2024; the look-up covers 18/06 to 14/11.
    QTest::newRow("refused on 01/10") << false << QStringList{"2024-10-01|X"} << "0";
    // A refusal followed by a vaccination counts one, and so does a vaccination followed by a
    // refusal. Only the refusal rows are left out of the count, whatever their order.
    QTest::newRow("refused on 01/10, vaccinated on 20/10") << false << QStringList{"2024-10-01|X", "2024-10-20"} << "1";
    QTest::newRow("vaccinated on 01/10, refused on 20/10") << false << QStringList{"2024-10-01", "2024-10-20|X"} << "1";
    QTest::newRow("flag x on 01/10: no refusal") << false << QStringList{"2024-10-01|x"} << "1";
    // In the refusal extraction an earlier refusal is not counted either, so the refusing child
    // gets 0.
    QTest::newRow("refusals: refused again") << true << QStringList{"2024-10-01|X"} << "0";
}

void TstExtraction::refusalIsNoEarlierDose()
{
    QFETCH(bool, noVax);
    QFETCH(QStringList, earlier);
    QFETCH(QString, expected);
    TfrmMain *w = start(hostWith([&](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("2015-03-01")));
        for (const QString &e : earlier) {
            // Each entry splits on "|": the date before it and the flag after it, which is empty
            // when there is none.
            auto v = vaccination(QStringLiteral("P1"), kInfluenza, e.section(QLatin1Char('|'), 0, 0));
            v.flagVari = e.section(QLatin1Char('|'), 1);
            b.addVaccination(v);
        }
        auto v = vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-11-15"));
        v.flagVari = noVax ? QStringLiteral("X") : QString();
        b.addVaccination(v);
    }));
    setPeriod(QDate(2024, 11, 1), QDate(2025, 1, 15));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    noVax ? estraiNoVax() : estrai();
    // Only the 2024-11-15 row lies in the period, so the grid holds exactly one row, with Data as
    // dd/mm/yyyy.
    QCOMPARE(rows(w->ClientDSQuorvel(), {"Data", "SecondaDose"}), QStringList{"15/11/2024|" + expected});
}

void TstExtraction::prescriberLookUp()
{
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        // Vaccinations fall on 2024-10-10 to 2024-10-14 in this order of vaccinators. "NESSUNO" is
        // no host user, so its row gets an empty codice fiscale.
        const QStringList by{kNurse, kNurse, kAslVaccinator, kNurse, QStringLiteral("NESSUNO")};
        for (int i = 0; i < by.size(); ++i) {
            auto v = vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-1%1").arg(i));
            v.inoculatore = by.at(i);
            b.addVaccination(v);
        }
    }));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    hostserver::TestControl::setRecording(true);
    estrai();
    QCOMPARE(rows(w->ClientDSQuorvel(), {"CodiceFiscalePrescrittore"}),
             (QStringList{kNurseCf, kNurseCf, kAslCf, kNurseCf, QString()}));
    // Five rows give four look-ups, because rows one and two share the nurse's. NESSUNO also has
    // seven characters, so it goes as hex too.
    QStringList lookUps;
    for (const QString &f : loadFilters())
        if (f.startsWith(QLatin1String("userid=")))
            lookUps << f;
    // One look-up per change of user; a 7-character id travels as its hex key.
    QCOMPARE(lookUps, (QStringList{"userid=" + tools::string2hex(kNurse), "userid=" + kAslVaccinator,
                                   "userid=" + tools::string2hex(kNurse), "userid=" + tools::string2hex("NESSUNO")}));
}

void TstExtraction::hostIdsWithPipe_data()
{
    QTest::addColumn<QString>("doctorId");
    QTest::addColumn<QString>("vaccinatorId");
    QTest::addColumn<QStringList>("expected");
    // Spliced as they are, the "|" ids below would name the test doctor's patients and the nurse.
    const QString nurse = QStringLiteral("NESSUNO|userid=") + tools::string2hex(kNurse);
    // A doctor id holding "|" gets no rows at all. A vaccinator id holding one keeps its row but
    // with an empty codice fiscale. Plain ids give the normal row.
    QTest::newRow("doctor's id") << "ALTRO|titolare=MRSSGPP" << kNurse << QStringList{};
    QTest::newRow("vaccinator's id") << kDoctor << nurse << QStringList{"CognomeP1|"};
    QTest::newRow("plain ids") << kDoctor << kNurse << QStringList{"CognomeP1|" + kNurseCf};
}

void TstExtraction::hostIdsWithPipe()
{
    QFETCH(QString, doctorId);
    QFETCH(QString, vaccinatorId);
    QFETCH(QStringList, expected);
    apptest::HostOptions o = hostWith([&](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        auto v = vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-10"));
        v.inoculatore = vaccinatorId;
        b.addVaccination(v);
    });
    // users[0] is the signed-in doctor, as the CodiceMedico() check below confirms.
    o.users[0].userId = doctorId;
    TfrmMain *w = start(o);
    QCOMPARE(w->User()->CodiceMedico(), doctorId);
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    hostserver::TestControl::setRecording(true);
    estrai();
    QCOMPARE(rows(w->ClientDSQuorvel(), {"Cognome", "CodiceFiscalePrescrittore"}), expected);
    QCOMPARE(w->nVac(), int(expected.size()));
    // No filter holding a "|" id is sent, and no id reads as a failing host.
    for (const QString &f : loadFilters())
        QVERIFY2(!f.contains(u"ALTRO") && !f.contains(u"NESSUNO"), qPrintable(f));
    // exceptions() lists the errors the session's UI reported, and the "|" ids must cause none.
    QVERIFY((*m_ui)->exceptions().isEmpty());
    QVERIFY(apptest::child<QPushButton>(w, "btn_save")->isEnabled());
}

void TstExtraction::bandColumn_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("visible");
    QTest::newRow("influenza") << "chk_influenza" << "Fascia" << true;
    QTest::newRow("vitamin D") << "chk_influenza_vit_D" << "Fascia" << true;
    QTest::newRow("pneumococcal") << "chk_pneumococco" << QString::fromUtf8("Età") << false;
    QTest::newRow("zoster") << "chk_zoster" << QString::fromUtf8("Età") << false;
}

void TstExtraction::bandColumn()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(bool, visible);
    // No rows are needed, since only a column's title and visibility are checked.
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &) {}));
    // A campaign that hides the column comes first, so that showing it again is tested too.
    campaignButton(w, QStringLiteral("chk_covid"))->click();
    estrai();
    campaignButton(w, button)->click();
    estrai();
    // The field keeps its name "Fascia" while its title changes: "Fascia" and shown on the
    // influenza campaigns, "Età" and hidden on the others.
    const Field &fascia = w->ClientDSQuorvel()->fieldByName(QStringLiteral("Fascia"));
    QCOMPARE(fascia.title(), title);
    QCOMPARE(fascia.visible(), visible);
}

void TstExtraction::columnsOfTheCampaign_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("category");
    QTest::addColumn<bool>("dose");
    QTest::newRow("influenza") << "chk_influenza" << true << false;
    QTest::newRow("pneumococcal") << "chk_pneumococco" << true << false;
    QTest::newRow("meningococcal") << "chk_meningococco" << false << false;
    QTest::newRow("tetanus") << "chk_tetano" << false << true;
    QTest::newRow("Covid") << "chk_covid" << true << true;
    QTest::newRow("zoster") << "chk_zoster" << true << true;
}

void TstExtraction::columnsOfTheCampaign()
{
    QFETCH(QString, button);
    QFETCH(bool, category);
    QFETCH(bool, dose);
    // Meningococcal hides both column groups and Covid shows both, so each case reaches its
    // campaign from the other state.
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &) {}));
    // The opposite campaign first, so that both showing and hiding are seen.
    campaignButton(w, category ? QStringLiteral("chk_meningococco") : QStringLiteral("chk_covid"))->click();
    estrai();
    campaignButton(w, button)->click();
    estrai();
    ClientDataSet *ds = w->ClientDSQuorvel();
    // These four columns show or hide together with the category; Dose follows its own rule.
    for (const char *name : {"Categoria", "Categoria Descrizione", "SecondaDose", "comune_residenza"})
        QVERIFY2(ds->fieldByName(QString::fromLatin1(name)).visible() == category, name);
    QCOMPARE(ds->fieldByName(QStringLiteral("Dose")).visible(), dose);
}

void TstExtraction::regionalFileButton_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("offered");
    QTest::newRow("130 influenza") << "130" << "chk_influenza" << true;
    QTest::newRow("130 pneumococcal") << "130" << "chk_pneumococco" << false;
    QTest::newRow("090 influenza") << "090" << "chk_influenza" << false;
}

void TstExtraction::regionalFileButton()
{
    QFETCH(QString, region);
    QFETCH(QString, button);
    QFETCH(bool, offered);
    apptest::HostOptions o = hostWith([](hostdemo::HostBuilder &) {});
    // The signed-in doctor's codiceRegione chooses the region. The regional file button is offered
    // only for "130" with influenza.
    o.users[0].codiceRegione = region;
    TfrmMain *w = start(o);
    campaignButton(w, button)->click();
    estrai();
    // isHidden() reads only the button's own hidden flag, so the check does not depend on the main
    // window being shown on screen.
    QCOMPARE(!apptest::child<QPushButton>(w, "btn_save_csv")->isHidden(), offered);
    if (offered)
        QVERIFY(apptest::child<QPushButton>(w, "btn_save_csv")->isEnabled());
}

void TstExtraction::progressCaptionAndCursor()
{
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        // Three vaccinations fall on 2024-10-10 to 2024-10-12, the middle one pneumococcal.
        for (int i = 0; i < 3; ++i)
            b.addVaccination(vaccination(QStringLiteral("P1"), i == 1 ? kPneumo : kInfluenza,
                                         QStringLiteral("2024-10-1%1").arg(i)));
    }));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    // A zero timer runs whenever the walk lets pending events through: once per row.
    QStringList seen;
    QList<bool> cursor;
    QTimer probe;
    probe.setInterval(0);
    connect(&probe, &QTimer::timeout, this, [&] {
        seen << apptest::child<QPushButton>(w, "btn_Carica")->text();
        cursor << (*m_ui)->waitCursorOn;
    });
    probe.start();
    (*m_ui)->clear();
    estrai();
    probe.stop();
    // The caption counts every host row, "n di 3", including the pneumococcal one that the default
    // campaign then drops. So the caption reaches 3 while nVac ends at 2.
    QCOMPARE(seen, (QStringList{"1 di 3", "2 di 3", "3 di 3"}));
    // The wait cursor stays on through every row. Afterwards it is off and the caption is back to
    // "Estrai".
    QCOMPARE(cursor, (QList<bool>{true, true, true}));
    QCOMPARE(apptest::child<QPushButton>(w, "btn_Carica")->text(), QStringLiteral("Estrai"));
    QVERIFY(!(*m_ui)->waitCursorOn);
    QVERIFY(apptest::child<QPushButton>(w, "btn_Carica")->isEnabled());
    QCOMPARE(w->nVac(), 2);
}

void TstExtraction::noRows_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-3";
}

void TstExtraction::noRows()
{
    QFETCH(QString, reply);
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-10")));
    }));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    estrai();
    QCOMPARE(w->nVac(), 1);
    // The reply to the next "carica" is replaced by the given text, which the extraction reads as
    // the row count. A count of 0 or below must end with no row, no progress and no error.
    hostserver::TestControl::injectReply(QStringLiteral("call_method_pipe"), OleVariant(reply), -1, QStringLiteral("carica"));
    QStringList seen;
    QTimer probe;
    probe.setInterval(0);
    connect(&probe, &QTimer::timeout, this, [&] { seen << apptest::child<QPushButton>(w, "btn_Carica")->text(); });
    probe.start();
    estrai();
    probe.stop();
    QVERIFY(seen.isEmpty()); // no row, no progress
    QCOMPARE(w->nVac(), 0);
    QVERIFY(w->ClientDSQuorvel()->isEmpty());
    QCOMPARE(apptest::child<QPushButton>(w, "btn_Carica")->text(), QStringLiteral("Estrai"));
    // Unlike a failing load, an empty result leaves both export buttons enabled.
    QVERIFY(apptest::child<QPushButton>(w, "btn_Salva")->isEnabled());
    QVERIFY(apptest::child<QPushButton>(w, "btn_save")->isEnabled());
    QVERIFY(!(*m_ui)->waitCursorOn);
    QVERIFY((*m_ui)->exceptions().isEmpty());
}

void TstExtraction::serverStoppedMidway()
{
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        for (int i = 0; i < 4; ++i)
            b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-1%1").arg(i)));
    }));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    // processGeneration identifies the server process. It is read before the press so that a
    // restart shows as a larger number.
    const int process = hostserver::TestControl::processGeneration();
    int row = 0;
    QTimer probe;
    probe.setInterval(0);
    // The probe fires once per row, and the third firing stops the server; only two rows reach the
    // grid.
    connect(&probe, &QTimer::timeout, this, [&] {
        if (++row == 3)
            hostserver::TestControl::stopServer();
    });
    probe.start();
    estrai();
    probe.stop();
    // The bridge signs in again; the new server process does not know the old objects, so the
    // remaining rows read nothing and the campaign filter drops them.
    QVERIFY(hostserver::TestControl::processGeneration() > process);
    QCOMPARE(w->nVac(), 2);
    QCOMPARE(apptest::child<QPushButton>(w, "btn_Carica")->text(), QStringLiteral("Estrai"));
    QVERIFY(!(*m_ui)->waitCursorOn);
    QVERIFY((*m_ui)->exceptions().isEmpty());
    // The next extraction runs on the new process.
    estrai();
    // All four rows come back on the next press.
    QCOMPARE(w->nVac(), 4);
}

void TstExtraction::serverFailing()
{
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-10")));
    }));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    // Every object method fails after "carica": each row reads empty texts.
    hostserver::TestControl::injectError(QStringLiteral("call_method_pipe"), QStringLiteral("errore"), -1, QStringLiteral("setrow"));
    hostserver::TestControl::injectError(QStringLiteral("call_method_pipe"), QStringLiteral("errore"), -1, QStringLiteral("leggi_attributo"));
    // carica still answers while setrow and leggi_attributo fail, so the walk reads every
    // attribute as an empty text and the filters keep nothing.
    estrai();
    QCOMPARE(w->nVac(), 0);
    QVERIFY((*m_ui)->exceptions().isEmpty()); // the load itself ran
    // Failing object creation: no handle, so the load fails and says so.
    hostserver::TestControl::clearInjections();
    // Object creation now fails, so the load runs with an empty handle, visible in the message as
    // "call_method_pipe(, carica, ...".
    hostserver::TestControl::injectError(QStringLiteral("new_object"));
    estrai();
    QCOMPARE(w->nVac(), 0);
    QVERIFY(w->ClientDSQuorvel()->isEmpty());
    QCOMPARE(apptest::child<QPushButton>(w, "btn_Carica")->text(), QStringLiteral("Estrai"));
    QVERIFY(apptest::child<QPushButton>(w, "btn_Carica")->isEnabled());
    QVERIFY(!(*m_ui)->waitCursorOn);
    // The filter shows the untouched default period, 2024-08-31 to 2025-01-15.
    QCOMPARE((*m_ui)->exceptions(),
             QStringList{QStringLiteral("Errore nel caricamento dei dati: Error  -  Tzt_wrap_quenbrik.call_method_pipe(, carica, ")
                         + QStringLiteral("codice=%|titolare=MRSSGPP|dalla_data=2024-08-31|alla_data=2025-01-15|filtro_quorvel_eseguiti")
                         + QStringLiteral("): eccezione")});
}

void TstExtraction::failingLoad_data()
{
    QTest::addColumn<bool>("noVax");
    QTest::addColumn<QString>("failure");
    // Eight rows: four failures for each of the two buttons, named like "Estrai NO VAX, table
    // missing".
    for (const bool noVax : {false, true}) {
        const char *button = noVax ? "Estrai NO VAX" : "Estrai";
        for (const char *failure : {"load raises", "empty reply", "reply not a number", "table missing"})
            QTest::addRow("%s, %s", button, failure) << noVax << QString::fromLatin1(failure);
    }
}

void TstExtraction::failingLoad()
{
    QFETCH(bool, noVax);
    QFETCH(QString, failure);
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-10")));
        // One vaccination and one refusal (flag X on 2024-11-10), so each button extracts exactly
        // one row before the failure.
        auto r = vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-11-10"));
        r.flagVari = QStringLiteral("X");
        b.addVaccination(r);
    }));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    auto run = [&] { noVax ? estraiNoVax() : estrai(); };
    run();
    QCOMPARE(w->nVac(), 1);

    using hostserver::TestControl;
    // "table missing" renames the host table instead; exec returns an empty text on success, hence
    // the compare with QString().
    if (failure == u"load raises")
        TestControl::injectError(QStringLiteral("call_method_pipe"), QStringLiteral("database disk image is malformed"), -1,
                                 QStringLiteral("carica"));
    else if (failure == u"empty reply")
        TestControl::injectReply(QStringLiteral("call_method_pipe"), OleVariant(QString()), -1, QStringLiteral("carica"));
    else if (failure == u"reply not a number")
        TestControl::injectReply(QStringLiteral("call_method_pipe"), OleVariant(QStringLiteral("molte")), -1,
                                 QStringLiteral("carica"));
    else
        QCOMPARE(apptest::TestHost::exec(QStringLiteral("ALTER TABLE vaccinazioni RENAME TO vaccinazioni_perse")), QString());
    // Recording covers only the failing press, so the handle found below is that press's own.
    TestControl::setRecording(true);
    (*m_ui)->clear();
    run();
    TestControl::setRecording(false);

    // The error as the bridge recorded it for this load, behind the standard error box's words.
    const QString filter = QStringLiteral("codice=%|titolare=MRSSGPP|dalla_data=2024-08-31|alla_data=2025-01-15|filtro_quorvel_eseguiti");
    QString handle;
    // The last recorded "carica" with the main filter gives the handle that the message must
    // quote.
    for (const hostserver::RecordedCall &c : TestControl::calls())
        if (c.arguments.value(1) == u"carica" && c.arguments.value(2) == filter)
            handle = c.arguments.at(0);
    QVERIFY(!handle.isEmpty());
    const QString prefix = QStringLiteral("Errore nel caricamento dei dati: Error  -  Tzt_wrap_quenbrik.call_method_pipe(") + handle
        + QStringLiteral(", carica, ") + filter + QStringLiteral("): eccezione");
    const bool replied = failure == u"empty reply" || failure == u"reply not a number";
    // A reply that is empty or not a number adds the call's handle, method and parameter list on
    // CRLF-separated lines. A raised error shows only the prefix.
    const QString expected = replied ? prefix + QStringLiteral(": \r\ns_handle = ") + handle
            + QStringLiteral("\r\ns_metodo = carica\r\ns_lista_parametri = ") + filter
                                     : prefix;
    QCOMPARE((*m_ui)->exceptions(), QStringList{expected});
    // The error is reported only through the exception list, never as a plain message box.
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
    // The grid is empty and nothing of it can be exported; the extraction can be run again.
    QVERIFY(w->ClientDSQuorvel()->isEmpty());
    QCOMPARE(w->nVac(), 0);
    // After a failed load btn_Salva, btn_save and btn_save_csv are all disabled. noRows shows that
    // an empty but successful load leaves the first two enabled.
    QVERIFY(!apptest::child<QPushButton>(w, "btn_Salva")->isEnabled());
    QVERIFY(!apptest::child<QPushButton>(w, "btn_save")->isEnabled());
    QVERIFY(!apptest::child<QPushButton>(w, "btn_save_csv")->isEnabled());
    QVERIFY(apptest::child<QPushButton>(w, "btn_Carica")->isEnabled());
    QVERIFY(apptest::child<QPushButton>(w, "btn_EstraiNoVax")->isEnabled());
    QCOMPARE(apptest::child<QPushButton>(w, "btn_Carica")->text(), QStringLiteral("Estrai"));
    QVERIFY(!(*m_ui)->waitCursorOn);

    // Mended host: the same button loads again, silently.
    TestControl::clearInjections();
    // The table gets its name back before the retry.
    if (failure == u"table missing")
        QCOMPARE(apptest::TestHost::exec(QStringLiteral("ALTER TABLE vaccinazioni_perse RENAME TO vaccinazioni")), QString());
    (*m_ui)->clear();
    run();
    QCOMPARE(w->nVac(), 1);
    QVERIFY((*m_ui)->exceptions().isEmpty());
}

void TstExtraction::failureRestoresCaptionAndCursor()
{
    TfrmMain *w = start(hostWith([](hostdemo::HostBuilder &b) {
        b.addPatient(patient(QStringLiteral("P1"), QStringLiteral("1950-01-01")));
        b.addVaccination(vaccination(QStringLiteral("P1"), kInfluenza, QStringLiteral("2024-10-10")));
    }));
    apptest::child<QRadioButton>(w, "rbTitolare")->setChecked(true);
    // The dataset closes under the walk: appending the row raises.
    QTimer::singleShot(0, this, [w] { w->ClientDSQuorvel()->close(); });
    // The single-shot fires at the walk's first pass over pending events. The closed dataset makes
    // the append raise, and the caption, cursor and both buttons must still be restored.
    estrai();
    QCOMPARE((*m_ui)->exceptions().size(), 1);
    QCOMPARE(apptest::child<QPushButton>(w, "btn_Carica")->text(), QStringLiteral("Estrai"));
    QVERIFY(!(*m_ui)->waitCursorOn);
    QVERIFY(apptest::child<QPushButton>(w, "btn_Carica")->isEnabled());
    QVERIFY(apptest::child<QPushButton>(w, "btn_EstraiNoVax")->isEnabled());
}

void TstExtraction::calcolaEta_data()
{
    QTest::addColumn<QDate>("reference");
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<int>("age");
    // Age is the difference of the years only: 2024 - 1959 = 65, though the birthday is 364 days
    // away. A birth after the reference gives 2024 - 2026 = -2.
    QTest::newRow("born 31 Dec, 1 Jan") << QDate(2024, 1, 1) << QDate(1959, 12, 31) << 65;
    QTest::newRow("birthday") << QDate(2024, 6, 1) << QDate(1964, 6, 1) << 60;
    QTest::newRow("same year") << QDate(2024, 12, 31) << QDate(2024, 1, 1) << 0;
    QTest::newRow("born later") << QDate(2024, 1, 1) << QDate(2026, 3, 3) << -2;
    // 1899-12-30 is day 0 of the count, so 2024 - 1899 = 125 and, reversed, 1899 - 1950 = -51.
    QTest::newRow("no birth date") << QDate(2024, 1, 1) << QDate(1899, 12, 30) << 125;
    QTest::newRow("no reference date") << QDate(1899, 12, 30) << QDate(1950, 1, 1) << -51;
}

void TstExtraction::calcolaEta()
{
    QFETCH(QDate, reference);
    QFETCH(QDate, birth);
    QFETCH(int, age);
    // Dates go in as day counts from 1899-12-30, the origin FormattaData reads too. The extra 0.75
    // puts the reference at 18:00 on its day.
    const QDate epoch(1899, 12, 30);
    // The time of day does not count.
    QCOMPARE(TfrmMain::CalcolaEta(double(epoch.daysTo(reference)) + 0.75, double(epoch.daysTo(birth))), age);
}

void TstExtraction::decodeLotto_data()
{
    QTest::addColumn<QString>("lotto");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("scadenza");
    // The first 14 characters are the lot, trimmed. The next six are the expiry as yymmdd, given
    // out as dd-mm-20yy, so 251231 becomes 31-12-2025.
    QTest::newRow("full") << "AB123         251231" << "AB123" << "31-12-2025";
    QTest::newRow("blanks around") << "  X9 7        260105 " << "X9 7" << "05-01-2026";
    // Only a month or day of zero is refused, so 13 and 99 pass unchecked.
    QTest::newRow("no calendar check") << "L1            251399" << "L1" << "99-13-2025";
    QTest::newRow("lot only") << "L2" << "L2" << "";
    // A 16-character lot keeps its first 14 characters. The remaining "OP" is no expiry, so the
    // expiry decodes empty.
    QTest::newRow("long lot") << "ABCDEFGHIJKLMNOP" << "ABCDEFGHIJKLMN" << "";
    QTest::newRow("zero month") << "L3            250031" << "L3" << "";
    QTest::newRow("zero day") << "L3            251200" << "L3" << "";
    // Non-digits, fewer than six characters or blanks after the lot all give an empty expiry,
    // while the lot still decodes.
    QTest::newRow("no number") << "L4            25AB31" << "L4" << "";
    QTest::newRow("short expiry") << "L5            2512" << "L5" << "";
    QTest::newRow("blank expiry") << "L6                  " << "L6" << "";
    QTest::newRow("empty") << "" << "" << "";
}

void TstExtraction::decodeLotto()
{
    QFETCH(QString, lotto);
    QFETCH(QString, numero);
    QFETCH(QString, scadenza);
    QCOMPARE(TfrmMain::DecodeLotto(lotto, false), numero);
    QCOMPARE(TfrmMain::DecodeLotto(lotto, true), scadenza);
}

void TstExtraction::formattaData_data()
{
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("text");
    // Dates are day counts from this origin. The fraction is the time of day and is dropped, so
    // 0.999 on 31 December still prints 31-12-2024.
    const QDate epoch(1899, 12, 30);
    QTest::newRow("5 March 2024") << double(epoch.daysTo(QDate(2024, 3, 5))) << "05-03-2024";
    QTest::newRow("time ignored") << double(epoch.daysTo(QDate(2024, 12, 31))) + 0.999 << "31-12-2024";
    QTest::newRow("no date") << 0.0 << "30-12-1899";
    // Dates long before the origin give a negative count and still print with a four-digit year.
    QTest::newRow("year 1000") << double(epoch.daysTo(QDate(1000, 1, 2))) << "02-01-1000";
}

void TstExtraction::formattaData()
{
    QFETCH(double, date);
    QFETCH(QString, text);
    QCOMPARE(TfrmMain::FormattaData(date), text);
}

// QTEST_MAIN creates the application object that the widgets need and runs every private slot in
// declaration order.
QTEST_MAIN(TstExtraction)
#include "tst_extraction.moc"
