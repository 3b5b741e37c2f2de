// The bridge's server operations: what each sends, its log line, its result, and its failures,
// against the server stand-in.
#include "bridge/tools.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "quenbrikhost.h"

#include <QtTest>
#include <memory>

using hostserver::TestControl;
using platform::OleVariant;

namespace {
const QString kProbe = QStringLiteral("ole_quenbrik.get_error();");

enum class Reply { Real, Injected, Null, Raise };
} // namespace
// Needed so that `Reply` can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Reply)

class TstZtWrapQuenbrikOps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void operations_data();
    void operations();
    void failures_data();
    void failures();
    void caricaReplies_data();
    void caricaReplies();
    void pipeCountCheck_data();
    void pipeCountCheck();
    void patientsAndDatasetObjects();

private:
    // A host dataset object of the signed-in session; the log mark and the call record start after it.
    QString datasetObject();
    // Made once in `initTestCase` and shared by every test; `init` resets it, so no state carries
    // from one row to the next.
    std::unique_ptr<QuenbrikHost> host;
    // Filled by `host->signIn` in `init` and dropped in `cleanup`, so each data row gets a fresh
    // bridge.
    std::unique_ptr<Tzt_wrap_quenbrik> bridge;
};

void TstZtWrapQuenbrikOps::initTestCase()
{
    host = std::make_unique<QuenbrikHost>();
}

void TstZtWrapQuenbrikOps::init()
{
    host->reset();
    // The reset comes first so the sign-in starts from clean host state; `signIn` is what sets
    // `bridge`, since nothing else here makes one.
    host->signIn(bridge);
}

void TstZtWrapQuenbrikOps::cleanup()
{
    bridge.reset();
}

QString TstZtWrapQuenbrikOps::datasetObject()
{
    // The dataset object is made before the reset so that its own `new_object` call and log line
    // are wiped. Rows that use "$H" need a live handle.
    const QString handle = bridge->new_object(QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino"));
    host->reset();
    // Recording is switched on only after the reset, so `TestControl::calls()` holds just the
    // operation under test and its probe.
    TestControl::setRecording(true);
    return handle;
}

void TstZtWrapQuenbrikOps::operations_data()
{
    // In the arguments, the log line and the received list, "$H" is replaced by the handle of
    // `datasetObject()`. The server reply matters only for Injected rows.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("serverReply");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("received");

    const QString hexKey = tools::string2hex(QuenbrikHost::kPatientId);
    // Operations that return a flag (`select_single`, `skip`, `set_opzione`) log no "= value" part
    // and give "true". The patient key is sent hex-encoded.
    QTest::newRow("select_single") << "select_single" << QStringList{hexKey} << Reply::Real << "" << "true"
                                   << "ole_quenbrik.select_single(" + hexKey + ");" << QStringList{hexKey};
    QTest::newRow("carica") << "carica" << QStringList{"titolare=MRSSGPP", "alfabetico"} << Reply::Real << "" << "2"
                            << "ole_quenbrik.carica(titolare=MRSSGPP, alfabetico) = 2;"
                            << QStringList{"titolare=MRSSGPP", "alfabetico"};
    // An operation without arguments is still recorded with the single placeholder "<omitted>", as
    // the probe is.
    QTest::newRow("skip") << "skip" << QStringList{} << Reply::Real << "" << "true" << "ole_quenbrik.skip();"
                          << QStringList{"<omitted>"};
    QTest::newRow("leggi_attributo") << "leggi_attributo" << QStringList{"userid_utente"} << Reply::Real << ""
                                     << QuenbrikHost::kUserId
                                     << "ole_quenbrik.leggi_attributo(userid_utente) = " + QuenbrikHost::kUserId + ";"
                                     << QStringList{"userid_utente"};
    // An empty injected reply is passed through as empty text. The log line then ends in "= ;",
    // with no error.
    QTest::newRow("leggi_attributo empty reply") << "leggi_attributo" << QStringList{"nota"} << Reply::Injected << ""
                                                 << "" << "ole_quenbrik.leggi_attributo(nota) = ;"
                                                 << QStringList{"nota"};
    QTest::newRow("utente_leggi_attributo") << "utente_leggi_attributo" << QStringList{"cognome"} << Reply::Injected
                                            << "Rossi" << "Rossi" << "ole_quenbrik.utente_leggi_attributo(cognome) = Rossi;"
                                            << QStringList{"cognome"};
    QTest::newRow("set_opzione") << "set_opzione" << QStringList{"macchina", "codice_comune_ambulatorio", "015146"}
                                 << Reply::Real << "" << "true"
                                 << "ole_quenbrik.set_opzione(macchina, codice_comune_ambulatorio, 015146);"
                                 << QStringList{"macchina", "codice_comune_ambulatorio", "015146"};
    QTest::newRow("get_opzione") << "get_opzione" << QStringList{"macchina", "codice_comune_ambulatorio"}
                                 << Reply::Injected << "015146" << "015146"
                                 << "ole_quenbrik.get_opzione(macchina, codice_comune_ambulatorio) = 015146;"
                                 << QStringList{"macchina", "codice_comune_ambulatorio"};
    QTest::newRow("new_object") << "new_object" << QStringList{"i_hl_dataset", "problema"} << Reply::Injected << "H42"
                                << "H42" << "ole_quenbrik.new_object(i_hl_dataset, problema) = H42;"
                                << QStringList{"i_hl_dataset", "problema"};
    QTest::newRow("call_method_pipe") << "call_method_pipe" << QStringList{"$H", "setrow", "3"} << Reply::Real
                                      << "" << "" << "ole_quenbrik.call_method_pipe($H, setrow, 3) = ;"
                                      << QStringList{"$H", "setrow", "3"};
    QTest::newRow("risultato_accertamento") << "risultato_accertamento" << QStringList{"3550", "365"}
                                            << Reply::Injected << "120" << "120"
                                            << "ole_quenbrik.risultato_accertamento(3550, 365) = 120;"
                                            << QStringList{"3550", "365"};
    QTest::newRow("destroy_object") << "destroy_object" << QStringList{"$H"} << Reply::Real << "" << ""
                                    << "ole_quenbrik.destroy_object($H) = ;" << QStringList{"$H"};
    QTest::newRow("sql_into") << "sql_into" << QStringList{"zt_gate", "select count(*) from comu_diz"}
                              << Reply::Injected << "8000" << "8000"
                              << "ole_quenbrik.sql_into(zt_gate, select count(*) from comu_diz) = 8000;"
                              << QStringList{"zt_gate", "select count(*) from comu_diz"};
}

void TstZtWrapQuenbrikOps::operations()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, arguments);
    QFETCH(Reply, reply);
    QFETCH(QString, serverReply);
    QFETCH(QString, result);
    QFETCH(QString, line);
    QFETCH(QStringList, received);
    const QString handle = datasetObject();
    arguments.replaceInStrings(QStringLiteral("$H"), handle);
    received.replaceInStrings(QStringLiteral("$H"), handle);
    line.replace(QStringLiteral("$H"), handle);
    if (reply == Reply::Injected)
        TestControl::injectReply(operation, OleVariant(serverReply), 1);

    // The result is compared as text, so flags read "true" or "false" and counts read as digits.
    QCOMPARE(runOperation(*bridge, operation, arguments), result);
    // Exactly two log lines are expected: the probe, then the operation's line with the handle
    // already substituted.
    QCOMPARE(host->logLines(), QStringList({kProbe, line}));
    QCOMPARE(bridge->get_last_error(), QString());
    const auto calls = TestControl::calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).method, QStringLiteral("get_error"));
    QCOMPARE(calls.at(0).arguments, QStringList({QStringLiteral("<omitted>")}));
    QCOMPARE(calls.at(1).method, operation);
    QCOMPARE(calls.at(1).arguments, received);
    // Checked after each operation: the bridge must give the foreground back whether or not the
    // call succeeded.
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrikOps::failures_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("error");

    // For operations that return text, both a null reply and a raised error give empty text and
    // the same message. Note the two spaces on each side of the dash.
    const QList<QPair<QString, QStringList>> textOperations{
        {"leggi_attributo", {"cognome"}},
        {"utente_leggi_attributo", {"cognome"}},
        {"get_opzione", {"macchina", "codice_comune_ambulatorio"}},
        {"new_object", {"i_hl_dataset", "problema"}},
        {"risultato_accertamento", {"3550", "365"}},
        {"destroy_object", {"$H"}},
        {"sql_into", {"zt_gate", "select 1"}},
    };
    for (const auto &[op, arguments] : textOperations) {
        const QString error = "Error  -  Tzt_wrap_quenbrik." + op + "(): eccezione";
        QTest::newRow(qPrintable(op + " null")) << op << arguments << Reply::Null << "" << error;
        QTest::newRow(qPrintable(op + " raises")) << op << arguments << Reply::Raise << "" << error;
    }
    const QStringList pipe{"$H", "setrow", "1"};
    // Only `call_method_pipe` lists its arguments inside the parentheses of its message; the other
    // operations show "()".
    const QString pipeError = "Error  -  Tzt_wrap_quenbrik.call_method_pipe($H, setrow, 1): eccezione";
    QTest::newRow("call_method_pipe null") << "call_method_pipe" << pipe << Reply::Null << "" << pipeError;
    QTest::newRow("call_method_pipe raises") << "call_method_pipe" << pipe << Reply::Raise << "" << pipeError;
    const QStringList load{"titolare=MRSSGPP", "alfabetico"};
    const QString caricaError = "Error  -  Tzt_wrap_quenbrik.carica(): eccezione";
    // `carica` falls back to the count 0 on failure, rather than empty text.
    QTest::newRow("carica null") << "carica" << load << Reply::Null << "0" << caricaError;
    QTest::newRow("carica raises") << "carica" << load << Reply::Raise << "0" << caricaError;
    const QList<QPair<QString, QStringList>> flagOperations{
        {"select_single", {tools::string2hex(QuenbrikHost::kPatientId)}},
        {"skip", {}},
        {"set_opzione", {"macchina", "codice_comune_ambulatorio", "015146"}},
    };
    // Flag operations fail only when the server raises; a null reply still gives "true" with no
    // error, because no value is read from it.
    for (const auto &[op, arguments] : flagOperations) {
        QTest::newRow(qPrintable(op + " raises")) << op << arguments << Reply::Raise << "false"
                                                  << "Error  -  Tzt_wrap_quenbrik." + op + "(): eccezione";
        // No reply is asked for, so a reply that cannot be converted does not matter.
        QTest::newRow(qPrintable(op + " null ignored")) << op << arguments << Reply::Null << "true" << "";
    }
}

void TstZtWrapQuenbrikOps::failures()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, arguments);
    QFETCH(Reply, reply);
    QFETCH(QString, result);
    QFETCH(QString, error);
    const QString handle = datasetObject();
    arguments.replaceInStrings(QStringLiteral("$H"), handle);
    error.replace(QStringLiteral("$H"), handle);
    // Any row that is not Null raises on the server, with a message of its own; the bridge's error
    // shows only "eccezione", not that text.
    if (reply == Reply::Null)
        TestControl::injectNull(operation, 1);
    else
        TestControl::injectError(operation, QStringLiteral("errore del server"), 1);

    QCOMPARE(runOperation(*bridge, operation, arguments), result);
    QCOMPARE(bridge->get_last_error(), error);
    QStringList lines = host->logLines();
    QVERIFY(!lines.isEmpty());
    // The probe is always logged, even when the operation then fails.
    QCOMPARE(lines.takeFirst(), kProbe);
    // The operation's own line is logged only on success. For example, "skip null ignored" has an
    // empty error and so has one more line, while every failing row has none.
    QCOMPARE(lines.size(), error.isEmpty() ? 1 : 0);
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrikOps::caricaReplies_data()
{
    QTest::addColumn<OleVariant>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("fails");
    // An integer variant or a digit string is read as a count, with blanks around the digits
    // dropped. A null variant gives 0 with no error, while an empty string or letters give 0 and
    // an error.
    QTest::newRow("digits") << OleVariant(QStringLiteral("12")) << 12 << false;
    QTest::newRow("digits among blanks") << OleVariant(QStringLiteral(" 7 ")) << 7 << false;
    QTest::newRow("a whole number") << OleVariant(qint32(5)) << 5 << false;
    QTest::newRow("empty reply") << OleVariant() << 0 << false;
    QTest::newRow("letters") << OleVariant(QStringLiteral("abc")) << 0 << true;
    QTest::newRow("empty text") << OleVariant(QString()) << 0 << true;
}

void TstZtWrapQuenbrikOps::caricaReplies()
{
    QFETCH(OleVariant, reply);
    QFETCH(int, result);
    QFETCH(bool, fails);
    // This test uses no dataset object, and the injected reply covers only this one `carica` call.
    TestControl::injectReply(QStringLiteral("carica"), reply, 1);
    QCOMPARE(bridge->carica(QStringLiteral("titolare=MRSSGPP"), QStringLiteral("alfabetico")), result);
    if (fails) {
        QCOMPARE(bridge->get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.carica(): eccezione"));
        // When the conversion fails, only the probe is logged; the "= count" line is not written.
        QCOMPARE(host->logLines(), QStringList({kProbe}));
    } else {
        QCOMPARE(bridge->get_last_error(), QString());
        QCOMPARE(host->logLines(),
                 QStringList({kProbe, "ole_quenbrik.carica(titolare=MRSSGPP, alfabetico) = " + QString::number(result) + ";"}));
    }
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrikOps::pipeCountCheck_data()
{
    // `call_method_pipe` checks the reply as a number only for the methods "carica" and
    // "rowcount", matched case-sensitively: "Carica" goes unchecked. An empty or blank reply
    // counts as faulty.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("faulty");
    QTest::newRow("carica count") << "carica" << "25" << false;
    QTest::newRow("carica empty") << "carica" << "" << true;
    QTest::newRow("carica blanks") << "carica" << "  " << true;
    QTest::newRow("carica not a number") << "carica" << "2x" << true;
    QTest::newRow("rowcount count") << "rowcount" << "3" << false;
    QTest::newRow("rowcount not a number") << "rowcount" << "abc" << true;
    QTest::newRow("Carica is another method") << "Carica" << "" << false;
    QTest::newRow("setrow") << "setrow" << "" << false;
    QTest::newRow("leggi_attributo") << "leggi_attributo" << "abc" << false;
}

void TstZtWrapQuenbrikOps::pipeCountCheck()
{
    QFETCH(QString, method);
    QFETCH(QString, reply);
    QFETCH(bool, faulty);
    const QString handle = datasetObject();
    TestControl::injectReply(QStringLiteral("call_method_pipe"), OleVariant(reply), 1);
    // A stale error of the tools must not be taken for a failed conversion.
    tools::set_last_error(QStringLiteral("vecchio errore"));
    // `setrow` takes a row number; the other methods get a filter text.
    const QString parameter = method == QLatin1String("setrow") ? QStringLiteral("1") : QStringLiteral("codice=%");

    // The reply is returned unchanged even when the check finds it faulty; only the last error
    // tells them apart.
    QCOMPARE(bridge->call_method_pipe(handle, method, parameter), reply);
    const QString arguments = handle + ", " + method + ", " + parameter;
    QCOMPARE(host->logLines(), QStringList({kProbe, "ole_quenbrik.call_method_pipe(" + arguments + ") = " + reply + ";"}));
    // A failed check appends its inputs after a colon, one per CRLF-separated line. For example,
    // method "rowcount" ends with "s_metodo = rowcount" and then "s_lista_parametri = codice=%".
    const QString check = "Error  -  Tzt_wrap_quenbrik.call_method_pipe(" + arguments + "): eccezione: \r\ns_handle = "
        + handle + "\r\ns_metodo = " + method + "\r\ns_lista_parametri = " + parameter;
    QCOMPARE(bridge->get_last_error(), faulty ? check : QString());
    const bool checked = method == QLatin1String("carica") || method == QLatin1String("rowcount");
    // After "carica" or "rowcount", the tools' error is left empty whatever the reply, so the
    // stale text has been cleared. Other methods leave it as set.
    QCOMPARE(tools::take_last_error(), checked ? QString() : QStringLiteral("vecchio errore"));
    QVERIFY(host->foregroundRestored());
}

// The calls of a patient walk and of a host dataset object against the stand-in's own data.
void TstZtWrapQuenbrikOps::patientsAndDatasetObjects()
{
    QVERIFY(bridge->select_single(tools::string2hex(QuenbrikHost::kPatientId)));
    QCOMPARE(bridge->leggi_attributo(QStringLiteral("cognome")), QStringLiteral("Bianchi"));
    // Loading with an empty filter gives 2 rows and keeps the cursor on the current patient.
    // `skip` then moves it to "Verdi".
    QCOMPARE(bridge->carica(QString(), QStringLiteral("alfabetico")), 2);
    QCOMPARE(bridge->leggi_attributo(QStringLiteral("cognome")), QStringLiteral("Bianchi"));
    QVERIFY(bridge->skip());
    QCOMPARE(bridge->leggi_attributo(QStringLiteral("cognome")), QStringLiteral("Verdi"));

    // Counted first so that the check holds however many handles earlier tests left open:
    // `new_object` adds one and `destroy_object` takes it back.
    const int open = TestControl::openObjectHandles();
    const QString handle = bridge->new_object(QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino"));
    QVERIFY(!handle.isEmpty());
    QCOMPARE(TestControl::openObjectHandles(), open + 1);
    // The filter is "|"-separated: the user id goes hex-encoded, as the patient key does, and the
    // last item is a bare name with no value.
    const QString filter = "codice=%|titolare=" + tools::string2hex(QuenbrikHost::kUserId)
        + "|dalla_data=2024-01-01|alla_data=2024-12-31|filtro_quorvel_eseguiti";
    QCOMPARE(bridge->call_method_pipe(handle, QStringLiteral("carica"), filter), QStringLiteral("0"));
    QCOMPARE(bridge->destroy_object(handle), QString());
    QCOMPARE(TestControl::openObjectHandles(), open);
    QCOMPARE(bridge->get_last_error(), QString());
    QVERIFY(host->foregroundRestored());
}

// QtTest runs `initTestCase` once, then `init` and `cleanup` around each data row of every test
// slot.
QTEST_MAIN(TstZtWrapQuenbrikOps)
#include "tst_zt_wrap_quenbrik_ops.moc"
