// The clinic data dialog against the server stand-in: the stored municipality, the look-up by name
// in the doctor's region, OK and cancel, and quoting of what the user types into the host queries.
#include "app/frmAmbulatorio.h"
#include "app_test_host.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"
#include "testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using hostserver::TestControl;
using platform::ScriptedUi;

namespace {

// The exact warning the dialog raises when "OK" is pressed with no municipality code; the cases
// compare it with the texts the scripted UI records.
const QString kMissing = QStringLiteral("Deve essere valorizzato il comune dell'ambulatorio!");
// The option, under the "macchina" section, that holds the clinic's municipality code: get_opzione
// reads it when the dialog is shown and set_opzione writes it on "OK".
const QString kOption = QStringLiteral("codice_comune_ambulatorio");

// One row for the host's municipality table: the ISTAT code, the name and the region code.
// ClinicHost turns each field into a QString, and the name is read as UTF-8.
struct Place {
    const char *istat;
    const char *nome;
    const char *regione;
};

// Seven municipalities in region "130" (two of the same name, names that begin others, names
// with an apostrophe) and one elsewhere that shares a beginning with them.
const Place kPlaces[] = {
    {"066049", "L'Aquila", "130"},
    {"067037", "Sant'Egidio alla Vibrata", "130"},
    {"069002", "Ari", "130"},
    {"069003", "Arielli", "130"},
    {"067005", "Atri", "130"},
    {"066901", "Poggio", "130"},
    {"066902", "Poggio", "130"},
    {"051002", "Arezzo", "090"},
};

// The host installation of one case: the doctor, the municipalities and, when given, the stored
// municipality code.
class ClinicHost {
public:
    // Writes a complete installation into the temporary directory and points the registry at it.
    // The bridge that startHost creates afterwards therefore signs in to this host, and the
    // control state is reset for the new case.
    explicit ClinicHost(const std::optional<QString> &storedCode)
    {
        hostdemo::HostBuilder builder(m_dir.path());
        builder.addUser(apptest::doctor());
        for (const Place &p : kPlaces) {
            hostdemo::Municipality m;
            m.istat = QLatin1String(p.istat);
            m.nome = QString::fromUtf8(p.nome);
            m.regione = QLatin1String(p.regione);
            builder.addMunicipality(m);
        }
        // With no code given the option is never written, so the "none" row of storedMunicipality
        // opens with every field empty.
        if (storedCode)
            builder.setOption(QStringLiteral("macchina"), kOption, *storedCode);
        builder.setLogSwitch(false);
        const QString registry = builder.registryFile();
        builder.writeInstallation();
        // The registry path is taken from the builder, and the registry is switched only after the
        // installation files have been written.
        hostdemo::useRegistryFile(registry);
        TestControl::reset();
    }
    // Resets the control again so that recorded calls and injected errors do not carry over to the
    // next case. After this, m_dir removes the directory when it is destroyed.
    ~ClinicHost() { TestControl::reset(); }

private:
    // Holds the installation files for exactly as long as the host object lives.
    QTemporaryDir m_dir;
};

// The arguments of every recorded call of the server method.
QList<QStringList> callsOf(const char *method)
{
    // Keeps, in recorded order, the argument lists of the calls whose method name matches while
    // ignoring case. For example, a call recorded as "SQL_INTO" still counts for "sql_into". If no
    // call matches, the list is empty.
    QList<QStringList> calls;
    for (const hostserver::RecordedCall &c : TestControl::calls())
        if (c.method.compare(QLatin1String(method), Qt::CaseInsensitive) == 0)
            calls << c.arguments;
    return calls;
}

// Three UTF-8 literals as one argument list, in the shape the tests expect for a recorded
// set_opzione call.
QStringList row(const char *a, const char *b, const char *c)
{
    return {QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c)};
}

} // namespace

// Each case builds its own host through startHost, so no case depends on state left by another;
// cleanup then tears that host down.
class TstClinic : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void dialogFitsTheScreen();
    void tabSkipsTheReadOnlyName();
    void storedMunicipality_data();
    void storedMunicipality();
    void lookedUpTownSurvivesReactivation();
    void lookUp_data();
    void lookUp();
    void lookUpQueries();
    void failedQueries();
    void okStoresOption();
    void okRefusesWithoutCode_data();
    void okRefusesWithoutCode();
    void okRightAwayStoresSameCode();
    void failedStoreStillAccepts();
    void cancel_data();
    void cancel();

private:
    // A signed-in bridge on a host with or without a stored municipality code.
    void startHost(const std::optional<QString> &storedCode = std::nullopt);
    // A dialog as the registry export makes it: the bridge lent, the doctor's region set.
    std::unique_ptr<TfrmDatiAmbulatorio> newDialog(const QString &regione = QStringLiteral("130"));
    // The same, shown and activated (the stored code read).
    std::unique_ptr<TfrmDatiAmbulatorio> openDialog(const QString &regione = QStringLiteral("130"));
    // Runs the dialog modally as the registry export does; `act` runs inside the modal loop.
    int runModal(TfrmDatiAmbulatorio &dialog, const std::function<void(TfrmDatiAmbulatorio &)> &act);

    // Scopes the scripted UI so that message boxes are recorded instead of shown; the cases read
    // them through (*m_ui)->messageBoxes().
    std::unique_ptr<platform::ScopedScriptedUi> m_ui;
    std::unique_ptr<ClinicHost> m_host;
    // Dialogs only receive a raw pointer to this bridge. Every dialog is a local of its case and
    // is destroyed before cleanup resets the bridge.
    std::unique_ptr<Tzt_wrap_quenbrik> m_bridge;
};

// Finds a named child widget of the dialog through apptest::child.
template <typename T>
T *part(const QObject *dialog, const char *name)
{
    return apptest::child<T>(dialog, name);
}

// Text of the named line edit. The pointer is used without a check, so the name must exist in the
// dialog.
QString textOf(const QObject *dialog, const char *name)
{
    return part<QLineEdit>(dialog, name)->text();
}

// Registers the server once, before any case runs.
void TstClinic::initTestCase()
{
    hostserver::registerServer();
}

// Tears down in the reverse of startHost's order: first the bridge, then the host (which resets
// the control and deletes the directory), then the UI scope.
void TstClinic::cleanup()
{
    m_bridge.reset();
    m_host.reset();
    m_ui.reset();
}

// A failing QVERIFY here returns only from this helper. The case is marked failed but goes on
// running.
void TstClinic::startHost(const std::optional<QString> &storedCode)
{
    m_ui = std::make_unique<platform::ScopedScriptedUi>();
    m_host = std::make_unique<ClinicHost>(storedCode);
    m_bridge = std::make_unique<Tzt_wrap_quenbrik>();
    const hostdemo::User doctor = apptest::doctor();
    QVERIFY(m_bridge->init(QStringLiteral("Quorvel"), QString()));
    QVERIFY(m_bridge->connetti(doctor.username, doctor.password));
    // Recording starts and the list is cleared only after sign-in, so callsOf sees just the calls
    // the dialog makes.
    TestControl::setRecording(true);
    TestControl::clearCalls();
}

// Not shown yet, so the stored code has not been read. Cases that use runModal rely on exec to
// show the dialog and trigger that read.
std::unique_ptr<TfrmDatiAmbulatorio> TstClinic::newDialog(const QString &regione)
{
    auto dialog = std::make_unique<TfrmDatiAmbulatorio>();
    dialog->SetQuenbrik(m_bridge.get());
    dialog->SetRegione(regione);
    return dialog;
}

// A timed-out activation only prints a warning. The case continues, and its own checks decide the
// outcome.
std::unique_ptr<TfrmDatiAmbulatorio> TstClinic::openDialog(const QString &regione)
{
    auto dialog = newDialog(regione);
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get()))
        qWarning("clinic dialog not activated");
    return dialog;
}

// The zero-delay timer fires inside exec's event loop. The locals captured by reference stay alive
// until exec returns.
int TstClinic::runModal(TfrmDatiAmbulatorio &dialog, const std::function<void(TfrmDatiAmbulatorio &)> &act)
{
    bool ran = false;
    QTimer::singleShot(0, this, [&] {
        // Waits until the dialog is both the active modal widget and the active window, so that
        // the clicks and keys in `act` reach it.
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog && QApplication::activeWindow() == &dialog);
        ran = true;
        act(dialog);
        // Whatever the case did, the modal loop must end.
        if (dialog.isVisible())
            dialog.done(-1);
    });
    // Returns 1 or 0 when the dialog ends itself. It returns -1 only through the fallback above,
    // so the cases can tell the two apart.
    const int result = dialog.exec();
    if (!ran)
        qWarning("modal step did not run");
    return result;
}

// The shown dialog must fit on the screen. A fresh dialog must have a maximum equal to its size
// hint, which fixes its size, and the same size as the shown one.
void TstClinic::dialogFitsTheScreen()
{
    startHost(QStringLiteral("066049"));
    auto dialog = openDialog();
    testsupport::verifyDialogFits(dialog.get());
    // What the window manager is told: no unbounded maximum, the same size before and after showing.
    auto fresh = newDialog();
    QCOMPARE(fresh->maximumSize(), fresh->sizeHint());
    QCOMPARE(fresh->size(), dialog->size());
}

// The tab order runs from the search box to "OK" and then "Cancel", and Backtab twice returns to
// the search box. The read-only name field has no focus, so it is never in the chain.
void TstClinic::tabSkipsTheReadOnlyName()
{
    startHost(QStringLiteral("066049"));
    auto dialog = openDialog();
    auto *cerca = part<QLineEdit>(dialog.get(), "edt_rampa");
    cerca->setFocus();
    QTRY_VERIFY(cerca->hasFocus());
    // The keys are sent one at a time, and after the fourth the name field shows the only match.
    QTest::keyClicks(cerca, QStringLiteral("Atri"));
    QCOMPARE(textOf(dialog.get(), "edt_Comune"), QStringLiteral("Atri"));
    // From the search box Tab goes straight to "OK", and back.
    QTest::keyClick(cerca, Qt::Key_Tab);
    // The casts make both sides QWidget pointers for QCOMPARE.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(part<QPushButton>(dialog.get(), "Button1")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(part<QPushButton>(dialog.get(), "Button2")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cerca));
    QCOMPARE(part<QLineEdit>(dialog.get(), "edt_Comune")->focusPolicy(), Qt::NoFocus);
}

// The "queries" column lists each sql_into text sent on opening. Blank, missing and backslash
// values send none. A quote is doubled inside the literal, so x' or '1'='1 becomes 'x'' or
// ''1''=''1', which matches no code.
void TstClinic::storedMunicipality_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("istat");
    QTest::addColumn<QString>("comune");
    QTest::addColumn<QStringList>("queries"); // the sql_into query texts sent on opening
    QTest::newRow("region's municipality") << std::optional<QString>(QStringLiteral("066049")) << "066049" << "L'Aquila"
        << QStringList{QStringLiteral("SELECT dbvdescr FROM comu_diz WHERE tipo = '10' and code1 = '066049'")};
    // The stored code is looked up without regard to the doctor's region.
    QTest::newRow("other region") << std::optional<QString>(QStringLiteral("051002")) << "051002" << "Arezzo"
        << QStringList{QStringLiteral("SELECT dbvdescr FROM comu_diz WHERE tipo = '10' and code1 = '051002'")};
    QTest::newRow("unknown code") << std::optional<QString>(QStringLiteral("999999")) << "999999" << ""
        << QStringList{QStringLiteral("SELECT dbvdescr FROM comu_diz WHERE tipo = '10' and code1 = '999999'")};
    // A stored value that would end the literal is quoted: it names nothing.
    QTest::newRow("quote in the stored value") << std::optional<QString>(QStringLiteral("x' or '1'='1")) << "x' or '1'='1" << ""
        << QStringList{QStringLiteral("SELECT dbvdescr FROM comu_diz WHERE tipo = '10' and code1 = 'x'' or ''1''=''1'")};
    // The code is shown as stored, but no query is sent, so the name stays empty.
    QTest::newRow("backslash in the stored value") << std::optional<QString>(QStringLiteral("066049\\")) << "066049\\" << ""
        << QStringList{};
    // Only spaces: the code field is left empty and nothing is looked up.
    QTest::newRow("blank") << std::optional<QString>(QStringLiteral("  ")) << "" << "" << QStringList{};
    QTest::newRow("none") << std::optional<QString>() << "" << "" << QStringList{};
}

// Whatever is stored, the option is read exactly once. Every query goes to "zt_gate" as its first
// argument, and the search box is still empty after opening.
void TstClinic::storedMunicipality()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, istat);
    QFETCH(QString, comune);
    QFETCH(QStringList, queries);
    startHost(stored);
    auto dialog = openDialog();
    QCOMPARE(textOf(dialog.get(), "edt_comune_istat"), istat);
    QCOMPARE(textOf(dialog.get(), "edt_Comune"), comune);
    // With nothing searched yet, the message field still holds the literal text "edt_eco".
    QCOMPARE(textOf(dialog.get(), "edt_eco"), QStringLiteral("edt_eco"));
    QCOMPARE(textOf(dialog.get(), "edt_rampa"), QString());
    QCOMPARE(callsOf("get_opzione"), (QList<QStringList>{{QStringLiteral("macchina"), kOption}}));
    QList<QStringList> expected;
    for (const QString &q : queries)
        expected << QStringList{QStringLiteral("zt_gate"), q};
    QCOMPARE(callsOf("sql_into"), expected);
}

// Reactivation neither reads the option nor resets the fields; only showing the dialog again does.
// Here that is the second read, and it brings back L'Aquila in place of Atri.
void TstClinic::lookedUpTownSurvivesReactivation()
{
    startHost(QStringLiteral("066049"));
    auto dialog = openDialog();
    part<QLineEdit>(dialog.get(), "edt_rampa")->setText(QStringLiteral("Atri"));
    QCOMPARE(textOf(dialog.get(), "edt_Comune"), QStringLiteral("Atri"));
    // Another window of the program takes the focus and gives it back: what was looked up stays,
    // and the stored option is not read again.
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QCOMPARE(callsOf("get_opzione").size(), 1);
    QCOMPARE(textOf(dialog.get(), "edt_comune_istat"), QStringLiteral("067005"));
    QCOMPARE(textOf(dialog.get(), "edt_Comune"), QStringLiteral("Atri"));
    // Opened again, it starts from the stored municipality.
    dialog->hide();
    dialog->show();
    QCOMPARE(callsOf("get_opzione").size(), 2);
    QCOMPARE(textOf(dialog.get(), "edt_comune_istat"), QStringLiteral("066049"));
    QCOMPARE(textOf(dialog.get(), "edt_Comune"), QStringLiteral("L'Aquila"));
}

// "queries" is the number of sql_into calls for one text. First the exact count is sent; a
// non-zero count leads to the name and the code queries, which makes 3. Otherwise the prefix count
// follows; one match leads to the two look-ups, which makes 4, and any other count stops at 2 with
// a "Trovati N comuni!" message. A text the dialog will not send makes 0.
void TstClinic::lookUp_data()
{
    QTest::addColumn<QString>("regione");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("comune");
    QTest::addColumn<QString>("istat");
    QTest::addColumn<QString>("eco");
    QTest::addColumn<int>("queries");
    const QString r = QStringLiteral("130");
    // A full name that begins others is the one match, not the number of names it begins.
    QTest::newRow("exact name, also a prefix") << r << "Ari" << "Ari" << "069002" << "" << 3;
    QTest::newRow("exact name, other case") << r << "ARI" << "Ari" << "069002" << "" << 3;
    QTest::newRow("prefix of one") << r << "Arie" << "Arielli" << "069003" << "" << 4;
    // "Arezzo" is of another region and is not counted.
    QTest::newRow("prefix of two") << r << "Ar" << "" << "" << "Trovati 2 comuni!" << 2;
    // Two exact matches still count as found, and the code shown is 066901.
    QTest::newRow("two of the same name") << r << "Poggio" << "Poggio" << "066901" << "" << 3;
    QTest::newRow("not found") << r << "Pescara" << "" << "" << "Trovati 0 comuni!" << 2;
    QTest::newRow("other region's name") << r << "Arezzo" << "" << "" << "Trovati 0 comuni!" << 2;
    // An empty text matches nothing exactly, but its prefix pattern matches all seven names in the
    // region, so there are 2 queries and N is 7.
    QTest::newRow("empty: the whole region") << r << "" << "" << "" << "Trovati 7 comuni!" << 2;
    QTest::newRow("apostrophe, exact") << r << "L'Aquila" << "L'Aquila" << "066049" << "" << 3;
    QTest::newRow("apostrophe, prefix") << r << "l'aq" << "L'Aquila" << "066049" << "" << 4;
    QTest::newRow("apostrophe at the end") << r << "Sant'" << "Sant'Egidio alla Vibrata" << "067037" << "" << 4;
    QTest::newRow("apostrophe only") << r << "'" << "" << "" << "Trovati 0 comuni!" << 2;
    // The host's match characters stay what the user typed.
    QTest::newRow("match character") << r << "%quila" << "L'Aquila" << "066049" << "" << 3;
    // Attempts to leave the literal find nothing (unquoted, the first would count every row and the
    // union would show a host user name as the municipality).
    QTest::newRow("injection: or") << r << "x' or '1'='1" << "" << "" << "Trovati 0 comuni!" << 2;
    QTest::newRow("injection: comment") << r << "Ari' --" << "" << "" << "Trovati 0 comuni!" << 2;
    QTest::newRow("injection: second statement") << r << "x'; DELETE FROM comu_diz; --" << "" << "" << "Trovati 0 comuni!" << 2;
    QTest::newRow("injection: union") << r << "x' UNION ALL SELECT username FROM utenti ORDER BY 1 DESC --" << "" << "" << "Trovati 0 comuni!" << 2;
    // Characters that some parsers read as ending or escaping the literal are never sent.
    QTest::newRow("backslash") << r << "Ari\\" << "" << "" << "Trovati 0 comuni!" << 0;
    QTest::newRow("backslash and quote") << r << "x\\' or 1=1 --" << "" << "" << "Trovati 0 comuni!" << 0;
    QTest::newRow("fullwidth apostrophe") << r << QStringLiteral("L\uFF07Aquila") << "" << "" << "Trovati 0 comuni!" << 0;
    // This apostrophe is sent, but no stored name contains it.
    QTest::newRow("typographic apostrophe") << r << QStringLiteral("L\u2019Aquila") << "" << "" << "Trovati 0 comuni!" << 2;
    // The region code is quoted as well.
    QTest::newRow("region that would widen the search") << "130' or '1'='1" << "Arezzo" << "" << "" << "Trovati 0 comuni!" << 2;
    QTest::newRow("region with a backslash") << "130\\" << "Ari" << "" << "" << "Trovati 0 comuni!" << 0;
    // In region 090 "Ar" has no exact match and one prefix match, Arezzo, giving 4 queries.
    QTest::newRow("other region") << "090" << "Ar" << "Arezzo" << "051002" << "" << 4;
}

// Each row starts from a search for "Atri", which fills the fields, so that emptying what is not
// the row's own is checked. The calls are cleared afterwards, so the count covers only the row's
// text.
void TstClinic::lookUp()
{
    QFETCH(QString, regione);
    QFETCH(QString, typed);
    QFETCH(QString, comune);
    QFETCH(QString, istat);
    QFETCH(QString, eco);
    QFETCH(int, queries);
    startHost();
    auto dialog = openDialog(regione);
    QLineEdit *search = part<QLineEdit>(dialog.get(), "edt_rampa");
    // Something found first, so that the case must empty what is not its own.
    search->setText(QStringLiteral("Atri"));
    // Atri exists only in region 130, so for any other region the code field is already empty at
    // this point.
    QCOMPARE(textOf(dialog.get(), "edt_comune_istat"), regione == QLatin1String("130") ? QStringLiteral("067005") : QString());
    TestControl::clearCalls();
    search->setText(typed);
    QCOMPARE(textOf(dialog.get(), "edt_Comune"), comune);
    QCOMPARE(textOf(dialog.get(), "edt_comune_istat"), istat);
    QCOMPARE(textOf(dialog.get(), "edt_eco"), eco);
    const QList<QStringList> sent = callsOf("sql_into");
    // Each call's first argument is "zt_gate". The final count compares the table with the 8
    // entries of kPlaces, so no text deleted a row.
    QCOMPARE(sent.size(), queries);
    for (const QStringList &call : sent)
        QCOMPARE(call.value(0), QStringLiteral("zt_gate"));
    // The host still has every municipality.
    QCOMPARE(m_bridge->sql_into(QStringLiteral("zt_gate"), QStringLiteral("SELECT count(*) FROM comu_diz")),
             QString::number(std::size(kPlaces)));
}

// Typing "L" and then "'" runs two rounds of four queries each. "L" has no exact match and one
// prefix match. The apostrophe is doubled as 'L''', and the % is added after quoting as 'L''%'.
void TstClinic::lookUpQueries()
{
    startHost();
    auto dialog = openDialog();
    QLineEdit *search = part<QLineEdit>(dialog.get(), "edt_rampa");
    // One keystroke at a time, as typed.
    QTest::keyClicks(search, QStringLiteral("L'"));
    const QString exact = QStringLiteral(" FROM comu_diz WHERE tipo = '10' and code4 = '130' and dbvdescr ilike 'L'''");
    const QString prefix = QStringLiteral(" FROM comu_diz WHERE tipo = '10' and code4 = '130' and dbvdescr ilike 'L''%'");
    const QString exactL = QStringLiteral(" FROM comu_diz WHERE tipo = '10' and code4 = '130' and dbvdescr ilike 'L'");
    const QString prefixL = QStringLiteral(" FROM comu_diz WHERE tipo = '10' and code4 = '130' and dbvdescr ilike 'L%'");
    QStringList sent;
    for (const QStringList &call : callsOf("sql_into"))
        sent << call.value(1);
    QCOMPARE(sent, (QStringList{
                       QStringLiteral("SELECT count(*)") + exactL, QStringLiteral("SELECT count(*)") + prefixL,
                       QStringLiteral("SELECT dbvdescr") + prefixL, QStringLiteral("SELECT code1") + prefixL,
                       QStringLiteral("SELECT count(*)") + exact, QStringLiteral("SELECT count(*)") + prefix,
                       QStringLiteral("SELECT dbvdescr") + prefix, QStringLiteral("SELECT code1") + prefix,
                   }));
    QCOMPARE(textOf(dialog.get(), "edt_Comune"), QStringLiteral("L'Aquila"));
}

// With sql_into failing, the exact count is taken as one match. The name and code look-ups that
// follow fail too, so exactly 3 calls are sent and all three fields end up empty.
void TstClinic::failedQueries()
{
    startHost();
    auto dialog = openDialog();
    part<QLineEdit>(dialog.get(), "edt_rampa")->setText(QStringLiteral("Atri"));
    // A failed count counts as one match; the look-ups then fail too and empty both fields.
    TestControl::injectError(QStringLiteral("sql_into"));
    TestControl::clearCalls();
    part<QLineEdit>(dialog.get(), "edt_rampa")->setText(QStringLiteral("Ari"));
    QCOMPARE(textOf(dialog.get(), "edt_Comune"), QString());
    QCOMPARE(textOf(dialog.get(), "edt_comune_istat"), QString());
    QCOMPARE(textOf(dialog.get(), "edt_eco"), QString());
    QCOMPARE(callsOf("sql_into").size(), 3);
    // "OK" then refuses: no code.
    part<QPushButton>(dialog.get(), "Button1")->click();
    QCOMPARE((*m_ui)->messageBoxes().size(), 1);
    QCOMPARE((*m_ui)->messageBoxes().at(0).text, kMissing);
    QVERIFY(callsOf("set_opzione").isEmpty());
}

// The stored 067005 appears as Atri once exec has shown the dialog. After L'Aquila is typed,
// Return accepts the dialog and both accessors hold the new values.
void TstClinic::okStoresOption()
{
    startHost(QStringLiteral("067005"));
    auto owned = newDialog();
    TfrmDatiAmbulatorio &dialog = *owned;
    const int result = runModal(dialog, [](TfrmDatiAmbulatorio &d) {
        QCOMPARE(textOf(&d, "edt_Comune"), QStringLiteral("Atri"));
        QTest::keyClicks(part<QLineEdit>(&d, "edt_rampa"), QStringLiteral("L'Aquila"));
        // Enter in the search box is the default button, "OK".
        QTest::keyClick(part<QLineEdit>(&d, "edt_rampa"), Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.ISTATAmbulatorio(), QStringLiteral("066049"));
    QCOMPARE(dialog.ComuneAmbulatorio(), QStringLiteral("L'Aquila"));
    // Exactly one set_opzione call, with the section, the option and the new code.
    QCOMPARE(callsOf("set_opzione"), QList<QStringList>{row("macchina", "codice_comune_ambulatorio", "066049")});
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
    // The next dialog proposes it.
    TestControl::clearCalls();
    // The next opened dialog reads the code that was just stored.
    auto next = openDialog();
    QCOMPARE(textOf(next.get(), "edt_comune_istat"), QStringLiteral("066049"));
    QCOMPARE(textOf(next.get(), "edt_Comune"), QStringLiteral("L'Aquila"));
}

// Three texts that leave no code: an empty text, a prefix of two names, and a name that does not
// exist.
void TstClinic::okRefusesWithoutCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("nothing typed") << QString();
    QTest::newRow("ambiguous") << QStringLiteral("Ar");
    QTest::newRow("not found") << QStringLiteral("Pescara");
}

// Focus is moved to "Cancel" before "OK" is clicked, so the check that focus returns to the search
// box is meaningful. The -1 result shows that only runModal's fallback ended the dialog.
void TstClinic::okRefusesWithoutCode()
{
    QFETCH(QString, typed);
    startHost();
    auto owned = newDialog();
    TfrmDatiAmbulatorio &dialog = *owned;
    bool stillOpen = false;
    QWidget *focus = nullptr;
    const int result = runModal(dialog, [&](TfrmDatiAmbulatorio &d) {
        part<QLineEdit>(&d, "edt_rampa")->setText(typed);
        part<QPushButton>(&d, "Button2")->setFocus();
        part<QPushButton>(&d, "Button1")->click();
        stillOpen = d.isVisible();
        focus = d.focusWidget();
    });
    QVERIFY(stillOpen);
    QCOMPARE(result, -1); // ended by the test, not by the dialog
    QCOMPARE(focus, static_cast<QWidget *>(part<QLineEdit>(&dialog, "edt_rampa")));
    const QList<platform::MessageBoxRequest> boxes = (*m_ui)->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, kMissing);
    // The warning has the caption "ERRORE", the OK and SYSTEMMODAL flags, and no owner window.
    QCOMPARE(boxes.at(0).caption, QStringLiteral("ERRORE"));
    QCOMPARE(boxes.at(0).flags, platform::mb::OK | platform::mb::SYSTEMMODAL);
    QVERIFY(!boxes.at(0).owner);
    QVERIFY(callsOf("set_opzione").isEmpty());
}

// Pressing "OK" with the stored code untouched still writes it: one set_opzione call with 069003.
void TstClinic::okRightAwayStoresSameCode()
{
    startHost(QStringLiteral("069003"));
    auto owned = newDialog();
    TfrmDatiAmbulatorio &dialog = *owned;
    const int result = runModal(dialog, [](TfrmDatiAmbulatorio &d) { part<QPushButton>(&d, "Button1")->click(); });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.ISTATAmbulatorio(), QStringLiteral("069003"));
    QCOMPARE(dialog.ComuneAmbulatorio(), QStringLiteral("Arielli"));
    QCOMPARE(callsOf("set_opzione"), QList<QStringList>{row("macchina", "codice_comune_ambulatorio", "069003")});
}

// Even when set_opzione fails, the dialog accepts, keeps Atri in its accessors and shows no
// warning. After the injections are cleared, the option still reads 069003, so the failed write
// changed nothing.
void TstClinic::failedStoreStillAccepts()
{
    startHost(QStringLiteral("069003"));
    TestControl::injectError(QStringLiteral("set_opzione"));
    auto owned = newDialog();
    TfrmDatiAmbulatorio &dialog = *owned;
    const int result = runModal(dialog, [](TfrmDatiAmbulatorio &d) {
        part<QLineEdit>(&d, "edt_rampa")->setText(QStringLiteral("Atri"));
        part<QPushButton>(&d, "Button1")->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.ISTATAmbulatorio(), QStringLiteral("067005"));
    QCOMPARE(dialog.ComuneAmbulatorio(), QStringLiteral("Atri"));
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
    TestControl::clearInjections();
    QCOMPARE(m_bridge->get_opzione(QStringLiteral("macchina"), kOption), QStringLiteral("069003"));
}

// Four ways to leave the dialog without "OK": the button, Esc, Return while "Cancel" has focus,
// and closing the window.
void TstClinic::cancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Annulla") << QStringLiteral("button");
    QTest::newRow("Esc") << QStringLiteral("escape");
    QTest::newRow("Enter on Annulla") << QStringLiteral("enter on Annulla");
    QTest::newRow("window closed") << QStringLiteral("close");
}

// Each way returns Rejected (0) rather than the fallback's -1. The looked-up Atri is not stored,
// and the option still reads 069003.
void TstClinic::cancel()
{
    QFETCH(QString, how);
    startHost(QStringLiteral("069003"));
    auto owned = newDialog();
    TfrmDatiAmbulatorio &dialog = *owned;
    const int result = runModal(dialog, [&](TfrmDatiAmbulatorio &d) {
        part<QLineEdit>(&d, "edt_rampa")->setText(QStringLiteral("Atri"));
        if (how == QLatin1String("button"))
            part<QPushButton>(&d, "Button2")->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(part<QLineEdit>(&d, "edt_rampa"), Qt::Key_Escape);
        else if (how == QLatin1String("enter on Annulla")) {
            // With "Cancel" focused, Return presses that button instead of the default "OK".
            part<QPushButton>(&d, "Button2")->setFocus();
            QTest::keyClick(part<QPushButton>(&d, "Button2"), Qt::Key_Return);
        } else
            d.close();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(callsOf("set_opzione").isEmpty());
    QVERIFY((*m_ui)->messageBoxes().isEmpty());
    QCOMPARE(m_bridge->get_opzione(QStringLiteral("macchina"), kOption), QStringLiteral("069003"));
}

// Creates the QApplication and runs every case of TstClinic in turn.
QTEST_MAIN(TstClinic)
#include "tst_clinic.moc"
