// The bridge's connection: sign-in, reconnection, the professional object, disconnection,
// release, the error store and the call log, against the server stand-in.
#include "bridge/zt_wrap_quenbrik.h"
#include "quenbrikhost.h"

#include <QScopeGuard>
#include <QtTest>
#include <memory>

using hostserver::TestControl;

namespace {
// The lines the bridge logs, in this order, when it makes its server object: create, then new.
const QString kCreate = QStringLiteral("ole_quenbrik := CreateOleObject('Zeltraco.Server');");
const QString kNew = QStringLiteral("ole_quenbrik.new();");
const QString kProbe = QStringLiteral("ole_quenbrik.get_error();");
// The password is always logged as ****, whatever value connetti is given.
const QString kSignInAccepted = QStringLiteral("ole_quenbrik.connetti(mrossi, ****) = ;");
// The three lines that release the server object; they follow disconnetti both on destruction and
// on an automatic restart.
const QString kReleaseLines[] = {QStringLiteral("ole_quenbrik.Destroy();"), QStringLiteral("ole_quenbrik.Free();"),
                                 QStringLiteral("ole_quenbrik := Unassigned;")};

// Builds the new_object log line around a handle read from the log, because the server decides the
// handle value.
QString professionalLine(const QString &handle)
{
    return QStringLiteral("ole_quenbrik.new_object(i_professionista, ) = ") + handle + QLatin1Char(';');
}
} // namespace

// host is made once for the whole run and reset before each test by init.
class TstZtWrapQuenbrik : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void signIn();
    void signInReplies_data();
    void signInReplies();
    void refusedSignInKeepsTheServerObject();
    void serverNotRegistered();
    void beforeInit_data();
    void beforeInit();
    void reconnectsAfterServerStopped();
    void reconnectionRefused();
    void reconnectionWithoutPassword();
    void probeFailingServerDoesNotRecurse();
    void professionalHandlePresent();
    void professionalHandleRestart_data();
    void professionalHandleRestart();
    void disconnection();
    void disconnectionErrorIsSwallowed();
    void destroyReleasesTheServer();
    void errorStore_data();
    void errorStore();
    void logSwitch_data();
    void logSwitch();
    void foregroundTakenByAnErrorBox_data();
    void foregroundTakenByAnErrorBox();

private:
    // Returns a bridge past init and an accepted connetti, with the host log cleared, or null if
    // either step fails; callers check it with QVERIFY.
    std::unique_ptr<Tzt_wrap_quenbrik> signedIn();
    std::unique_ptr<QuenbrikHost> host;
};

void TstZtWrapQuenbrik::initTestCase()
{
    host = std::make_unique<QuenbrikHost>();
}

void TstZtWrapQuenbrik::init()
{
    // Registration is restored before every test because serverNotRegistered and
    // foregroundTakenByAnErrorBox unregister the server.
    hostserver::registerServer();
    host->reset();
}

std::unique_ptr<Tzt_wrap_quenbrik> TstZtWrapQuenbrik::signedIn()
{
    auto bridge = std::make_unique<Tzt_wrap_quenbrik>();
    if (!bridge->init(QStringLiteral("Quorvel"), QString()) || !bridge->connetti(QuenbrikHost::kUser, QuenbrikHost::kPassword))
        return nullptr;
    // Clears the sign-in lines so each caller's log starts empty.
    host->reset();
    return bridge;
}

void TstZtWrapQuenbrik::signIn()
{
    Tzt_wrap_quenbrik bridge;
    QVERIFY(bridge.init(QStringLiteral("Quorvel"), QString()));
    QVERIFY(bridge.connetti(QuenbrikHost::kUser, QuenbrikHost::kPassword));
    QCOMPARE(bridge.get_last_error(), QString());
    const QStringList lines = host->logLines();
    // A full sign-in writes five lines: create, new, connetti, a get_error probe, then new_object
    // for the professional object.
    QCOMPARE(lines.size(), 5);
    // The handle is the text after " = " on the fifth line, minus the trailing ';'.
    const QString handle = lines.at(4).section(QStringLiteral(" = "), 1).chopped(1);
    QVERIFY(!handle.trimmed().isEmpty());
    QCOMPARE(lines, QStringList({kCreate, kNew, kSignInAccepted, kProbe, professionalLine(handle)}));
    // Checked on the whole file, not only on the parsed lines, so the password appears nowhere.
    QVERIFY(!host->wholeLog().contains(QuenbrikHost::kPassword.toLatin1()));
    // Every scenario ends with this check: after its calls the bridge must hand the foreground
    // back to the host window.
    QVERIFY(host->foregroundRestored());

    host->reset();
    // With the log cleared, the handle from sign-in must come back unchanged.
    QCOMPARE(bridge.get_hl_professionista(), handle);
}

void TstZtWrapQuenbrik::signInReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("accepted");
    // An empty or all-whitespace reply, tabs included, counts as accepted; any visible character,
    // even one among blanks, is a refusal.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("blanks and tabs") << QStringLiteral("  \t  ") << true;
    QTest::newRow("refusal text") << QStringLiteral("Password errata") << false;
    QTest::newRow("one character among blanks") << QStringLiteral("  x  ") << false;
}

void TstZtWrapQuenbrik::signInReplies()
{
    QFETCH(QString, reply);
    QFETCH(bool, accepted);
    // Replaces the server's connetti reply with this row's text.
    TestControl::injectReply(QStringLiteral("connetti"), platform::OleVariant(reply), 1);
    Tzt_wrap_quenbrik bridge;
    QVERIFY(bridge.init(QStringLiteral("Quorvel"), QString()));
    QCOMPARE(bridge.connetti(QuenbrikHost::kUser, QuenbrikHost::kPassword), accepted);
    const QStringList lines = host->logLines();
    QVERIFY(lines.size() >= 3);
    QCOMPARE(lines.mid(0, 3), QStringList({kCreate, kNew, QStringLiteral("ole_quenbrik.connetti(mrossi, ****) = ")
                                                              + reply + QLatin1Char(';')}));
    // Accepted sign-ins go on to the probe and new_object, five lines in all; a refusal stops
    // after connetti with three lines and the connessione error.
    if (accepted) {
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(3), kProbe);
        QCOMPARE(bridge.get_last_error(), QString());
    } else {
        QCOMPARE(lines.size(), 3);
        QCOMPARE(bridge.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.connetti(): errore in connessione"));
    }
    QVERIFY(host->foregroundRestored());
}

// The refused object is kept: the later sql_into first probes it and, since the probe answers,
// sends the call to it without reconnecting.
void TstZtWrapQuenbrik::refusedSignInKeepsTheServerObject()
{
    TestControl::refuseUser(QuenbrikHost::kUser, QStringLiteral("Utente non autorizzato"));
    Tzt_wrap_quenbrik bridge;
    QVERIFY(bridge.init(QStringLiteral("Quorvel"), QString()));
    QVERIFY(!bridge.connetti(QuenbrikHost::kUser, QuenbrikHost::kPassword));
    QCOMPARE(host->logLines(), QStringList({kCreate, kNew,
                                            QStringLiteral("ole_quenbrik.connetti(mrossi, ****) = Utente non autorizzato;")}));
    QCOMPARE(bridge.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.connetti(): errore in connessione"));

    // The probe of the refused object answers, so the operation goes to that object unchanged
    // (which answers it without a signed-in user by raising).
    host->reset();
    TestControl::setRecording(true);
    // sql_into gives an empty string on failure and leaves the eccezione error; the log holds only
    // the probe, because the raised call writes no line.
    QCOMPARE(bridge.sql_into(QStringLiteral("zt_gate"), QStringLiteral("select 1")), QString());
    QCOMPARE(QuenbrikHost::recordedMethods(), QStringList({QStringLiteral("get_error"), QStringLiteral("sql_into")}));
    QCOMPARE(host->logLines(), QStringList({kProbe}));
    QCOMPARE(bridge.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.sql_into(): eccezione"));
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrik::serverNotRegistered()
{
    // With the server unregistered, init fails, and connetti then fails with its own exception; no
    // line is logged because no object was made.
    hostserver::unregisterServer();
    Tzt_wrap_quenbrik bridge;
    QVERIFY(!bridge.init(QStringLiteral("Quorvel"), QString()));
    QCOMPARE(bridge.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.init(): eccezione"));
    QVERIFY(!bridge.connetti(QuenbrikHost::kUser, QuenbrikHost::kPassword));
    QCOMPARE(bridge.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.connetti(): eccezione"));
    QCOMPARE(host->logLines(), QStringList());
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrik::beforeInit_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("failure");
    // Failure value each operation gives before init, compared as text: empty for text results,
    // "0" for carica, "false" for skip.
    QTest::newRow("leggi_attributo") << "leggi_attributo" << "";
    QTest::newRow("carica") << "carica" << "0";
    QTest::newRow("skip") << "skip" << "false";
    QTest::newRow("call_method_pipe") << "call_method_pipe" << "";
    QTest::newRow("get_hl_professionista") << "get_hl_professionista" << "";
}

void TstZtWrapQuenbrik::beforeInit()
{
    QFETCH(QString, operation);
    QFETCH(QString, failure);
    TestControl::setRecording(true);
    Tzt_wrap_quenbrik bridge;
    QCOMPARE(runOperation(bridge, operation, {QStringLiteral("H1"), QStringLiteral("carica"), QStringLiteral("x")}),
             failure);
    // Without init no server object exists, so _start refuses with code 1 before any call: no log
    // line and no recorded call.
    QCOMPARE(bridge.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik._start(): errore (1)"));
    QCOMPARE(host->logLines(), QStringList());
    QCOMPARE(TestControl::calls().size(), 0);
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrik::reconnectsAfterServerStopped()
{
    auto bridge = signedIn();
    QVERIFY(bridge);
    const QString firstHandle = bridge->get_hl_professionista();
    // The process generation proves that a new server process was started for the reconnection.
    const int process = TestControl::processGeneration();
    TestControl::stopServer();
    host->reset();

    // The read after the stop reconnects on its own: create, new, connetti, probe and new_object
    // are logged before the leggi_attributo line, six in all, and the error store stays empty.
    QCOMPARE(bridge->leggi_attributo(QStringLiteral("userid_utente")), QuenbrikHost::kUserId);
    QCOMPARE(TestControl::processGeneration(), process + 1);
    const QStringList lines = host->logLines();
    QCOMPARE(lines.size(), 6);
    const QString handle = lines.at(4).section(QStringLiteral(" = "), 1).chopped(1);
    QVERIFY(!handle.trimmed().isEmpty());
    QCOMPARE(lines, QStringList({kCreate, kNew, kSignInAccepted, kProbe, professionalLine(handle),
                                 QStringLiteral("ole_quenbrik.leggi_attributo(userid_utente) = MRSSGPP;")}));
    QCOMPARE(bridge->get_last_error(), QString());
    QVERIFY(host->foregroundRestored());
    QVERIFY(!firstHandle.isEmpty());
}

void TstZtWrapQuenbrik::reconnectionRefused()
{
    auto bridge = signedIn();
    QVERIFY(bridge);
    TestControl::stopServer();
    // Reconnection fails at connetti, so carica gives 0 and _start reports code 2, unlike code 1
    // when no object exists.
    TestControl::refuseUser(QuenbrikHost::kUser);
    QCOMPARE(bridge->carica(QStringLiteral("cognome=%"), QStringLiteral("alfabetico")), 0);
    QCOMPARE(bridge->get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik._start(): errore (2)"));
    QCOMPARE(host->logLines(), QStringList({kCreate, kNew,
                                            QStringLiteral("ole_quenbrik.connetti(mrossi, ****) = Utente non autorizzato;")}));
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrik::reconnectionWithoutPassword()
{
    // Sign-in is accepted here with an empty password because the connetti reply is forced empty.
    TestControl::injectReply(QStringLiteral("connetti"), platform::OleVariant(QString()), 1);
    Tzt_wrap_quenbrik bridge;
    QVERIFY(bridge.init(QStringLiteral("Quorvel"), QString()));
    QVERIFY(bridge.connetti(QuenbrikHost::kUser, QString()));
    TestControl::stopServer();
    host->reset();
    TestControl::setRecording(true);
    // After the failed probe the bridge does not sign in again: skip returns false with _start
    // code 1, get_error is the only call sent and nothing is logged.
    QVERIFY(!bridge.skip());
    QCOMPARE(bridge.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik._start(): errore (1)"));
    QCOMPARE(host->logLines(), QStringList());
    QCOMPARE(QuenbrikHost::recordedMethods(), QStringList({QStringLiteral("get_error")}));
    QVERIFY(host->foregroundRestored());
}

// A server that accepts the sign-in but never answers the probe: the professional object of the
// reconnection would start a reconnection of its own, and so on without end.
void TstZtWrapQuenbrik::probeFailingServerDoesNotRecurse()
{
    // get_error is made to raise, so each probe fails and writes no log line.
    TestControl::injectError(QStringLiteral("get_error"));
    Tzt_wrap_quenbrik bridge;
    QVERIFY(bridge.init(QStringLiteral("Quorvel"), QString()));
    QVERIFY(bridge.connetti(QuenbrikHost::kUser, QuenbrikHost::kPassword));
    const QStringList lines = host->logLines();
    // Seven lines: the sign-in, then a single reconnection whose professional object is made
    // without another probe, so the chain stops after one round and leaves _start code 2.
    QCOMPARE(lines.size(), 7);
    const QString handle = lines.at(6).section(QStringLiteral(" = "), 1).chopped(1);
    QCOMPARE(lines, QStringList({kCreate, kNew, kSignInAccepted, kCreate, kNew, kSignInAccepted, professionalLine(handle)}));
    QCOMPARE(bridge.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik._start(): errore (2)"));

    // Every operation now reconnects once and is then made.
    host->reset();
    // The operation reconnects once and then succeeds; only its last line is checked.
    QCOMPARE(bridge.leggi_attributo(QStringLiteral("userid_utente")), QuenbrikHost::kUserId);
    QCOMPARE(host->logLines().last(), QStringLiteral("ole_quenbrik.leggi_attributo(userid_utente) = MRSSGPP;"));
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrik::professionalHandlePresent()
{
    auto bridge = signedIn();
    QVERIFY(bridge);
    TestControl::setRecording(true);
    // With a live object, get_hl_professionista costs one probe and returns the stored handle.
    QVERIFY(!bridge->get_hl_professionista().isEmpty());
    QCOMPARE(host->logLines(), QStringList({kProbe}));
    QCOMPARE(QuenbrikHost::recordedMethods(), QStringList({QStringLiteral("get_error")}));
    QCOMPARE(bridge->get_last_error(), QString());
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrik::professionalHandleRestart_data()
{
    QTest::addColumn<bool>("restartMakesHandle");
    QTest::newRow("restart makes the handle") << true;
    QTest::newRow("restart fails to make it") << false;
}

void TstZtWrapQuenbrik::professionalHandleRestart()
{
    QFETCH(bool, restartMakesHandle);
    // new_object answers null once, so sign-in is accepted without a professional handle and a
    // null new_object writes no log line.
    TestControl::injectNull(QStringLiteral("new_object"), 1);
    Tzt_wrap_quenbrik bridge;
    QVERIFY(bridge.init(QStringLiteral("Quorvel"), QString()));
    // Accepted sign-in without a professional object.
    QVERIFY(bridge.connetti(QuenbrikHost::kUser, QuenbrikHost::kPassword));
    QCOMPARE(host->logLines(), QStringList({kCreate, kNew, kSignInAccepted, kProbe}));
    QCOMPARE(bridge.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.new_object(): eccezione"));

    host->reset();
    if (!restartMakesHandle)
        TestControl::injectNull(QStringLiteral("new_object"));
    // Asking for the handle then restarts: probe, disconnetti, the three release lines and a fresh
    // sign-in; success adds new_object and an Info entry, while a second null leaves an empty
    // handle and an Error entry.
    const QString handle = bridge.get_hl_professionista();
    QStringList expected{kProbe, QStringLiteral("ole_quenbrik.disconnetti();")};
    for (const QString &line : kReleaseLines)
        expected << line;
    expected << kCreate << kNew << kSignInAccepted << kProbe;
    if (restartMakesHandle) {
        QVERIFY(!handle.isEmpty());
        expected << professionalLine(handle);
        QCOMPARE(bridge.get_last_error(),
                 QStringLiteral("Info  -  Tzt_wrap_quenbrik.get_hl_professionista(): effettuato riavvio automatico del quenbrik.exe"));
    } else {
        QCOMPARE(handle, QString());
        QCOMPARE(bridge.get_last_error(),
                 QStringLiteral("Error  -  Tzt_wrap_quenbrik.get_hl_professionista(): problemi nella connessione al quenbrik.exe"));
    }
    QCOMPARE(host->logLines(), expected);
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrik::disconnection()
{
    Tzt_wrap_quenbrik bridge;
    QVERIFY(bridge.init(QStringLiteral("Quorvel"), QString()));
    host->reset();
    TestControl::setRecording(true);
    QVERIFY(bridge.disconnetti()); // not signed in: nothing is sent
    QCOMPARE(TestControl::calls().size(), 0);

    QVERIFY(bridge.connetti(QuenbrikHost::kUser, QuenbrikHost::kPassword));
    host->reset();
    TestControl::setRecording(true);
    QVERIFY(bridge.disconnetti());
    // A second disconnetti sends nothing, so exactly one call is recorded, its arguments listed as
    // the single entry <omitted>.
    QVERIFY(bridge.disconnetti());
    QCOMPARE(host->logLines(), QStringList({QStringLiteral("ole_quenbrik.disconnetti();")}));
    const auto calls = TestControl::calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).method, QStringLiteral("disconnetti"));
    QCOMPARE(calls.at(0).arguments, QStringList({QStringLiteral("<omitted>")}));
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrik::disconnectionErrorIsSwallowed()
{
    auto bridge = signedIn();
    QVERIFY(bridge);
    // When disconnetti raises, the bridge still returns true, stores no error and logs nothing,
    // but stays signed in.
    TestControl::injectError(QStringLiteral("disconnetti"), QStringLiteral("errore del server"), 1);
    TestControl::setRecording(true);
    QVERIFY(bridge->disconnetti());
    QCOMPARE(bridge->get_last_error(), QString());
    QCOMPARE(host->logLines(), QStringList());
    // Still signed in: the next one is sent again.
    QVERIFY(bridge->disconnetti());
    QCOMPARE(QuenbrikHost::recordedMethods(), QStringList({QStringLiteral("disconnetti"), QStringLiteral("disconnetti")}));
    QCOMPARE(host->logLines(), QStringList({QStringLiteral("ole_quenbrik.disconnetti();")}));
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrik::destroyReleasesTheServer()
{
    auto bridge = signedIn();
    QVERIFY(bridge);
    TestControl::setRecording(true);
    // Destruction disconnects and releases: Destroy and Free reach the server, while the
    // Unassigned line is only logged.
    bridge.reset();
    QStringList expected{QStringLiteral("ole_quenbrik.disconnetti();")};
    for (const QString &line : kReleaseLines)
        expected << line;
    QCOMPARE(host->logLines(), expected);
    QCOMPARE(QuenbrikHost::recordedMethods(),
             QStringList({QStringLiteral("disconnetti"), QStringLiteral("Destroy"), QStringLiteral("Free")}));

    // A bridge that never made a server object releases nothing.
    host->reset();
    { Tzt_wrap_quenbrik unused; }
    QCOMPARE(host->logLines(), QStringList());
}

void TstZtWrapQuenbrik::errorStore_data()
{
    QTest::addColumn<int>("severity");
    QTest::addColumn<QString>("prefix");
    // Severity 1 maps to Info and 2 to Warning; 3 and any other value, zero or seven among them,
    // map to Error.
    QTest::newRow("information") << 1 << "Info  -  ";
    QTest::newRow("warning") << 2 << "Warning  -  ";
    QTest::newRow("error") << 3 << "Error  -  ";
    QTest::newRow("zero") << 0 << "Error  -  ";
    QTest::newRow("seven") << 7 << "Error  -  ";
}

void TstZtWrapQuenbrik::errorStore()
{
    QFETCH(int, severity);
    QFETCH(QString, prefix);
    Tzt_wrap_quenbrik bridge;
    QCOMPARE(bridge.get_last_error(), QString());
    bridge.show_error_message(QStringLiteral("primo"), 3);
    bridge.show_error_message(QStringLiteral("messaggio"), severity);
    // With boxes off nothing is shown, and only the latest message is kept: "primo" is
    // overwritten.
    QVERIFY(host->ui().messageBoxes().isEmpty());
    QCOMPARE(bridge.get_last_error(), prefix + QStringLiteral("messaggio"));
    // Reading the error clears the store, so a second read is empty.
    QCOMPARE(bridge.get_last_error(), QString());

    // With boxes on, the message is shown with an OK button and is still kept for get_last_error.
    bridge.set_show_error_message(true);
    bridge.show_error_message(QStringLiteral("visibile"), severity);
    const auto boxes = host->ui().messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, prefix + QStringLiteral("visibile"));
    QCOMPARE(boxes.at(0).flags & platform::mb::BUTTONS_MASK, platform::mb::OK);
    QCOMPARE(bridge.get_last_error(), prefix + QStringLiteral("visibile"));
}

void TstZtWrapQuenbrik::logSwitch_data()
{
    QTest::addColumn<QuenbrikHost::Save>("save");
    // The log switch is flipped both by rewriting the file in place and by replacing it through a
    // rename; the bridge must notice either.
    QTest::newRow("file rewritten in place") << QuenbrikHost::Save::InPlace;
    QTest::newRow("file replaced by rename") << QuenbrikHost::Save::ByRename;
}

void TstZtWrapQuenbrik::logSwitch()
{
    QFETCH(QuenbrikHost::Save, save);
    host->setLogSwitch(false, save);
    // The guard turns the switch back on even if a QVERIFY leaves early, so the tests after this
    // one log again.
    const auto switchBackOn = qScopeGuard([this] { host->setLogSwitch(true); });
    {
        auto bridge = signedIn();
        QVERIFY(bridge);
        QCOMPARE(bridge->leggi_attributo(QStringLiteral("userid_utente")), QuenbrikHost::kUserId);
        QCOMPARE(host->logLines(), QStringList());
        // Switched on while the program runs: the very next line appears, and switched off
        // again the very next one does not.
        host->setLogSwitch(true, save);
        QCOMPARE(bridge->leggi_attributo(QStringLiteral("userid_utente")), QuenbrikHost::kUserId);
        QCOMPARE(host->logLines(), QStringList({kProbe, QStringLiteral("ole_quenbrik.leggi_attributo(userid_utente) = MRSSGPP;")}));
        host->setLogSwitch(false, save);
        QCOMPARE(bridge->leggi_attributo(QStringLiteral("userid_utente")), QuenbrikHost::kUserId);
        QCOMPARE(host->logLines().size(), 2);
        host->reset();
    }
}

namespace {
// A message box that takes the foreground, as a real one does.
class BoxTakesForeground : public platform::ScriptedUi {
public:
    // Window that counts as the box; it becomes the foreground whenever a box is shown.
    QWidget box;
    int messageBox(const platform::MessageBoxRequest &request) override
    {
        // Moves the foreground to the box before recording it, so the test can see whether the
        // bridge hands it back.
        foreground = &box;
        return ScriptedUi::messageBox(request);
    }
};
} // namespace

void TstZtWrapQuenbrik::foregroundTakenByAnErrorBox_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("server not registered") << "init";
    QTest::newRow("refused sign-in") << "connetti";
    QTest::newRow("operation raising") << "operation";
    QTest::newRow("reconnection failing") << "reconnection";
    QTest::newRow("no professional object") << "professional";
}

void TstZtWrapQuenbrik::foregroundTakenByAnErrorBox()
{
    QFETCH(QString, path);
    auto bridge = signedIn();
    QVERIFY(bridge);
    BoxTakesForeground ui;
    // The host window starts in front, and each SetForeground call is recorded for the final
    // check.
    ui.foreground = host->window();
    ui.recordForegroundSwitches = true;
    platform::setUi(&ui);
    // Puts the host's UI back when the test leaves, even after a failed check.
    const auto restoreUi = qScopeGuard([this] { platform::setUi(&host->ui()); });
    bridge->set_show_error_message(true);
    bool failed = false;
    if (path == QLatin1String("init")) {
        hostserver::unregisterServer();
        failed = !bridge->init(QStringLiteral("Quorvel"), QString());
    } else if (path == QLatin1String("connetti")) {
        TestControl::refuseUser(QuenbrikHost::kUser);
        failed = !bridge->connetti(QuenbrikHost::kUser, QuenbrikHost::kPassword);
    } else if (path == QLatin1String("operation")) {
        TestControl::injectError(QStringLiteral("skip"));
        failed = !bridge->skip();
    } else if (path == QLatin1String("reconnection")) {
        TestControl::stopServer();
        TestControl::refuseUser(QuenbrikHost::kUser);
        failed = bridge->leggi_attributo(QStringLiteral("cognome")).isEmpty();
    } else {
        // new_object answers null, the bridge is signed out and the server stopped, so
        // get_hl_professionista must restart and fails without a handle.
        TestControl::injectNull(QStringLiteral("new_object"));
        bridge->disconnetti();
        TestControl::stopServer();
        failed = bridge->get_hl_professionista().isEmpty();
    }
    QVERIFY(failed);
    QVERIFY(!ui.messageBoxes().isEmpty());
    // Whichever path failed, the foreground is back on the host window after the box, and the last
    // UI call was a SetForeground.
    QCOMPARE(ui.foreground.data(), host->window());
    QVERIFY(!ui.calls.isEmpty());
    QCOMPARE(ui.calls.last().kind, platform::ScriptedUi::Call::Kind::SetForeground);
    bridge->set_show_error_message(false);
}

// Expands to the program's main, which runs every private slot; the .moc include supplies the
// meta-object code for the classes defined here.
QTEST_MAIN(TstZtWrapQuenbrik)
#include "tst_zt_wrap_quenbrik.moc"
