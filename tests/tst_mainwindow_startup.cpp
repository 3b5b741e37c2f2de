/*
 * Checks what the main vaccination window looks like and holds right after start-up, plus the
 * clinic data dialog. Before each test, init makes a fresh SignedInWindow on the fixed clock kNow,
 * and cleanup drops it. Each test then calls start, which first builds the host from the options
 * and only then constructs TfrmMain, so the construction already sees the region, server version,
 * attribute table and sign-in mode. Most checks are driven by rows from the matching _data slot.
 * The scripted dialogs of the session record every error box, so a clean start is one with no
 * exceptions.
 */
#include "app/formLogin.h"
#include "app/frmAmbulatorio.h"
#include "app/user.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "platform/datepicker.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace platform;

namespace {

// The session's clock. Worked through the rule of periodStart, 15 November 2024 falls after 1
// September, so edt_Dal starts at 31/08/2024, the campaign is 2024, and edt_Al shows 15/11/2024,
// as the components rows expect.
const QDateTime kNow(QDate(2024, 11, 15), QTime(10, 30, 15));

// Options of a start-up by single sign-on of the test doctor.
apptest::HostOptions ssoHost() { return apptest::ssoHostOptions(); }

// Returns the text a user reads on the widget kinds the tests compare. The casts are tried in
// order and the first match wins, so any QAbstractButton (push, radio, check) gives its text. Any
// other widget gives an empty string, which is what the rows of grids and frames expect.
QString caption(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return QString();
}

} // namespace

class TstMainWindowStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void periodStart_data();
    void periodStart();
    void region_data();
    void region();
    void serverVersion_data();
    void serverVersion();
    void packedVersions_data();
    void packedVersions();
    void attributeTable_data();
    void attributeTable();
    void datasetsOpen();
    void components_data();
    void components();
    void formGeometryAndDefaults();
    void missingObjectsAreShownAndSetUpGoesOn();
    void signInByDialog();
    void cancelledDialogTerminates();
    void exitClosesTheWindow();
    void clinicDialogForm_data();
    void clinicDialogForm();
    void campaignType_data();
    void campaignType();

private:
    std::unique_ptr<TfrmMain> start(const apptest::HostOptions &options);
    // Rebuilt by init before every test and released by cleanup, so no host, user or window state
    // carries over between rows.
    std::unique_ptr<windowtest::SignedInWindow> m_session;
    // Points into m_session, so it is valid only between init and cleanup and is renewed together
    // with the session.
    windowtest::ScriptedDialogs *m_ui = nullptr; // the session's
};

void TstMainWindowStartup::initTestCase() { apptest::registerObjects(); }

void TstMainWindowStartup::init()
{
    m_session = std::make_unique<windowtest::SignedInWindow>(kNow);
    m_ui = &m_session->ui;
}

void TstMainWindowStartup::cleanup() { m_session.reset(); }

// The window on a host of the options, whether the start-up signs in or not; the test's own.
std::unique_ptr<TfrmMain> TstMainWindowStartup::start(const apptest::HostOptions &options)
{
    // The host has to exist before the window is built: the constructor reads it at once, and the
    // tests inspect the window without showing it.
    m_session->makeHost(options);
    return std::make_unique<TfrmMain>();
}

void TstMainWindowStartup::periodStart_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("startDate");
    // Before 1 September the period starts on 31 August of the year before: 31 August 2024 at
    // 23:59 gives 31 August 2023 and campaign 2023.
    QTest::newRow("31 August") << QDateTime(QDate(2024, 8, 31), QTime(23, 59)) << QDate(2023, 8, 31);
    // From 1 September on, the start is 31 August of the same year. The 1 January row shows the
    // campaign year follows the start date, not now: 2025 still gives 2024.
    QTest::newRow("1 September") << QDateTime(QDate(2024, 9, 1), QTime(0, 1)) << QDate(2024, 8, 31);
    QTest::newRow("1 January") << QDateTime(QDate(2025, 1, 1), QTime(8, 0)) << QDate(2024, 8, 31);
    QTest::newRow("31 December") << QDateTime(QDate(2024, 12, 31), QTime(8, 0)) << QDate(2024, 8, 31);
}

void TstMainWindowStartup::periodStart()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, startDate);
    // Must come before start, because start-up reads the clock while the window is built. The
    // lambda captures now by value, so the row's value outlives this scope.
    application::SetNowSource([now] { return now; });
    auto w = start(ssoHost());
    QVERIFY(!application::Terminated());
    // The start of the period is cut to midnight, while edt_Al keeps the full time of now.
    QCOMPARE(apptest::child<platform::DatePicker>(w.get(), "edt_Dal")->dateTime(), QDateTime(startDate, QTime(0, 0)));
    QCOMPARE(apptest::child<platform::DatePicker>(w.get(), "edt_Al")->dateTime(), now);
    QCOMPARE(w->Campagna(), QString::number(startDate.year()));
    QCOMPARE(apptest::child<QLabel>(w.get(), "lbl_campagna")->text(), QStringLiteral("Campagna vaccinale ") + QString::number(startDate.year()));
    QVERIFY((*m_ui)->exceptions().isEmpty());
}

void TstMainWindowStartup::region_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("caption");
    // Only the exact code "130" switches the registry button to CSV. "130 " with a trailing blank
    // is not trimmed: Regione returns it unchanged and the caption stays DAT. The same holds for
    // other regions and for an empty code.
    QTest::newRow("130") << "130" << "Salva [CSV]...";
    QTest::newRow("130 with a blank") << "130 " << "Salva [DAT]...";
    QTest::newRow("090") << "090" << "Salva [DAT]...";
    QTest::newRow("none") << "" << "Salva [DAT]...";
}

void TstMainWindowStartup::region()
{
    QFETCH(QString, region);
    QFETCH(QString, caption);
    apptest::HostOptions o = ssoHost();
    // Changes the region of the first user of the sign-on options, which is the doctor the window
    // signs in as.
    o.users.first().codiceRegione = region;
    auto w = start(o);
    QCOMPARE(w->Regione(), region);
    QCOMPARE(apptest::child<QPushButton>(w.get(), "btn_save_csv")->text(), caption);
    // The registry button stays hidden and disabled until an extraction.
    QVERIFY(!apptest::child<QPushButton>(w.get(), "btn_save_csv")->isVisibleTo(w.get()));
    QVERIFY(!apptest::child<QPushButton>(w.get(), "btn_save_csv")->isEnabled());
}

void TstMainWindowStartup::serverVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newer");
    QTest::newRow("13.39.46.127") << "13.39.46.127" << false;
    QTest::newRow("13.39.46.128") << "13.39.46.128" << true;
    QTest::newRow("14.0.0.0") << "14.0.0.0" << true;
    QTest::newRow("first part 200") << "200.1.0.0" << true;
    QTest::newRow("no version") << "" << false;
}

void TstMainWindowStartup::serverVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, newer);
    apptest::HostOptions o = ssoHost();
    o.serverVersion = version;
    auto w = start(o);
    // One flag gates the whole doctor/patients choice: the panel, both radio buttons, their
    // enabled state and which one starts checked.
    QCOMPARE(w->ZTExeNew(), newer);
    QCOMPARE(w->VersioneZTExe(), TfrmMain::PackVersione(version));
    QCOMPARE(apptest::child<QFrame>(w.get(), "panelvaccinatore")->isVisibleTo(w.get()), newer);
    QCOMPARE(apptest::child<QRadioButton>(w.get(), "rbEsecutore")->isVisibleTo(w.get()), newer);
    QCOMPARE(apptest::child<QRadioButton>(w.get(), "rbTitolare")->isVisibleTo(w.get()), newer);
    QCOMPARE(apptest::child<QRadioButton>(w.get(), "rbEsecutore")->isEnabled(), newer);
    QCOMPARE(apptest::child<QRadioButton>(w.get(), "rbTitolare")->isEnabled(), newer);
    // A newer server starts on "vaccinated by me" and the doctor line reads "eseguite da". An
    // older one checks rbTitolare and reads "dei pazienti di", followed by the test doctor's name
    // and fiscal code.
    QCOMPARE(apptest::child<QRadioButton>(w.get(), "rbEsecutore")->isChecked(), newer);
    QCOMPARE(apptest::child<QRadioButton>(w.get(), "rbTitolare")->isChecked(), !newer);
    QCOMPARE(apptest::child<QLabel>(w.get(), "lbl_dottore")->text(), QString((newer ? "Vaccinazioni eseguite da " : "Vaccinazioni dei pazienti di ")
                                            + QStringLiteral("Rossi Giuseppe cf: RSSGPP60A01H501X")));
    QVERIFY((*m_ui)->exceptions().isEmpty());
}

void TstMainWindowStartup::packedVersions_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<bool>("xmlNew");
    QTest::addColumn<bool>("exeNew");
    // Each part takes one byte, the first one the highest: 2<<24 + 0<<16 + 1<<8 + 11 = 33554699.
    // This row and the one below put the xml threshold exactly at 2.0.1.11.
    QTest::newRow("2.0.1.11") << "2.0.1.11" << quint32(33554699) << true << false;
    QTest::newRow("2.0.1.10") << "2.0.1.10" << quint32(33554698) << false << false;
    // 13*16777216 + 39*65536 + 46*256 + 128 = 220671616, the smallest packed value the exe check
    // accepts.
    QTest::newRow("13.39.46.128") << "13.39.46.128" << quint32(220671616) << true << true;
    QTest::newRow("13.39.46.127") << "13.39.46.127" << quint32(220671615) << true << false;
    // As a qint32, 0xFF000000 is negative, yet both checks report it as new, so VersioneAlmeno
    // must not order it as a plain signed number.
    QTest::newRow("255.0.0.0") << "255.0.0.0" << quint32(0xFF000000) << true << true;
    // Five parts: the first shifts out of the 32 bits.
    QTest::newRow("1.2.3.4.5") << "1.2.3.4.5" << quint32(0x02030405) << true << false;
    QTest::newRow("a part that is no number") << "2.0.x.11" << quint32(0x0200000B) << false << false;
    QTest::newRow("empty") << "" << quint32(0) << false << false;
}

void TstMainWindowStartup::packedVersions()
{
    QFETCH(QString, version);
    QFETCH(quint32, packed);
    QFETCH(bool, xmlNew);
    QFETCH(bool, exeNew);
    // The value is compared as unsigned, so the rows can be written as plain bit patterns such as
    // 0xFF000000.
    QCOMPARE(quint32(TfrmMain::PackVersione(version)), packed);
    // VersioneAlmeno takes a qint32, so each row's bits are handed over reinterpreted, just as the
    // window would hold them.
    QCOMPARE(TfrmMain::VersioneAlmeno(qint32(packed), TfrmMain::VersioneXmlDllNuova), xmlNew);
    QCOMPARE(TfrmMain::VersioneAlmeno(qint32(packed), TfrmMain::VersioneZTExeNuova), exeNew);
}

void TstMainWindowStartup::attributeTable_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("with tbl_attributi") << true;
    QTest::newRow("without tbl_attributi") << false;
}

void TstMainWindowStartup::attributeTable()
{
    QFETCH(bool, present);
    apptest::HostOptions o = ssoHost();
    // Whether the host has tbl_attributi is reported as is by HaTabellaAttributi, with no other
    // effect on start-up checked here.
    o.attributeTable = present;
    auto w = start(o);
    QCOMPARE(w->HaTabellaAttributi(), present);
    // The dll's version is read too (kept, not used further).
    QCOMPARE(w->VersioneXmlDll(), TfrmMain::PackVersione(QStringLiteral("2.0.1.11")));
    QVERIFY(w->XmlDllNew());
}

void TstMainWindowStartup::datasetsOpen()
{
    auto w = start(ssoHost());
    // Looked up by object name anywhere below the window. Both pointers are checked before they
    // are used.
    auto *vaccinations = w->findChild<ClientDataSet *>(QStringLiteral("ClientDSQuorvel"));
    auto *patients = w->findChild<ClientDataSet *>(QStringLiteral("PazientiDS"));
    QVERIFY(vaccinations && patients);
    QVERIFY(vaccinations->active());
    QVERIFY(patients->active());
    // The column counts are those of the dataset definitions. Both datasets are open but hold no
    // rows until an extraction.
    QCOMPARE(vaccinations->fieldCount(), 36);
    QCOMPARE(patients->fieldCount(), 19);
    QVERIFY(vaccinations->isEmpty());
    QVERIFY(patients->isEmpty());
    QCOMPARE(patients->indexName(), QStringLiteral("PazientiDSIndex1"));
    QVERIFY(!vaccinations->filtered());
    // The grids show them, one column per visible field.
    QCOMPARE(apptest::child<QTableView>(w.get(), "GridQuorvel")->model(), static_cast<QAbstractItemModel *>(w->DSQuorvel()));
    QCOMPARE(apptest::child<QTableView>(w.get(), "GridPazienti")->model(), static_cast<QAbstractItemModel *>(w->DSPazienti()));
    // Both models expose at least one column, so the grids have fields marked visible.
    QVERIFY(w->DSQuorvel()->columnCount() > 0);
    QVERIFY(w->DSPazienti()->columnCount() > 0);
    QCOMPARE(w->PreviousColumnIndex(), -1);
    QCOMPARE(w->nVac(), 0);
    // The start-up defaults: influenza without vitamin D, not the NO VAX view, and no vaccinations
    // counted.
    QCOMPARE(w->TipoVaccino(), VAC_INFLUENZA);
    QVERIFY(!w->vitaminaD());
    QVERIFY(!w->NoVax());
    QVERIFY(w->XLSWriter());
    QVERIFY(w->Fascia());
    QVERIFY(w->Fascia()->FaFasceCod.isEmpty());
    // With the renderer registered, start-up holds a live automation object. When it is missing,
    // the same value stays Empty, as in missingObjectsAreShownAndSetUpGoesOn.
    QCOMPARE(w->FOEngine().type(), OleVariant::Type::Dispatch);
    // After start-up Label3 is blank. Its design caption "Label3" survives only when the sign-in
    // is cancelled.
    QCOMPARE(apptest::child<QLabel>(w.get(), "Label3")->text(), QString());
}

void TstMainWindowStartup::components_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible"); // after a start-up on a newer server
    QTest::addColumn<bool>("enabled");
    // Each row is named after its object. Visible and enabled default to true, so only the
    // exceptions pass them.
    auto row = [](const char *name, const char *cls, const QString &text, bool visible = true, bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << text << visible << enabled;
    };
    row("ZorpaLogo", "QLabel", QString());
    row("Label1", "QLabel", QStringLiteral("Estrai le vaccinazioni dal"));
    row("Label2", "QLabel", QStringLiteral("al"));
    row("lbl_dottore", "QLabel", QStringLiteral("Vaccinazioni eseguite da Rossi Giuseppe cf: RSSGPP60A01H501X"));
    row("lbl_campagna", "QLabel", QStringLiteral("Campagna vaccinale 2024"));
    row("Label3", "QLabel", QString());
    row("btn_Carica", "QPushButton", QStringLiteral("Estrai"));
    // The export and print buttons are shown but stay disabled until there is something to save.
    row("btn_Salva", "QPushButton", QStringLiteral("Riepilogo..."), true, false);
    row("btn_Esci", "QPushButton", QStringLiteral("Esci"));
    row("edt_Dal", "platform::DatePicker", QStringLiteral("31/08/2024")); // the dates shown
    row("edt_Al", "platform::DatePicker", QStringLiteral("15/11/2024"));
    row("GridQuorvel", "QTableView", QString());
    row("Button1", "QPushButton", QStringLiteral("Button1"), false);
    row("btn_save", "QPushButton", QStringLiteral("Salva Excel ..."), true, false);
    row("RadioGroupTipo", "QGroupBox", QStringLiteral("Tipo"));
    row("chk_influenza", "QRadioButton", QStringLiteral("Influenzale"));
    row("chk_pneumococco", "QRadioButton", QStringLiteral("Pneumococcica"));
    row("btn_vaccinabili", "QPushButton", QStringLiteral("Vaccinabili"));
    row("GridPazienti", "QTableView", QString());
    row("btn_StampaVaccinabili", "QPushButton", QStringLiteral("Stampa..."), true, false);
    // With region 130 the registry button has its CSV caption but stays hidden and disabled.
    row("btn_save_csv", "QPushButton", QStringLiteral("Salva [CSV]..."), false, false);
    row("chk_meningococco", "QRadioButton", QStringLiteral("Meningococcica"));
    row("chk_tetano", "QRadioButton", QStringLiteral("Antitetanica"));
    row("btn_Salva_Vaccinabili", "QPushButton", QStringLiteral("Salva Excel..."), true, false);
    row("chk_influenza_vit_D", "QRadioButton", QStringLiteral("Influenzale e Vit. D"));
    row("chk_solo_asl", "QCheckBox", QStringLiteral("Solo quorvel forniti da ASL"));
    row("btn_EstraiNoVax", "QPushButton", QStringLiteral("Estrai NO VAX"));
    // Hidden, yet checked, as formGeometryAndDefaults shows.
    row("cbx_newmode", "QCheckBox", QStringLiteral("Nuova modalità"), false);
    row("chk_covid", "QRadioButton", QStringLiteral("Covid"));
    row("cbx_anche_non_in_carico", "QCheckBox",
        QStringLiteral("Estrai anche le vaccinazioni di pazienti non in carico alla data di vaccinazione"));
    row("panelvaccinatore", "QFrame", QString());
    row("rbEsecutore", "QRadioButton", QStringLiteral("Estrai i pazienti vaccinati da me"));
    row("rbTitolare", "QRadioButton", QStringLiteral("Estrai i miei pazienti vaccinati"));
    row("chk_zoster", "QRadioButton", QStringLiteral("Zoster"));
    // The cohort group starts hidden because influenza is the starting campaign. campaignType
    // shows it for pneumococcal only.
    row("gb_coorti", "QGroupBox", QStringLiteral("Coorti"), false);
    row("lb_coorti", "QLabel", QStringLiteral("Inserire l'anno di nascita per le coorti"), false);
    row("edt_coorte1", "QLineEdit", QString(), false, false);
    row("edt_coorte2", "QLineEdit", QString(), false, false);
}

void TstMainWindowStartup::components()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    auto w = start(ssoHost());
    QWidget *c = w->findChild<QWidget *>(name);
    QVERIFY2(c, qPrintable(name));
    // The name is compared with the meta-object's class name, so the date pickers need their
    // namespaced name.
    QVERIFY2(c->inherits(className.toLatin1()), c->metaObject()->className());
    QCOMPARE(caption(c), text);
    // The window is never shown here, so isVisibleTo tells whether the widget would show with it.
    // isVisible would be false for every row.
    QCOMPARE(c->isVisibleTo(w.get()), visible);
    QCOMPARE(c->isEnabled(), enabled);
}

void TstMainWindowStartup::formGeometryAndDefaults()
{
    auto w = start(ssoHost());
    QCOMPARE(w->objectName(), QStringLiteral("frmMain"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Vaccinazioni"));
    // The designed size and minimum, read before the window is shown and fitted to the screen.
    QCOMPARE(w->size(), QSize(920, 534));
    QCOMPARE(w->minimumSize(), QSize(850, 350));
    QVERIFY(!apptest::child<QLabel>(w.get(), "ZorpaLogo")->pixmap().isNull());
    // The seven campaign buttons: one exclusive group inside the "Tipo" frame, influenza selected.
    const QList<QRadioButton *> campaigns{apptest::child<QRadioButton>(w.get(), "chk_influenza"), apptest::child<QRadioButton>(w.get(), "chk_influenza_vit_D"), apptest::child<QRadioButton>(w.get(), "chk_pneumococco"), apptest::child<QRadioButton>(w.get(), "chk_meningococco"),
                                          apptest::child<QRadioButton>(w.get(), "chk_tetano"),    apptest::child<QRadioButton>(w.get(), "chk_covid"),           apptest::child<QRadioButton>(w.get(), "chk_zoster")};
    // Every campaign button sits in the "Tipo" frame, in one exclusive group, and only influenza
    // is checked.
    for (QRadioButton *b : campaigns) {
        QVERIFY(apptest::child<QGroupBox>(w.get(), "RadioGroupTipo")->isAncestorOf(b));
        QVERIFY(b->group() && b->group()->exclusive());
        QCOMPARE(b->group(), apptest::child<QRadioButton>(w.get(), "chk_influenza")->group());
        QCOMPARE(b->isChecked(), b == apptest::child<QRadioButton>(w.get(), "chk_influenza"));
    }
    // The group holds exactly these seven buttons, so no other button joins the exclusion.
    QCOMPARE(apptest::child<QRadioButton>(w.get(), "chk_influenza")->group()->buttons().size(), 7);
    QVERIFY(apptest::child<QFrame>(w.get(), "panelvaccinatore")->isAncestorOf(apptest::child<QRadioButton>(w.get(), "rbEsecutore")));
    QVERIFY(apptest::child<QFrame>(w.get(), "panelvaccinatore")->isAncestorOf(apptest::child<QRadioButton>(w.get(), "rbTitolare")));
    // The doctor/patients buttons are in no button group, and only the panel they share holds them
    // together.
    QVERIFY(!apptest::child<QRadioButton>(w.get(), "rbEsecutore")->group());
    QVERIFY(apptest::child<QGroupBox>(w.get(), "gb_coorti")->isAncestorOf(apptest::child<QLineEdit>(w.get(), "edt_coorte1")) && apptest::child<QGroupBox>(w.get(), "gb_coorti")->isAncestorOf(apptest::child<QLabel>(w.get(), "lb_coorti")));
    QVERIFY(!apptest::child<QCheckBox>(w.get(), "chk_solo_asl")->isChecked());
    QVERIFY(!apptest::child<QCheckBox>(w.get(), "cbx_anche_non_in_carico")->isChecked());
    QVERIFY(apptest::child<QCheckBox>(w.get(), "cbx_newmode")->isChecked());
    QCOMPARE(w->SaveDialog().defaultExt, QStringLiteral("pdf"));
    QCOMPARE(w->SaveDialog().filter, QStringLiteral("PDF file|*.pdf"));
    QVERIFY(w->SaveDialog().overwritePrompt);
    // Both grids lie in the same place; the eligible patients' grid is in front.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(apptest::child<QTableView>(w.get(), "GridQuorvel")->geometry(), apptest::child<QTableView>(w.get(), "GridPazienti")->geometry());
    QVERIFY(apptest::child<QTableView>(w.get(), "GridQuorvel")->isVisible() && apptest::child<QTableView>(w.get(), "GridPazienti")->isVisible());
    const QPoint centre = apptest::child<QTableView>(w.get(), "GridPazienti")->geometry().center();
    // The widget hit at the shared centre may be the grid itself or one of its inner parts, such
    // as the viewport, so both are accepted.
    QWidget *top = apptest::child<QWidget>(w.get(), "centralwidget")->childAt(centre);
    QVERIFY(top && (top == apptest::child<QTableView>(w.get(), "GridPazienti") || apptest::child<QTableView>(w.get(), "GridPazienti")->isAncestorOf(top)));
    // The grids grow with the window; the buttons stay at the top right.
    // (Shown, the window has been fitted to the screen's free area: it grows from that size.)
    const QRect gridBefore = apptest::child<QTableView>(w.get(), "GridPazienti")->geometry();
    const QSize sizeBefore = w->size();
    // The gap from the window's right edge to the exit button, which must not change after the
    // resize.
    const int exitRightBefore = w->width() - apptest::child<QPushButton>(w.get(), "btn_Esci")->geometry().right();
    w->resize(1200, 800);
    // QTRY_COMPARE waits for the resize to reach the layouts. The grid must grow by exactly the
    // window's growth in each direction: 1200 wide gives a grid that is 1200 minus the old width
    // wider.
    QTRY_COMPARE(apptest::child<QTableView>(w.get(), "GridPazienti")->width(), gridBefore.width() + 1200 - sizeBefore.width());
    QCOMPARE(apptest::child<QTableView>(w.get(), "GridPazienti")->height(), gridBefore.height() + 800 - sizeBefore.height());
    QCOMPARE(w->width() - apptest::child<QPushButton>(w.get(), "btn_Esci")->geometry().right(), exitRightBefore);
}

void TstMainWindowStartup::missingObjectsAreShownAndSetUpGoesOn()
{
    // Both objects are removed before start so their creation fails during start-up.
    automation::unregisterProgId(QStringLiteral("FOEngine.1.0"));
    automation::unregisterProgId(QStringLiteral("Scripting.FileSystemObject"));
    auto w = start(ssoHost());
    // They are registered again right after start, before any check can return early, so later
    // tests in the same process find them.
    platform::registerFoEngine();
    platform::registerFileSystemObject();
    QVERIFY(!application::Terminated());
    // One box for the renderer, one for each version that could not be read.
    const QStringList errors = (*m_ui)->exceptions();
    // One box for the renderer and one for each of the two versions that could not be read. None
    // of them is left without text.
    QCOMPARE(errors.size(), 3);
    for (const QString &error : errors)
        QVERIFY(!error.isEmpty());
    // The rest of the set-up was done.
    QCOMPARE(w->FOEngine().type(), OleVariant::Type::Empty);
    QCOMPARE(apptest::child<platform::DatePicker>(w.get(), "edt_Al")->dateTime(), kNow);
    QCOMPARE(w->Regione(), QStringLiteral("130"));
    QCOMPARE(apptest::child<QPushButton>(w.get(), "btn_save_csv")->text(), QStringLiteral("Salva [CSV]..."));
    QVERIFY(w->HaTabellaAttributi());
    QVERIFY(w->ClientDSQuorvel()->active());
    QVERIFY(w->PazientiDS()->active());
    // A server version that could not be read counts as an older server.
    QVERIFY(!w->ZTExeNew());
    // With the panel hidden, the patients' choice falls back to rbTitolare.
    QVERIFY(!apptest::child<QFrame>(w.get(), "panelvaccinatore")->isVisibleTo(w.get()));
    QVERIFY(apptest::child<QRadioButton>(w.get(), "rbTitolare")->isChecked());
}

void TstMainWindowStartup::signInByDialog()
{
    bool seen = false;
    QString proposed;
    // Queued before start, the timer fires in the event loop of the modal sign-in dialog that runs
    // inside it. If no login form is the active modal widget, it does nothing and seen stays
    // false.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        proposed = apptest::child<QLineEdit>(dialog, "editUtente")->text();
        // Fills the credentials and presses OK, which closes the dialog and lets start-up go on.
        apptest::child<QLineEdit>(dialog, "editUtente")->setText(QStringLiteral("rossi"));
        apptest::child<QLineEdit>(dialog, "editPassword")->setText(QStringLiteral("segreta"));
        apptest::child<QPushButton>(dialog, "ButtonOk")->click();
    });
    // Default options carry no single sign-on, so the start-up has to ask through the dialog.
    auto w = start(apptest::HostOptions());
    QVERIFY(seen);
    QVERIFY(!application::Terminated());
    // The signed-in user's doctor code comes from the credentials given in the dialog.
    QCOMPARE(w->User()->CodiceMedico(), QStringLiteral("MRSSGPP"));
    QVERIFY(w->ClientDSQuorvel()->active());
    // The form made for the sign-in is gone.
    QVERIFY(!w->findChild<TfrmLogin *>());
    // A sign-in that succeeds shows no message boxes.
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
}

void TstMainWindowStartup::cancelledDialogTerminates()
{
    QTimer::singleShot(0, this, [] {
        // Pressing Annulla ends the sign-in, and the application is marked terminated.
        if (auto *dialog = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget()))
            apptest::child<QPushButton>(dialog, "ButtonAnnulla")->click();
    });
    auto w = start(apptest::HostOptions());
    QVERIFY(application::Terminated());
    // Nothing after the sign-in was done.
    QVERIFY(!w->ClientDSQuorvel()->active());
    QVERIFY(!w->PazientiDS()->active());
    QCOMPARE(apptest::child<QLabel>(w.get(), "Label3")->text(), QStringLiteral("Label3"));
    QCOMPARE(w->FOEngine().type(), OleVariant::Type::Empty);
    QVERIFY(w->User()->CodiceMedico().isEmpty());
    QVERIFY(!w->isVisible());
    QVERIFY(!w->findChild<TfrmLogin *>());
}

void TstMainWindowStartup::exitClosesTheWindow()
{
    auto w = start(ssoHost());
    // The window has to be shown for the test to see the exit button hide it.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    apptest::child<QPushButton>(w.get(), "btn_Esci")->click();
    QVERIFY(!w->isVisible());
}

void TstMainWindowStartup::clinicDialogForm_data()
{
    // The form is laid out to its content, so the places are told by neighbours rather than pixels:
    // `rightOf` on the same line further right, `below` in the same column further down.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rightOf");
    QTest::addColumn<QString>("below");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("readOnly");
    // In each row, an empty rightOf or below skips that check. readOnly is checked only when the
    // widget is a line edit.
    QTest::newRow("Label3") << "Label3" << "Cerca:" << "" << "" << true << false;
    QTest::newRow("edt_rampa") << "edt_rampa" << "" << "Label3" << "" << true << false;
    QTest::newRow("lbl_comune") << "lbl_comune" << "Comune:" << "" << "Label3" << true << false;
    // The town field reads from the right of its label and under the search edit, and cannot be
    // typed in.
    QTest::newRow("edt_Comune") << "edt_Comune" << "" << "lbl_comune" << "edt_rampa" << true << true;
    QTest::newRow("Label1") << "Label1" << "Codice ISTAT:" << "" << "lbl_comune" << true << false;
    // The ISTAT code and the edt_eco field are disabled.
    QTest::newRow("edt_comune_istat") << "edt_comune_istat" << "" << "Label1" << "edt_Comune" << false << false;
    QTest::newRow("Button1") << "Button1" << "OK" << "edt_rampa" << "" << true << false;
    QTest::newRow("Button2") << "Button2" << "Annulla" << "edt_Comune" << "Button1" << true << false;
    QTest::newRow("edt_eco") << "edt_eco" << "edt_eco" << "" << "Label1" << false << false;
}

void TstMainWindowStartup::clinicDialogForm()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, rightOf);
    QFETCH(QString, below);
    QFETCH(bool, enabled);
    QFETCH(bool, readOnly);
    // Built on its own, with no host and no main window.
    TfrmDatiAmbulatorio dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dati Ambulatorio"));
    QWidget *c = dialog.findChild<QWidget *>(name);
    QVERIFY(c);
    QCOMPARE(caption(c), text);
    if (!rightOf.isEmpty()) {
        const QRect left = dialog.findChild<QWidget *>(rightOf)->geometry();
        // Strictly right of the neighbour, with overlapping vertical spans, so both are on one
        // line.
        QVERIFY(c->x() > left.right());
        QVERIFY(c->geometry().top() <= left.bottom() && left.top() <= c->geometry().bottom());
    }
    if (!below.isEmpty()) {
        const QRect above = dialog.findChild<QWidget *>(below)->geometry();
        // Strictly below the neighbour and with the same left edge, so both are in one column.
        QVERIFY(c->y() > above.bottom());
        QCOMPARE(c->x(), above.x());
    }
    QCOMPARE(c->isEnabled(), enabled);
    if (auto *edit = qobject_cast<QLineEdit *>(c))
        QCOMPARE(edit->isReadOnly(), readOnly);
    // OK is the default button, so Enter accepts the dialog.
    QVERIFY(apptest::child<QPushButton>(&dialog, "Button1")->isDefault());
}

void TstMainWindowStartup::campaignType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("eligible");   // "Vaccinabili", "Stampa...", "Salva Excel..." shown
    QTest::addColumn<bool>("cohorts");    // cohort group shown, edits enabled
    QTest::addColumn<bool>("registry");   // registry button shown (disabled)
    // Influenza and pneumococcal show the eligible patients' buttons. Only pneumococcal opens the
    // cohorts, and only influenza shows the registry button.
    QTest::newRow("influenza") << int(VAC_INFLUENZA) << true << false << true;
    QTest::newRow("pneumococcal") << int(VAC_PNEUMOCOCCO) << true << true << false;
    QTest::newRow("meningococcal") << int(VAC_MENINGOCOCCO) << false << false << false;
    QTest::newRow("tetanus") << int(VAC_ANTITETANICA) << false << false << false;
    QTest::newRow("Covid") << int(VAC_COVID) << false << false << false;
    QTest::newRow("zoster") << int(VAC_ZOSTER) << false << false << false;
}

void TstMainWindowStartup::campaignType()
{
    QFETCH(int, type);
    QFETCH(bool, eligible);
    QFETCH(bool, cohorts);
    QFETCH(bool, registry);
    auto w = start(ssoHost());
    QWidget *form = w.get();
    // A row in each dataset, hidden by no filter.
    for (ClientDataSet *d : {w->ClientDSQuorvel(), w->PazientiDS()}) {
        d->append();
        d->field(0).setAsString(QStringLiteral("x"));
        d->post();
    }
    // Counts one vaccination so the reset to 0 can be seen.
    w->SetnVac(1);
    // Turns the row's int back into the campaign type.
    w->SetTipoVaccino(typeVaccino(type));
    QCOMPARE(w->TipoVaccino(), typeVaccino(type));
    QCOMPARE(apptest::child<QPushButton>(form, "btn_vaccinabili")->isVisibleTo(form), eligible);
    QCOMPARE(apptest::child<QPushButton>(form, "btn_vaccinabili")->isEnabled(), eligible);
    QCOMPARE(apptest::child<QPushButton>(form, "btn_StampaVaccinabili")->isVisibleTo(form), eligible);
    QCOMPARE(apptest::child<QPushButton>(form, "btn_Salva_Vaccinabili")->isVisibleTo(form), eligible);
    QCOMPARE(apptest::child<QGroupBox>(form, "gb_coorti")->isVisibleTo(form), cohorts);
    QCOMPARE(apptest::child<QLineEdit>(form, "edt_coorte1")->isEnabled(), cohorts);
    QCOMPARE(apptest::child<QLineEdit>(form, "edt_coorte2")->isEnabled(), cohorts);
    QCOMPARE(apptest::child<QPushButton>(form, "btn_save_csv")->isVisibleTo(form), registry);
    // The registry button and "Riepilogo..." stay disabled for every campaign, since no extraction
    // has run.
    QVERIFY(!apptest::child<QPushButton>(form, "btn_save_csv")->isEnabled());
    QVERIFY(apptest::child<QPushButton>(form, "btn_Salva")->isVisibleTo(form));
    QVERIFY(!apptest::child<QPushButton>(form, "btn_Salva")->isEnabled());
    // Another campaign empties both datasets; the same one keeps them.
    const bool changed = type != VAC_INFLUENZA;
    QCOMPARE(w->ClientDSQuorvel()->recordCount(), changed ? 0 : 1);
    QCOMPARE(w->PazientiDS()->recordCount(), changed ? 0 : 1);
    QCOMPARE(w->nVac(), changed ? 0 : 1);
}

QTEST_MAIN(TstMainWindowStartup)
#include "tst_mainwindow_startup.moc"
