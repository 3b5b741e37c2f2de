// The walks of "Estrai", "Estrai NO VAX" and "Vaccinabili" as the user meets them: the controls
// locked while they run and put back afterwards, also after a failure half-way; nothing chosen
// during a walk changes it; closing the window ends it; the progress caption is painted; the keyboard
// focus never goes to "Esci" by a walk's doing, nor by Tab or Shift+Tab meanwhile, while a click on
// "Esci" still ends the program; a cohort entry that is no year stops the walk.
#include "app/Main_FRM.h"
#include "app/progressthrottle.h"
#include "campaign_window.h"
#include "platform/datepicker.h"
#include "walk_clock.h"

#include <QApplication>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>

using apptest::child;
using hostserver::TestControl;

namespace {

// Every control that chooses what a walk extracts or shows, and every export.
const QStringList kLocked{"chk_influenza", "chk_influenza_vit_D", "chk_pneumococco", "chk_meningococco",
                          "chk_tetano", "chk_covid", "chk_zoster", "edt_Dal", "edt_Al", "chk_solo_asl",
                          "cbx_anche_non_in_carico", "cbx_newmode", "rbEsecutore", "rbTitolare", "edt_coorte1",
                          "edt_coorte2", "btn_vaccinabili", "btn_StampaVaccinabili", "btn_Salva_Vaccinabili",
                          "btn_Carica", "btn_EstraiNoVax", "btn_Salva", "btn_save", "btn_save_csv", "Button1"};

const int kPatients = 7;

// A control's own enabled state (not the one it shows through a disabled parent), by name.
QMap<QString, bool> ownStates(const QWidget *w)
{
    QMap<QString, bool> states;
    for (const QString &name : kLocked)
        states[name] = !child<QWidget>(w, qPrintable(name))->testAttribute(Qt::WA_ForceDisabled);
    return states;
}

apptest::HostOptions vaccinatedPatients(const QString &serverVersion = QStringLiteral("13.39.46.128"))
{
    return campaigntest::vaccinatedPatients(kPatients, serverVersion);
}

// Runs `during` at each pass of the event loop that a walk lets through, with its number (1 for
// the first), while `walk` runs.
void duringWalk(const std::function<void()> &walk, const std::function<void(int)> &during)
{
    int pass = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] { during(++pass); });
    probe.start();
    walk();
    probe.stop();
}

// The dataset's rows as the texts of the named fields joined by "|", the filter off meanwhile.
QStringList rowsOf(platform::ClientDataSet *ds, const QStringList &fields)
{
    const bool filtered = ds->filtered();
    ds->setFiltered(false);
    QStringList out;
    for (ds->first(); !ds->eof(); ds->next()) {
        QStringList values;
        for (const QString &f : fields)
            values << ds->fieldByName(f).asString();
        out << values.join(QLatin1Char('|'));
    }
    ds->setFiltered(filtered);
    return out;
}

// Records the caption of a button each time it is painted.
class PaintedCaptions : public QObject {
public:
    explicit PaintedCaptions(QPushButton *button) : m_button(button) { button->installEventFilter(this); }
    QStringList captions;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button && event->type() == QEvent::Paint
            && (captions.isEmpty() || captions.last() != m_button->text()))
            captions << m_button->text();
        return false;
    }

private:
    QPushButton *m_button;
};

// The two walks that show their progress on their own button.
void bothWalks()
{
    QTest::addColumn<QString>("walk");
    QTest::newRow("Estrai") << "btn_Carica";
    QTest::newRow("Vaccinabili") << "btn_vaccinabili";
}

} // namespace

class TstWalks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void throttle_data();
    void throttle();
    void lockedDuringWalk_data();
    void lockedDuringWalk();
    void failureHalfWay_data();
    void failureHalfWay();
    void choicesDuringWalkChangeNothing_data();
    void choicesDuringWalkChangeNothing();
    void closingEndsWalk_data();
    void closingEndsWalk();
    void captionPainted_data();
    void captionPainted();
    void focusAfterWalk_data();
    void focusAfterWalk();
    void doubleSpaceOnEstrai();
    void tabDuringWalk_data();
    void tabDuringWalk();
    void cohortEntries_data();
    void cohortEntries();
};

void TstWalks::initTestCase() { apptest::registerObjects(); }

void TstWalks::throttle_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("step");
    QTest::addColumn<QList<int>>("shown");
    // The clock is read once when the walk starts and once a row; 7 rows.
    QTest::newRow("rows of 20 ms") << 0u << 20u << QList<int>{3, 6, 7};
    QTest::newRow("rows of 25 ms: due at exactly 50") << 0u << 25u << QList<int>{2, 4, 6, 7};
    QTest::newRow("slow rows: every one") << 0u << 60u << QList<int>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("stalled clock: the last only") << 0u << 0u << QList<int>{7};
    QTest::newRow("tick count wrapping") << 0xFFFFFFD0u << 20u << QList<int>{3, 6, 7};
}

void TstWalks::throttle()
{
    QFETCH(quint32, start);
    QFETCH(quint32, step);
    QFETCH(QList<int>, shown);
    walktest::SteppingClock clock(step, start);
    ProgressThrottle throttle;
    QList<int> due;
    for (int i = 1; i <= 7; ++i) {
        if (throttle.due(i, 7))
            due << i;
    }
    QCOMPARE(due, shown);
}

void TstWalks::lockedDuringWalk_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<QString>("campaign");
    QTest::addColumn<QString>("serverVersion");
    QTest::newRow("Estrai, influenza") << "btn_Carica" << "chk_influenza" << "13.39.46.128";
    QTest::newRow("Estrai, pneumococcal: cohort edits open") << "btn_Carica" << "chk_pneumococco" << "13.39.46.128";
    QTest::newRow("Estrai, older server: no vaccinator choice") << "btn_Carica" << "chk_influenza" << "13.39.46.127";
    QTest::newRow("Estrai NO VAX, Covid: no eligible search") << "btn_EstraiNoVax" << "chk_covid" << "13.39.46.128";
    QTest::newRow("Vaccinabili, influenza") << "btn_vaccinabili" << "chk_influenza" << "13.39.46.128";
    QTest::newRow("Vaccinabili, pneumococcal") << "btn_vaccinabili" << "chk_pneumococco" << "13.39.46.128";
}

void TstWalks::lockedDuringWalk()
{
    QFETCH(QString, walk);
    QFETCH(QString, campaign);
    QFETCH(QString, serverVersion);
    walktest::SteppingClock clock;
    campaigntest::Fixture f(vaccinatedPatients(serverVersion));
    TfrmMain *w = f.start();
    child<QRadioButton>(w, qPrintable(campaign))->click();
    QPushButton *button = child<QPushButton>(w, qPrintable(walk));
    const QMap<QString, bool> initial = ownStates(w);
    // A first walk leaves the window as a walk ends; a second one must leave it the same.
    button->click();
    const QMap<QString, bool> before = ownStates(w);
    const QString caption = button->text();

    // Both extraction buttons show their progress on "Estrai".
    QPushButton *progress = walk == u"btn_vaccinabili" ? button : child<QPushButton>(w, "btn_Carica");
    QList<QMap<QString, bool>> during;
    QStringList captions;
    bool esci = false;
    // The grid being filled is neither edited nor sorted by a title click meanwhile.
    auto *grid = child<QTableView>(w, walk == u"btn_vaccinabili" ? "GridPazienti" : "GridQuorvel");
    const auto editTriggers = grid->editTriggers();
    QVERIFY(grid->horizontalHeader()->sectionsClickable());
    bool gridLocked = true;
    duringWalk([button] { button->click(); },
               [&](int) {
                   during << ownStates(w);
                   captions << progress->text();
                   esci = child<QPushButton>(w, "btn_Esci")->isEnabled();
                   gridLocked = gridLocked && grid->editTriggers() == QAbstractItemView::NoEditTriggers
                       && !grid->horizontalHeader()->sectionsClickable();
               });
    QVERIFY(gridLocked);
    QCOMPARE(grid->editTriggers(), editTriggers);
    QVERIFY(grid->horizontalHeader()->sectionsClickable());

    // Every row was shown, and at each the controls were locked.
    captions.removeDuplicates();
    QCOMPARE(captions.size(), kPatients);
    QMap<QString, bool> allLocked;
    for (const QString &name : kLocked)
        allLocked[name] = false;
    for (const auto &states : during)
        QCOMPARE(states, allLocked);
    QVERIFY(esci);
    QCOMPARE(captions.first(), QStringLiteral("1 di %1").arg(kPatients));
    QCOMPARE(captions.last(), QStringLiteral("%1 di %1").arg(kPatients));
    QCOMPARE(ownStates(w), before);
    // Apart from what a walk's end enables, every control is as before the first walk: a control
    // that was disabled (the cohorts outside pneumococcal, the eligible search of other campaigns,
    // the vaccinator choice of an older server) stays so.
    const QStringList setByWalkEnd{"btn_Carica", "btn_EstraiNoVax", "btn_Salva", "btn_save", "btn_save_csv",
                                   "btn_StampaVaccinabili", "btn_Salva_Vaccinabili"};
    for (const QString &name : kLocked) {
        if (!setByWalkEnd.contains(name))
            QVERIFY2(ownStates(w)[name] == initial[name], qPrintable(name));
    }
    QCOMPARE(button->text(), caption);
    QVERIFY(!f.ui().waitCursorOn);
    QVERIFY(f.ui().exceptions().isEmpty());
}

void TstWalks::failureHalfWay_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<QString>("campaign");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("disabledAfter");
    // The walk's set-up disables the exports of the earlier result; a failed walk leaves them so, and
    // a half-built result is never sent to the regional registry.
    QTest::newRow("Estrai, vitamin-D view") << "btn_Carica" << "chk_influenza_vit_D" << "Nota"
                                            << QStringList{"btn_Salva", "btn_save", "btn_save_csv"};
    QTest::newRow("Estrai, influenza") << "btn_Carica" << "chk_influenza" << "Nota"
                                       << QStringList{"btn_Salva", "btn_save", "btn_save_csv"};
    QTest::newRow("Vaccinabili, influenza") << "btn_vaccinabili" << "chk_influenza" << "Comune"
                                            << QStringList{"btn_StampaVaccinabili", "btn_Salva_Vaccinabili"};
}

void TstWalks::failureHalfWay()
{
    QFETCH(QString, walk);
    QFETCH(QString, campaign);
    QFETCH(QString, field);
    QFETCH(QStringList, disabledAfter);
    walktest::SteppingClock clock;
    campaigntest::Fixture f(vaccinatedPatients());
    TfrmMain *w = f.start();
    child<QRadioButton>(w, qPrintable(campaign))->click();
    QPushButton *button = child<QPushButton>(w, qPrintable(walk));
    button->click();
    const QMap<QString, bool> before = ownStates(w);
    platform::ClientDataSet *ds = walk == u"btn_vaccinabili" ? w->PazientiDS() : w->ClientDSQuorvel();
    const bool filtered = ds->filtered();
    const QString caption = button->text();
    f.ui().clear();

    // The field refuses its value on the second row, after the row was begun.
    QPushButton *progress = walk == u"btn_vaccinabili" ? button : child<QPushButton>(w, "btn_Carica");
    duringWalk([button] { button->click(); },
               [&](int) {
                   if (progress->text() == QStringLiteral("2 di %1").arg(kPatients))
                       ds->fieldByName(field).setReadOnly(true);
               });

    QCOMPARE(f.ui().exceptions().size(), 1);
    QVERIFY2(f.ui().exceptions().first().contains(field), qPrintable(f.ui().exceptions().first()));
    QMap<QString, bool> expected = before;
    for (const QString &name : disabledAfter)
        expected[name] = false;
    QCOMPARE(ownStates(w), expected);
    QCOMPARE(button->text(), caption);
    QVERIFY(!f.ui().waitCursorOn);
    // The filter is back and the half-built second row was dropped, not posted.
    QCOMPARE(ds->filtered(), filtered);
    QCOMPARE(ds->state(), platform::ClientDataSet::State::Browse);
    ds->fieldByName(field).setReadOnly(false);
    QCOMPARE(rowsOf(ds, {QStringLiteral("Cognome")}), QStringList{"CognomeP1"});
}

void TstWalks::choicesDuringWalkChangeNothing_data() { bothWalks(); }

void TstWalks::choicesDuringWalkChangeNothing()
{
    QFETCH(QString, walk);
    walktest::SteppingClock clock;
    campaigntest::Fixture f(vaccinatedPatients());
    TfrmMain *w = f.start();
    QPushButton *button = child<QPushButton>(w, qPrintable(walk));
    const bool estrai = walk == u"btn_Carica";
    platform::ClientDataSet *ds = estrai ? w->ClientDSQuorvel() : w->PazientiDS();
    platform::ClientDataSet *other = estrai ? w->PazientiDS() : w->ClientDSQuorvel();
    const QStringList fields{"Cognome", "Fascia", estrai ? "Categoria" : "Cat"};
    button->click();
    const QStringList clean = rowsOf(ds, fields);
    QCOMPARE(clean.size(), kPatients);
    auto *dal = child<platform::DatePicker>(w, "edt_Dal");
    const QDateTime from = dal->dateTime();
    TestControl::clearCalls();

    duringWalk([button] { button->click(); },
               [&](int pass) {
                   if (pass != 1)
                       return; // the first row is being walked
                   for (const char *name : {"chk_covid", "chk_pneumococco", "chk_influenza_vit_D", "chk_solo_asl",
                                            "cbx_anche_non_in_carico", "btn_vaccinabili", "btn_Carica",
                                            "btn_EstraiNoVax", "btn_Salva", "btn_save", "btn_save_csv"})
                       QTest::mouseClick(child<QWidget>(w, name), Qt::LeftButton);
                   QTest::keyClick(dal, Qt::Key_Up);
                   child<QPushButton>(w, "btn_StampaVaccinabili")->click();
               });

    QCOMPARE(rowsOf(ds, fields), clean);
    QCOMPARE(w->TipoVaccino(), VAC_INFLUENZA);
    QVERIFY(child<QRadioButton>(w, "chk_influenza")->isChecked());
    QVERIFY(!w->vitaminaD());
    QCOMPARE(dal->dateTime(), from);
    QVERIFY(rowsOf(other, {QStringLiteral("Cognome")}).isEmpty());
    QVERIFY(f.ui().messageBoxes().isEmpty());
    for (const platform::ScriptedUi::Call &c : f.ui().calls)
        QVERIFY(c.kind != platform::ScriptedUi::Call::Kind::SaveDialog);
}

void TstWalks::closingEndsWalk_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<bool>("esci");
    QTest::addColumn<QString>("rowCall");
    QTest::newRow("Estrai, Esci") << "btn_Carica" << true << "setrow";
    QTest::newRow("Estrai, window closed") << "btn_Carica" << false << "setrow";
    QTest::newRow("Vaccinabili, Esci") << "btn_vaccinabili" << true << "skip";
    QTest::newRow("Vaccinabili, window closed") << "btn_vaccinabili" << false << "skip";
}

void TstWalks::closingEndsWalk()
{
    QFETCH(QString, walk);
    QFETCH(bool, esci);
    QFETCH(QString, rowCall);
    walktest::SteppingClock clock;
    campaigntest::Fixture f(vaccinatedPatients());
    TfrmMain *w = f.start();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QPushButton *button = child<QPushButton>(w, qPrintable(walk));
    const QString caption = button->text();
    const QMap<QString, bool> before = ownStates(w);
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    TestControl::setRecording(true);

    // The walk runs from the message loop, as the user starts it, and is closed while the third row
    // is about to start; the loop must then end by itself.
    const QString third = QStringLiteral("3 di %1").arg(kPatients);
    bool closed = false;
    QTimer::singleShot(0, w, [&] {
        duringWalk([button] { button->click(); },
                   [&](int) {
                       if (closed || button->text() != third)
                           return;
                       closed = true;
                       if (esci)
                           QTest::mouseClick(child<QPushButton>(w, "btn_Esci"), Qt::LeftButton);
                       else
                           w->close();
                   });
    });
    QTimer stuck;
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(30000);
    QCOMPARE(QCoreApplication::exec(), 0);
    TestControl::setRecording(false);

    int rows = 0;
    for (const hostserver::RecordedCall &c : TestControl::calls()) {
        const bool isRow = rowCall == u"skip" ? c.method.compare(rowCall, Qt::CaseInsensitive) == 0
                                              : c.arguments.value(1) == rowCall;
        rows += isRow;
    }
    QCOMPARE(rows, 2);
    QVERIFY(!w->isVisible());
    QCOMPARE(lastClosed.count(), 1);
    QVERIFY(f.ui().exceptions().isEmpty());
    QVERIFY(f.ui().messageBoxes().isEmpty());
    QVERIFY(!f.ui().waitCursorOn);
    QCOMPARE(button->text(), caption);
    // Only the buttons a walk's end enables may differ.
    QMap<QString, bool> after = ownStates(w);
    for (const char *name : {"btn_Salva", "btn_save", "btn_save_csv", "btn_StampaVaccinabili", "btn_Salva_Vaccinabili"})
        after[QString::fromLatin1(name)] = before[QString::fromLatin1(name)];
    QCOMPARE(after, before);
}

void TstWalks::captionPainted_data() { bothWalks(); }

void TstWalks::captionPainted()
{
    QFETCH(QString, walk);
    // Rows of 20 ms: the caption is due every third row and at the last.
    walktest::SteppingClock clock(20);
    campaigntest::Fixture f(vaccinatedPatients());
    TfrmMain *w = f.start();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QPushButton *button = child<QPushButton>(w, qPrintable(walk));
    const QString caption = button->text();
    PaintedCaptions painted(button);
    button->click();
    QCoreApplication::processEvents();
    const QString n = QString::number(kPatients);
    QCOMPARE(painted.captions, (QStringList{"3 di " + n, "6 di " + n, "7 di " + n, caption}));
}

void TstWalks::focusAfterWalk_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<QString>("end");
    // "cancelled": the window closed meanwhile; "failed": a field refuses the second row's value.
    for (const char *walk : {"btn_Carica", "btn_vaccinabili"}) {
        for (const char *end : {"done", "failed", "cancelled"})
            QTest::addRow("%s, %s", walk, end) << QString::fromLatin1(walk) << QString::fromLatin1(end);
    }
    QTest::newRow("btn_EstraiNoVax, done") << "btn_EstraiNoVax" << "done";
}

void TstWalks::focusAfterWalk()
{
    QFETCH(QString, walk);
    QFETCH(QString, end);
    walktest::SteppingClock clock;
    campaigntest::Fixture f(vaccinatedPatients());
    TfrmMain *w = f.start();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QPushButton *button = child<QPushButton>(w, qPrintable(walk));
    QPushButton *esci = child<QPushButton>(w, "btn_Esci");
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());
    const bool vaccinabili = walk == u"btn_vaccinabili";
    platform::ClientDataSet *ds = vaccinabili ? w->PazientiDS() : w->ClientDSQuorvel();
    QPushButton *progress = vaccinabili ? button : child<QPushButton>(w, "btn_Carica");
    const QString second = QStringLiteral("2 di %1").arg(kPatients);

    // Started with the Space key, as from the keyboard; where the focus is at every row.
    QList<QWidget *> focusDuring;
    duringWalk([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
               [&](int) {
                   if (w->isVisible())
                       focusDuring << QApplication::focusWidget();
                   if (progress->text() != second)
                       return;
                   if (end == u"failed")
                       ds->fieldByName(vaccinabili ? QStringLiteral("Comune") : QStringLiteral("Nota")).setReadOnly(true);
                   else if (end == u"cancelled")
                       w->close();
               });

    QVERIFY(!focusDuring.isEmpty());
    for (QWidget *during : focusDuring) {
        QVERIFY(during != esci);
        QVERIFY2(during == child<QTableView>(w, vaccinabili ? "GridPazienti" : "GridQuorvel"),
                 qPrintable(during ? during->objectName() : QStringLiteral("nessuno")));
    }
    QCOMPARE(f.ui().exceptions().size(), end == u"failed" ? 1 : 0);
    // Back on the walk's button, also in the window closed meanwhile.
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(button));
    if (end != u"cancelled")
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
}

void TstWalks::doubleSpaceOnEstrai()
{
    walktest::SteppingClock clock;
    campaigntest::Fixture f(vaccinatedPatients());
    TfrmMain *w = f.start();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    QPushButton *estrai = child<QPushButton>(w, "btn_Carica");
    estrai->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(estrai->hasFocus());

    // The second press comes while the first row is walked; a third one right after the walk.
    int walks = 0;
    connect(estrai, &QPushButton::clicked, [&] { ++walks; });
    duringWalk([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
               [&](int pass) {
                   if (pass == 1)
                       QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
               });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);

    QVERIFY(w->isVisible());
    QCOMPARE(lastClosed.count(), 0);
    // The press during the walk went to the grid; the one after it ran the extraction again.
    QCOMPARE(walks, 2);
    QCOMPARE(rowsOf(w->ClientDSQuorvel(), {QStringLiteral("Cognome")}).size(), kPatients);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(estrai));
    QVERIFY(f.ui().exceptions().isEmpty());
}

void TstWalks::tabDuringWalk_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<QStringList>("keys"); // one at each row of the walk
    QTest::newRow("Estrai, Tab") << "btn_Carica" << QStringList{"Tab"};
    QTest::newRow("Estrai, Tab at three rows") << "btn_Carica" << QStringList{"Tab", "Tab", "Tab"};
    QTest::newRow("Estrai NO VAX, Shift+Tab") << "btn_EstraiNoVax" << QStringList{"Shift+Tab"};
    QTest::newRow("Vaccinabili, Tab and Shift+Tab") << "btn_vaccinabili" << QStringList{"Tab", "Shift+Tab", "Shift+Tab"};
}

// Every control but "Esci" is locked meanwhile: Tab or Shift+Tab from the grid must not reach it,
// and after the walk the focus is back on its button, where a stray Space runs the walk again.
void TstWalks::tabDuringWalk()
{
    QFETCH(QString, walk);
    QFETCH(QStringList, keys);
    walktest::SteppingClock clock;
    campaigntest::Fixture f(vaccinatedPatients());
    TfrmMain *w = f.start();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    QPushButton *button = child<QPushButton>(w, qPrintable(walk));
    QWidget *grid = child<QTableView>(w, walk == u"btn_vaccinabili" ? "GridPazienti" : "GridQuorvel");
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());

    QStringList focusDuring;
    duringWalk([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
               [&](int pass) {
                   if (pass > keys.size())
                       return;
                   QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                                   keys.at(pass - 1) == u"Shift+Tab" ? Qt::ShiftModifier : Qt::NoModifier);
                   QWidget *focus = QApplication::focusWidget();
                   focusDuring << (focus ? focus->objectName() : QStringLiteral("nessuno"));
               });

    QCOMPARE(focusDuring, QStringList(keys.size(), grid->objectName()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(w->isVisible());
    QCOMPARE(lastClosed.count(), 0);
    QVERIFY(f.ui().exceptions().isEmpty());
    // The keyboard reaches "Esci" again once the walk is over.
    QPushButton *esci = child<QPushButton>(w, "btn_Esci");
    for (int i = 0; i < 100 && QApplication::focusWidget() != esci; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(esci));
}

void TstWalks::cohortEntries_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("walk");
    QTest::addColumn<bool>("accepted");
    // The test's "now" is in 2025.
    QTest::newRow("a date, Vaccinabili") << "edt_coorte1" << "01/01/1961" << "btn_vaccinabili" << false;
    QTest::newRow("a date in the second edit, Estrai") << "edt_coorte2" << "01/01/1961" << "btn_Carica" << false;
    QTest::newRow("a date, Estrai NO VAX") << "edt_coorte1" << "1.1.1961" << "btn_EstraiNoVax" << false;
    QTest::newRow("1900") << "edt_coorte1" << "1900" << "btn_vaccinabili" << false;
    QTest::newRow("next year") << "edt_coorte2" << "2026" << "btn_vaccinabili" << false;
    QTest::newRow("two digits") << "edt_coorte1" << "61" << "btn_vaccinabili" << false;
    QTest::newRow("letters") << "edt_coorte1" << "nati 1961" << "btn_Carica" << false;
    QTest::newRow("1961") << "edt_coorte1" << "1961" << "btn_vaccinabili" << true;
    QTest::newRow("1901") << "edt_coorte2" << "1901" << "btn_Carica" << true;
    QTest::newRow("this year") << "edt_coorte1" << "2025" << "btn_vaccinabili" << true;
    QTest::newRow("a blank before the year") << "edt_coorte1" << " 1961" << "btn_vaccinabili" << true;
}

void TstWalks::cohortEntries()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, walk);
    QFETCH(bool, accepted);
    walktest::SteppingClock clock;
    campaigntest::Fixture f(vaccinatedPatients());
    TfrmMain *w = f.start();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(child<QRadioButton>(w, "chk_pneumococco"), Qt::LeftButton);
    auto *cohort = child<QLineEdit>(w, qPrintable(edit));
    QTest::mouseClick(cohort, Qt::LeftButton);
    QTRY_VERIFY(cohort->hasFocus());
    QTest::keyClicks(cohort, typed);
    QCOMPARE(cohort->text(), typed);
    // The whole entry shows: with the cursor at its end, its first character is still in view.
    QCOMPARE(cohort->cursorPositionAt(QPoint(cohort->contentsRect().left() + 3, cohort->height() / 2)), 0);

    f.ui().clear();
    TestControl::setRecording(true);
    QTest::mouseClick(child<QPushButton>(w, qPrintable(walk)), Qt::LeftButton);
    TestControl::setRecording(false);
    int loads = 0;
    for (const hostserver::RecordedCall &c : TestControl::calls())
        loads += c.method.compare(QStringLiteral("carica"), Qt::CaseInsensitive) == 0 || c.arguments.value(1) == u"carica";
    const QList<platform::MessageBoxRequest> boxes = f.ui().messageBoxes();
    if (accepted) {
        QVERIFY(loads > 0);
        QVERIFY(boxes.isEmpty());
        if (walk == u"btn_vaccinabili") {
            // The cohort is a band of its own.
            const QString year = typed.trimmed();
            QVERIFY(w->Fascia()->FaFasceDes.contains(QStringLiteral("nati nel ") + typed) || year.toInt() == 1901);
        }
        return;
    }
    QCOMPARE(loads, 0);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Coorti: \"") + typed.trimmed()
                                     + QStringLiteral("\" non è un anno di nascita. Inserire solo l'anno di nascita (per esempio 1961), dal 1901 al 2025."));
    QVERIFY(f.ui().exceptions().isEmpty());
    // Nothing of a walk happened: no grid shown anew, the exports as they were; the entry waits, selected.
    QVERIFY(w->ClientDSQuorvel()->isEmpty() && w->PazientiDS()->isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cohort));
    QCOMPARE(cohort->selectedText(), typed);
}

QTEST_MAIN(TstWalks)
#include "tst_walks.moc"
