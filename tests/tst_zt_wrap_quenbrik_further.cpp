// The bridge's further server operations against the server stand-in: what each sends and in which
// order, its log line, its result and its failures; then the XML document by host version, the
// light selection, the option flag, and a patient written, stored and found again.
#include "bridge/tools.h"
#include "bridge/zt_tools.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "platform/sysenv.h"
#include "quenbrikhost.h"

#include <QtTest>
#include <functional>
#include <memory>

using hostserver::TestControl;
using platform::OleVariant;

namespace {

// Runs every bridge operation by name through one table, and feeds the same row descriptions to
// both the success cases and the failure cases. members() gives each operation its arguments and
// only the ways it departs from the defaults. family_data() and failures_data() derive from those
// rows the server method, the arguments the server receives, the expected log line and the
// expected error text. Every case starts from init(), which signs a new bridge in, selects the
// first patient and clears the host's record, so only the case's own calls are checked. cleanup()
// destroys the bridge and empties the gate directory. The other cases drive single paths by hand.
const QString kProbe = QStringLiteral("ole_quenbrik.get_error();");

// Flag operations return bool and are compared as "true"/"false" through flag(). Text operations
// return the server's string unchanged.
enum class Kind { Flag, Text };

using Runner = std::function<QString(Tzt_wrap_quenbrik &, const QStringList &)>;

QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Every member of the family by name; flags read "true"/"false".
const QHash<QString, Runner> &runners()
{
    using B = Tzt_wrap_quenbrik;
    using A = QStringList;
    // Built once, on first use. Each lambda indexes the list directly, so a row must supply at
    // least as many arguments as its lambda reads. A name missing from the table gets an empty
    // std::function from value(), and calling that throws std::bad_function_call.
    static const QHash<QString, Runner> table{
        {"genera_xml", [](B &b, const A &a) { return flag(b.genera_xml(a[0], a[1], a[2])); }},
        {"genera_xml_extract32k", [](B &b, const A &a) { return b.genera_xml_extract32k(a[0], a[1], a[2]); }},
        {"evento_da_gate", [](B &b, const A &a) { return flag(b.evento_da_gate(a[0], a[1])); }},
        {"aggiorna", [](B &b, const A &) { return flag(b.aggiorna()); }},
        {"scrivi_attributo", [](B &b, const A &a) { return flag(b.scrivi_attributo(a[0], a[1])); }},
        {"leggi_all_attributo", [](B &b, const A &a) { return b.leggi_all_attributo(a[0]); }},
        {"set_opzione", [](B &b, const A &a) { return flag(b.set_opzione(a[0], a[1], a[2], a[3])); }},
        {"get_opzione", [](B &b, const A &a) { return b.get_opzione(a[0], a[1], a[2]); }},
        {"is_option_true", [](B &b, const A &a) { return flag(b.is_option_true(a[0], a[1])); }},
        {"stato_conclamato", [](B &b, const A &a) { return b.stato_conclamato(a[0], a[1]); }},
        {"stato_conclamato_data_inizio", [](B &b, const A &a) { return b.stato_conclamato_data_inizio(a[0], a[1]); }},
        {"reportistica_campania",
         [](B &b, const A &a) { return flag(b.reportistica_campania(a[0], a[1], a[2], a[3])); }},
        {"aggiungi_richiesta_accertamento",
         [](B &b, const A &a) { return b.aggiungi_richiesta_accertamento(a[0], a[1]); }},
        {"aggiungi_allegato", [](B &b, const A &a) { return b.aggiungi_allegato(a[0], a[1], a[2], a[3]); }},
        {"aggiorna_nota_allegati", [](B &b, const A &a) { return b.aggiorna_nota_allegati(a[0], a[1]); }},
        {"inserisci_descrizione",
         [](B &b, const A &a) { return b.inserisci_descrizione(a[0], a[1], a[2], a[3], a[4]); }},
        {"giorni_da_ultima_descrizione", [](B &b, const A &a) { return b.giorni_da_ultima_descrizione(a[0]); }},
        {"importa_catalogo", [](B &b, const A &a) { return b.importa_catalogo(a[0], a[1]); }},
        {"identifica_paziente_da_xml", [](B &b, const A &a) { return b.identifica_paziente_da_xml(a[0]); }},
        {"inserisci_aggiorna_da_xml", [](B &b, const A &a) { return b.inserisci_aggiorna_da_xml(a[0], a[1]); }},
        {"inserisci_esenzione_da_xml", [](B &b, const A &a) { return b.inserisci_esenzione_da_xml(a[0], a[1]); }},
        {"sql_exec", [](B &b, const A &a) { return b.sql_exec(a[0], a[1]); }},
        {"sql_dump_string", [](B &b, const A &a) { return b.sql_dump_string(a[0], a[1]); }},
        {"sql_dump_file", [](B &b, const A &a) { return b.sql_dump_file(a[0], a[1]); }},
        {"leggi_variabile_di_protocollo", [](B &b, const A &a) { return b.leggi_variabile_di_protocollo(a[0], a[1]); }},
        {"inserisci_certificato_con_allegato",
         [](B &b, const A &a) { return b.inserisci_certificato_con_allegato(a[0], a[1], a[2], a[3]); }},
        {"rimuovi_da_registro", [](B &b, const A &a) { return b.rimuovi_da_registro(a[0]); }},
        {"tabelle_leggi_attributo_generico",
         [](B &b, const A &a) { return b.tabelle_leggi_attributo_generico(a[0], a[1], a[2]); }},
        {"tabelle_leggi_attributo_generico_plus",
         [](B &b, const A &a) { return b.tabelle_leggi_attributo_generico_plus(a[0], a[1], a[2], a[3]); }},
        {"tabelle_get_resultset_per_ricerca",
         [](B &b, const A &a) { return b.tabelle_get_resultset_per_ricerca(a[0], a[1], a[2]); }},
        {"prepare_patient_summary_hl7", [](B &b, const A &a) { return b.prepare_patient_summary_hl7(a[0]); }},
        {"imposta_identificativo_privato_fonte",
         [](B &b, const A &a) { return b.imposta_identificativo_privato_fonte(a[0]); }},
        {"messaggio_istantaneo", [](B &b, const A &a) { return b.messaggio_istantaneo(a[0], a[1], a[2], a[3]); }},
        {"azione_istantanea", [](B &b, const A &a) { return b.azione_istantanea(a[0], a[1], a[2], a[3], a[4]); }},
        {"inserisci_avviso", [](B &b, const A &a) { return b.inserisci_avviso(a[0]); }},
    };
    return table;
}

// One member of the family as a test row describes it.
struct Member {
    QString operation;
    QStringList arguments;
    // Decides the row shape. Flag rows expect "true" with no reply injected. Text rows get an
    // injected reply and, in failures_data(), an extra null row.
    Kind kind;
    QString serverMethod;  // empty: the operation's name
    QStringList received;  // empty: the arguments
    QString prefix;        // empty: "Tzt_wrap_quenbrik." + operation + "()"
    // False for operations whose log line ends at the call, without " = reply".
    bool replyLogged = true;
};

// Leaves serverMethod, received and prefix empty so the defaults apply. members() overwrites them
// only for the exceptions.
Member member(const QString &operation, const QStringList &arguments, Kind kind, bool replyLogged = true)
{
    Member m;
    m.operation = operation;
    m.arguments = arguments;
    m.kind = kind;
    m.replyLogged = replyLogged;
    return m;
}

// The one list that both data functions walk. xmlFile is the path passed as genera_xml's third
// argument. key is the first patient's id as hex, the form select_single also takes in signIn().
QList<Member> members(const QString &xmlFile)
{
    const QString key = tools::string2hex(QuenbrikHost::kPatientId);
    const auto flagOp = [](const QString &op, const QStringList &a) { return member(op, a, Kind::Flag); };
    const auto textOp = [](const QString &op, const QStringList &a) { return member(op, a, Kind::Text); };
    // A Text operation whose log line omits the reply: genera_xml_extract32k and the last five
    // Text entries after the search.
    const auto hidden = [](const QString &op, const QStringList &a) { return member(op, a, Kind::Text, false); };

    QList<Member> list;
    Member xml = flagOp("genera_xml", {"paziente", key, xmlFile});
    // genera_xml's error names its arguments, for example "Error  -
    // Tzt_wrap_quenbrik.genera_xml(paziente, <key>, <path>): eccezione".
    xml.prefix = "Tzt_wrap_quenbrik.genera_xml(paziente, " + key + ", " + xmlFile + ")";
    list << xml << hidden("genera_xml_extract32k", {"paziente", key, xmlFile});
    Member evento = flagOp("evento_da_gate", {"P0001", "vaccinazione"});
    // The server receives evento_da_gate's two arguments in reverse order. The log line shows them
    // that way too: ole_quenbrik.evento_da_gate(vaccinazione, P0001);.
    evento.received = QStringList{"vaccinazione", "P0001"};
    Member aggiorna = flagOp("aggiorna", {});
    // aggiorna takes no arguments, yet the server records one as "<omitted>". family_data() shows
    // it as nothing, giving ole_quenbrik.aggiorna();.
    aggiorna.received = QStringList{"<omitted>"};
    list << evento << aggiorna;
    list << flagOp("scrivi_attributo", {"telefono", "0861 245 112"}) << textOp("leggi_all_attributo", {"cognome"})
         << flagOp("set_opzione", {"paziente", "P0001", "promemoria", "si"})
         << textOp("get_opzione", {"paziente", "P0001", "promemoria"})
         << textOp("stato_conclamato", {"conclamato", "250"})
         << textOp("stato_conclamato_data_inizio", {"conclamato", "250"})
         << flagOp("reportistica_campania", {"medico", "MRSSGPP", "2", "2024"})
         << textOp("aggiungi_richiesta_accertamento", {"3550", "401"})
         << textOp("aggiungi_allegato", {"referto.pdf", "fascicolo", "F12", "nota"})
         << textOp("aggiorna_nota_allegati", {"F12", "nota nuova"})
         << textOp("inserisci_descrizione", {"diario", "D01", "testo libero", "cardio", "30"})
         << textOp("giorni_da_ultima_descrizione", {"D01"}) << textOp("importa_catalogo", {"farmaci", "prontuario"})
         << textOp("identifica_paziente_da_xml", {"<anagrafica><codice_fiscale>X</codice_fiscale></anagrafica>"})
         << textOp("inserisci_aggiorna_da_xml", {"<anagrafica/>", "P0001"})
         << textOp("inserisci_esenzione_da_xml", {"<esenzione/>", "P0001"})
         << textOp("sql_exec", {"zt_gate", "update opzioni set valore = '' where 0"})
         << textOp("sql_dump_string", {"zt_gate", "select 1"}) << textOp("sql_dump_file", {"zt_gate", "select 1"})
         << textOp("leggi_variabile_di_protocollo", {"peso", "diabete"})
         << textOp("inserisci_certificato_con_allegato", {"Certificato", "C01", "testo", "a.pdf|b.pdf"})
         << textOp("rimuovi_da_registro", {"R7"})
         << textOp("tabelle_leggi_attributo_generico", {"tab_vac", "vac_descr", "FLU"})
         << textOp("tabelle_leggi_attributo_generico_plus", {"tab_vac", "vac_descr", "co_vaccino", "FLU"});
    Member search = textOp("tabelle_get_resultset_per_ricerca", {"tab_vac", "inizia", "FL"});
    // This operation's error is reported under the shorter name get_resultset_per_ricerca.
    search.prefix = "Tzt_wrap_quenbrik.get_resultset_per_ricerca()";
    list << search << hidden("prepare_patient_summary_hl7", {"H9"})
         << hidden("imposta_identificativo_privato_fonte", {"fonte"})
         << hidden("messaggio_istantaneo", {"ZT", "medico", "info", "ciao"})
         << hidden("azione_istantanea", {"ZT", "medico", "A1", "p=1", "abilita?"})
         << hidden("inserisci_avviso", {"avviso"});
    // is_option_true comes last and is served by get_opzione. family_data() skips it because its
    // log line has another shape, and isOptionTrue() covers its success. failures_data() expects
    // "false" from it.
    Member option = textOp("is_option_true", {"macchina", "stampa_diretta"});
    option.serverMethod = "get_opzione";
    list << option;
    return list;
}

} // namespace

// Each private slot is one Qt Test case, and the _data slots supply rows to the case of the same
// name. The framework calls initTestCase once, and calls init and cleanup around every case and
// every row.
class TstZtWrapQuenbrikFurther : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void family_data();
    void family();
    void failures_data();
    void failures();
    void beforeSignIn();

    void xmlWayByVersion_data();
    void xmlWayByVersion();
    void xmlStringNewWay();
    void xmlStringOldWay();
    void selectSingleLight();
    void selectSingleLightServerGone();
    void isOptionTrue_data();
    void isOptionTrue();
    void patientWrittenStoredAndFound();
    void serverQueries();

private:
    void signIn(const QString &software);
    // A path inside the case object's temporary directory, used only as the file that genera_xml
    // is told to write.
    QString xmlFile() const { return m_dir.path() + QStringLiteral("/estratto.xml"); }
    // Built by plain concatenation, the same way cleanup() builds the names it removes, and
    // compared with the paths the bridge sends.
    QString gateFile(const QString &name) const { return zt_tools::gate_directory() + name; }
    // Made once in initTestCase and shared by every case. reset() before a case's own calls is
    // what makes logLines() and the recorded calls start empty.
    std::unique_ptr<QuenbrikHost> host;
    // Filled by host->signIn() in each init() and destroyed in cleanup(). A case that needs a
    // session without sign-in makes its own bridge.
    std::unique_ptr<Tzt_wrap_quenbrik> bridge;
    // QTemporaryDir removes the directory and its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};


void TstZtWrapQuenbrikFurther::initTestCase()
{
    platform::setInstantSleep(true);
    // One host for the whole run. Cases reset it rather than making a new one.
    host = std::make_unique<QuenbrikHost>();
}

void TstZtWrapQuenbrikFurther::signIn(const QString &software)
{
    // Clears what an earlier case or row left before the bridge is signed in.
    host->reset();
    // software is the sign-in text. Its version part decides which server method genera_xml_string
    // uses (see xmlWayByVersion).
    host->signIn(bridge, software);
    // The first patient is the current record of every case.
    QVERIFY(bridge->select_single(tools::string2hex(QuenbrikHost::kPatientId)));
    // A failing check here returns from signIn() only. The case that called it is already marked
    // failed.
    QCOMPARE(bridge->get_last_error(), QString());
    // Drops the sign-in and selection traffic, then turns recording on, so each case sees only its
    // own calls and lines.
    host->reset();
    TestControl::setRecording(true);
}

void TstZtWrapQuenbrikFurther::init()
{
    signIn(QStringLiteral("Quorvel"));
}

void TstZtWrapQuenbrikFurther::cleanup()
{
    // The bridge goes first, then every file in the gate directory. Without this, a temporary XML
    // left by one case would push the next case's export onto temp_genera_xml1.xml.
    bridge.reset();
    for (const QString &name : QDir(zt_tools::gate_directory()).entryList(QDir::Files))
        QFile::remove(zt_tools::gate_directory() + name);
}

void TstZtWrapQuenbrikFurther::family_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("serverMethod");
    QTest::addColumn<QStringList>("received");
    QTest::addColumn<QString>("injected"); // a reply put in place of the stand-in's; "-" none
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("line");

    const QString key = tools::string2hex(QuenbrikHost::kPatientId);
    const QString file = xmlFile();
    for (const Member &m : members(file)) {
        // Member's defaults applied. For example, is_option_true gets get_opzione, and
        // evento_da_gate gets its reversed list.
        const QString method = m.serverMethod.isEmpty() ? m.operation : m.serverMethod;
        const QStringList received = m.received.isEmpty() ? m.arguments : m.received;
        // The line shows what the server received, an omitted argument as nothing.
        const QStringList shown = received == QStringList{"<omitted>"} ? QStringList() : received;
        // Worked example: scrivi_attributo gives "ole_quenbrik.scrivi_attributo(telefono, 0861 245
        // 112)". Flag rows add only ";".
        const QString call = "ole_quenbrik." + method + "(" + shown.join(", ") + ")";
        if (m.operation == "is_option_true")
            continue; // its own case below
        // "-" with result "true" tells family() to inject a null reply. This shows that a Flag
        // operation ignores its reply.
        if (m.kind == Kind::Flag) {
            // No reply is asked: even a reply that cannot be converted gives true.
            QTest::newRow(qPrintable(m.operation)) << m.operation << m.arguments << method << received << "-"
                                                   << "true" << call + ";";
            continue;
        }
        // Text rows expect exactly the injected reply back. For example, sql_exec returns
        // "R-sql_exec" and logs "... = R-sql_exec;", unless replyLogged is false.
        const QString reply = "R-" + m.operation;
        QTest::newRow(qPrintable(m.operation))
            << m.operation << m.arguments << method << received << reply << reply
            << call + (m.replyLogged ? " = " + reply + ";" : QString(";"));
    }
    // Replies of the stand-in itself.
    QTest::newRow("leggi_all_attributo real") << "leggi_all_attributo" << QStringList{"cognome"}
                                              << "leggi_all_attributo" << QStringList{"cognome"} << "-" << "Bianchi"
                                              << "ole_quenbrik.leggi_all_attributo(cognome) = Bianchi;";
    // No injection here: the host's own data answers -1 for D01. The expected line carries that
    // reply.
    QTest::newRow("giorni_da_ultima_descrizione real")
        << "giorni_da_ultima_descrizione" << QStringList{"D01"} << "giorni_da_ultima_descrizione"
        << QStringList{"D01"} << "-" << "-1" << "ole_quenbrik.giorni_da_ultima_descrizione(D01) = -1;";
    QTest::newRow("stato_conclamato real") << "stato_conclamato" << QStringList{"conclamato", "250"}
                                           << "stato_conclamato" << QStringList{"conclamato", "250"} << "-" << "N"
                                           << "ole_quenbrik.stato_conclamato(conclamato, 250) = N;";
    // "<xml>" is not compared literally. family() checks that the reply starts with "<?xml" and
    // names Bianchi, and the line shows no reply because the operation is hidden.
    QTest::newRow("genera_xml_extract32k real not logged")
        << "genera_xml_extract32k" << QStringList{"paziente", key, file} << "genera_xml_extract32k"
        << QStringList{"paziente", key, file} << "-" << "<xml>"
        << "ole_quenbrik.genera_xml_extract32k(paziente, " + key + ", " + file + ");";
}

void TstZtWrapQuenbrikFurther::family()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, arguments);
    QFETCH(QString, serverMethod);
    QFETCH(QStringList, received);
    QFETCH(QString, injected);
    QFETCH(QString, result);
    QFETCH(QString, line);
    // For "-" with a Text result nothing is injected, so the host's own reply is compared.
    if (injected != QLatin1String("-"))
        TestControl::injectReply(serverMethod, OleVariant(injected), 1);
    else if (result == QLatin1String("true"))
        TestControl::injectNull(serverMethod, 1);

    // The operation runs only after injection, so the injected reply answers this call rather than
    // the get_error check.
    const QString got = runners().value(operation)(*bridge, arguments);
    if (result == QLatin1String("<xml>"))
        QVERIFY2(got.startsWith(QLatin1String("<?xml")) && got.contains(QLatin1String("Bianchi")), qPrintable(got));
    else
        QCOMPARE(got, result);
    // Exactly two lines and two calls: the get_error check, then the operation with the arguments
    // the server received.
    QCOMPARE(host->logLines(), QStringList({kProbe, line}));
    QCOMPARE(bridge->get_last_error(), QString());
    const auto calls = TestControl::calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).method, QStringLiteral("get_error"));
    QCOMPARE(calls.at(1).method, serverMethod);
    QCOMPARE(calls.at(1).arguments, received);
    // Checked again in failures(), so this must hold after both success and failure.
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrikFurther::failures_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("serverMethod");
    QTest::addColumn<bool>("raise");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("error");

    for (const Member &m : members(xmlFile())) {
        const QString method = m.serverMethod.isEmpty() ? m.operation : m.serverMethod;
        // Worked example: aggiorna gives "Error  -  Tzt_wrap_quenbrik.aggiorna(): eccezione", with
        // two blanks on each side of the dash.
        const QString error = "Error  -  "
            + (m.prefix.isEmpty() ? "Tzt_wrap_quenbrik." + m.operation + "()" : m.prefix) + ": eccezione";
        // is_option_true is Kind::Text in the success table yet returns bool, so its failed result
        // is "false", not empty.
        const bool flagResult = m.kind == Kind::Flag || m.operation == "is_option_true";
        const QString failed = flagResult ? "false" : "";
        QTest::newRow(qPrintable(m.operation + " raises")) << m.operation << m.arguments << method << true << failed
                                                           << error;
        // Flag operations get no null row, because family() shows that a null reply becomes true.
        // is_option_true, being Text, does get one.
        if (m.kind == Kind::Text)
            QTest::newRow(qPrintable(m.operation + " null")) << m.operation << m.arguments << method << false
                                                             << failed << error;
    }
}

void TstZtWrapQuenbrikFurther::failures()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, arguments);
    QFETCH(QString, serverMethod);
    QFETCH(bool, raise);
    QFETCH(QString, result);
    QFETCH(QString, error);
    // The server's own text, "errore del server", never reaches the bridge's error. Both the raise
    // and the null row expect the same ": eccezione" text.
    if (raise)
        TestControl::injectError(serverMethod, QStringLiteral("errore del server"), 1);
    else
        TestControl::injectNull(serverMethod, 1);

    // Failed Flag operations return false, and failed Text operations return an empty string.
    QCOMPARE(runners().value(operation)(*bridge, arguments), result);
    QCOMPARE(bridge->get_last_error(), error);
    // The connection check's line only: a call that failed leaves no line.
    QCOMPARE(host->logLines(), QStringList({kProbe}));
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrikFurther::beforeSignIn()
{
    // A bridge never initialised or connected. Each call must fail before any server call is made.
    Tzt_wrap_quenbrik fresh;
    // Reset after init() so the signed-in bridge's sign-in traffic is not counted.
    host->reset();
    TestControl::setRecording(true);
    QCOMPARE(fresh.sql_dump_string(QStringLiteral("zt_gate"), QStringLiteral("select 1")), QString());
    QCOMPARE(fresh.aggiorna(), false);
    QCOMPARE(fresh.genera_xml_string(QStringLiteral("paziente"), QString()), QString());
    // After the three calls the error names _start, not genera_xml_string.
    QCOMPARE(fresh.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik._start(): errore (1)"));
    QVERIFY(TestControl::calls().isEmpty());
    QVERIFY(host->logLines().isEmpty());
}

void TstZtWrapQuenbrikFurther::xmlWayByVersion_data()
{
    // The rows put the switch to genera_xml_extract32k between 13.37.134 and 13.37.135, and show
    // 14.02.001 going back to genera_xml. Text starting "Zeltraco" with a capital, or a plain
    // sign-in name, is not read as a version. It falls back to genera_xml and leaves a message.
    QTest::addColumn<QString>("software");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("message");
    QTest::newRow("13.37.135") << "zeltraco 13.37.135 extra" << "genera_xml_extract32k" << false;
    QTest::newRow("13.38.000") << "zeltraco 13.38.000 extra" << "genera_xml_extract32k" << false;
    QTest::newRow("13.37.134") << "zeltraco 13.37.134 extra" << "genera_xml" << false;
    QTest::newRow("12.40.200") << "zeltraco 12.40.200 extra" << "genera_xml" << false;
    QTest::newRow("14.02.001") << "zeltraco 14.02.001 extra" << "genera_xml" << false;
    QTest::newRow("capital Z") << "Zeltraco 13.37.135 extra" << "genera_xml" << true;
    QTest::newRow("sign-in name") << "Quorvel" << "genera_xml" << true;
}

void TstZtWrapQuenbrikFurther::xmlWayByVersion()
{
    QFETCH(QString, software);
    QFETCH(QString, method);
    QFETCH(bool, message);
    // Signs in again with the row's text. The reset inside signIn() drops what init() did.
    signIn(software);
    // With an empty key the export still holds Bianchi, the first patient selected in signIn().
    const QString xml = bridge->genera_xml_string(QStringLiteral("paziente"), QString());
    QVERIFY2(xml.contains(QLatin1String("<attributo nome=\"cognome\">Bianchi</attributo>")), qPrintable(xml));
    const auto calls = TestControl::calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(1).method, method);
    const QString file = gateFile(QStringLiteral("temp_genera_xml.xml"));
    // Both server methods get the same arguments. The third is the fixed temporary name in the
    // gate directory.
    QCOMPARE(calls.at(1).arguments, QStringList({"paziente", "", file}));
    // The line names genera_xml_string, not the server method that was used.
    QCOMPARE(host->logLines(), QStringList({kProbe, "ole_quenbrik.genera_xml_string(paziente, , " + file + ");"}));
    const QString crlf = QStringLiteral("\r\n");
    // The message is split by CRLF and quotes the sign-in text. The XML is still returned, so the
    // message does not make the call fail.
    QCOMPARE(bridge->get_last_error(),
             message ? "Error  -  Tzt_wrap_quenbrik.genera_xml_string(): formato versione zt non riconosciuto" + crlf
                           + "(" + software + "):" + crlf + "il programma lavorerà in modalità non ottimizzata"
                     : QString());
    // The temporary file is gone after the call, whichever server method wrote it.
    QVERIFY(!QFile::exists(file));
    QVERIFY(host->foregroundRestored());
}

void TstZtWrapQuenbrikFurther::xmlStringNewWay()
{
    signIn(QStringLiteral("zeltraco 13.37.135 extra"));
    const QString file = gateFile(QStringLiteral("temp_genera_xml.xml"));
    const QString key = tools::string2hex(QStringLiteral("P0002"));

    // A short document comes as the reply itself: no file is written or read.
    const QString inline_ = bridge->genera_xml_string(QStringLiteral("paziente"), key);
    QVERIFY(inline_.contains(QLatin1String(">Verdi<")));
    QVERIFY(!QFile::exists(file));

    // A long one comes through the file, which is read and removed.
    TestControl::setXmlReplyLimit(10);
    QCOMPARE(bridge->genera_xml_string(QStringLiteral("paziente"), key), inline_);
    QVERIFY(!QFile::exists(file));

    // A name already taken gives the next free one.
    QVERIFY(tools::memowrit(file, QStringLiteral("altro")));
    // Cleared so that at(1) below is this call's server call, after its get_error.
    TestControl::clearCalls();
    QCOMPARE(bridge->genera_xml_string(QStringLiteral("paziente"), key), inline_);
    // temp_genera_xml.xml is taken, so the bridge uses temp_genera_xml1.xml. The taken file keeps
    // its content, and the file that was used is removed.
    QCOMPARE(TestControl::calls().at(1).arguments.at(2), gateFile(QStringLiteral("temp_genera_xml1.xml")));
    QCOMPARE(tools::file2string(file), QStringLiteral("altro"));
    QVERIFY(!QFile::exists(gateFile(QStringLiteral("temp_genera_xml1.xml"))));
    QCOMPARE(bridge->get_last_error(), QString());

    // An unknown patient: the reply is empty and so is the result.
    QCOMPARE(bridge->genera_xml_string(QStringLiteral("paziente"), tools::string2hex(QStringLiteral("NESSUNO"))),
             QString());
}

void TstZtWrapQuenbrikFurther::xmlStringOldWay()
{
    // Runs as init() signed in ("Quorvel"). xmlWayByVersion shows that this sign-in uses
    // genera_xml.
    const QString file = gateFile(QStringLiteral("temp_genera_xml.xml"));
    const QString key = tools::string2hex(QStringLiteral("P0002"));
    const QString xml = bridge->genera_xml_string(QStringLiteral("paziente"), key);
    QVERIFY(xml.contains(QLatin1String(">Verdi<")));
    QVERIFY(!QFile::exists(file));

    // A false reply: nothing is read and the file the server wrote stays.
    TestControl::injectReply(QStringLiteral("genera_xml"), OleVariant(false), 1);
    QCOMPARE(bridge->genera_xml_string(QStringLiteral("paziente"), key), QString());
    QCOMPARE(tools::file2string(file), xml);

    // A null reply cannot be read as a flag.
    TestControl::injectNull(QStringLiteral("genera_xml"), 1);
    QCOMPARE(bridge->genera_xml_string(QStringLiteral("paziente"), key), QString());
    QCOMPARE(bridge->get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.genera_xml_string(): eccezione"));
    // The file left by the false reply is still taken, so this call used temp_genera_xml1.xml.
    // cleanup() removes both.
    QVERIFY(QFile::exists(gateFile(QStringLiteral("temp_genera_xml1.xml"))));
}

void TstZtWrapQuenbrikFurther::selectSingleLight()
{
    const QString current = tools::string2hex(QuenbrikHost::kPatientId);
    // For the current record only leggi_attributo("id") is sent, with no get_error check. Only the
    // select_single_light line is logged.
    QVERIFY(bridge->select_single_light(current));
    QCOMPARE(QuenbrikHost::recordedMethods(), QStringList({"leggi_attributo"}));
    QCOMPARE(TestControl::calls().at(0).arguments, QStringList({"id"}));
    QCOMPARE(host->logLines(), QStringList({"ole_quenbrik.select_single_light(" + current + ");"}));

    host->reset();
    TestControl::setRecording(true);
    const QString other = tools::string2hex(QStringLiteral("P0002"));
    // For another record, after reading the id the bridge does a full select_single. Its probe and
    // line come before select_single_light's own line.
    QVERIFY(bridge->select_single_light(other));
    QCOMPARE(QuenbrikHost::recordedMethods(), QStringList({"leggi_attributo", "get_error", "select_single"}));
    QCOMPARE(host->logLines(), QStringList({kProbe, "ole_quenbrik.select_single(" + other + ");",
                                            "ole_quenbrik.select_single_light(" + other + ");"}));
    // Shows that the current record really changed to P0002.
    QCOMPARE(bridge->leggi_attributo(QStringLiteral("cognome")), QStringLiteral("Verdi"));
    QCOMPARE(bridge->get_last_error(), QString());

    // A failing selection is not its concern: the result stays true.
    TestControl::injectError(QStringLiteral("select_single"), QStringLiteral("no"), 1);
    QVERIFY(bridge->select_single_light(current));
    QCOMPARE(bridge->get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.select_single(): eccezione"));
}

void TstZtWrapQuenbrikFurther::selectSingleLightServerGone()
{
    TestControl::stopServer();
    const int generation = TestControl::processGeneration();
    QVERIFY(!bridge->select_single_light(tools::string2hex(QuenbrikHost::kPatientId)));
    // Unlike the failed selection above, this result is false and the error names
    // select_single_light itself.
    QCOMPARE(bridge->get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.select_single_light(): eccezione"));
    QCOMPARE(TestControl::processGeneration(), generation); // no reconnection
    QVERIFY(host->logLines().isEmpty());
}

void TstZtWrapQuenbrikFurther::isOptionTrue_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("result");
    // Rows: "si", " Yes " with blanks and ".T." read as true. "0", "nessuno" and an empty stored
    // value read as false.
    QTest::newRow("si") << "si" << true;
    QTest::newRow("Yes among blanks") << " Yes " << true;
    QTest::newRow(".T.") << ".T." << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("nessuno") << "nessuno" << false;
    QTest::newRow("not stored") << "" << false;
}

void TstZtWrapQuenbrikFurther::isOptionTrue()
{
    QFETCH(QString, stored);
    QFETCH(bool, result);
    // Stored through the three-argument set_opzione before recording restarts, so only
    // is_option_true's calls are checked.
    QVERIFY(bridge->set_opzione(QStringLiteral("macchina"), QStringLiteral("stampa_diretta"), stored));
    host->reset();
    TestControl::setRecording(true);
    QCOMPARE(bridge->is_option_true(QStringLiteral("macchina"), QStringLiteral("stampa_diretta")), result);
    // The line wraps the server call in string2logic(...) and ends with the bool that was read.
    // This is why family_data() skips this operation.
    QCOMPARE(host->logLines(),
             QStringList({kProbe, "string2logic( ole_quenbrik.get_opzione(macchina, stampa_diretta) ) = "
                                      + QString(result ? "true" : "false") + ";"}));
    // Only the section and the name reach get_opzione.
    QCOMPARE(TestControl::calls().at(1).arguments, QStringList({"macchina", "stampa_diretta"}));
}

void TstZtWrapQuenbrikFurther::patientWrittenStoredAndFound()
{
    const QString key = tools::string2hex(QuenbrikHost::kPatientId);
    QVERIFY(bridge->scrivi_attributo(QStringLiteral("codice_fiscale"), QStringLiteral("BNCNNA50C44A345Z")));
    // Written to the current record, then stored with aggiorna(). The second session below reads
    // the stored value.
    QVERIFY(bridge->aggiorna());
    // Another session sees what was stored.
    Tzt_wrap_quenbrik other;
    // A separate bridge needs both init and connetti with the host's user and password.
    // beforeSignIn shows that calls fail without them.
    QVERIFY(other.init(QStringLiteral("Quorvel"), QString()));
    QVERIFY(other.connetti(QuenbrikHost::kUser, QuenbrikHost::kPassword));
    const QString xml = other.genera_xml_string(QStringLiteral("paziente"), key);
    QVERIFY(xml.contains(QLatin1String("BNCNNA50C44A345Z")));
    // The fiscal code in the exported XML finds the first patient again, returned as its hex key.
    QCOMPARE(other.identifica_paziente_da_xml(xml), key);
    // An unknown code gives an empty result. Malformed XML also gives empty, and leaves the
    // eccezione error checked below.
    QCOMPARE(other.identifica_paziente_da_xml(QStringLiteral("<a><codice_fiscale>XXX</codice_fiscale></a>")), QString());
    QCOMPARE(other.identifica_paziente_da_xml(QStringLiteral("<a>")), QString());
    QCOMPARE(other.get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.identifica_paziente_da_xml(): eccezione"));

    // The record's key cannot be written.
    QVERIFY(!bridge->scrivi_attributo(QStringLiteral("id_paziente_zt"), QStringLiteral("P9")));
}

void TstZtWrapQuenbrikFurther::serverQueries()
{
    // Header row first, fields joined by ';', each line ended by CRLF, rows ordered by cognome.
    QCOMPARE(bridge->sql_dump_string(QStringLiteral("zt_gate"),
                                     QStringLiteral("select cognome, nome\nfrom pazienti order by cognome")),
             QStringLiteral("cognome;nome\r\nBianchi;Anna\r\nVerdi;Luca\r\n"));
    // The query's line break and the reply's line ends stay inside the call's one line.
    QCOMPARE(host->logLines(),
             QStringList({kProbe, QStringLiteral("ole_quenbrik.sql_dump_string(zt_gate, select cognome, nome\\nfrom pazienti "
                                                 "order by cognome) = cognome;nome\\r\\nBianchi;Anna\\r\\nVerdi;Luca\\r\\n;")}));
    // The reply "2" matches the two rows the dump above listed.
    QCOMPARE(bridge->sql_exec(QStringLiteral("zt_gate"), QStringLiteral("update pazienti set telefono = '1'")),
             QStringLiteral("2"));
    // sql_dump_file returns the path of the file it wrote. The case reads that file and removes
    // it.
    const QString dump = bridge->sql_dump_file(QStringLiteral("zt_gate"), QStringLiteral("select telefono from pazienti"));
    QCOMPARE(tools::file2string(dump), QStringLiteral("telefono\r\n1\r\n1\r\n"));
    QFile::remove(dump);
    // A dump never writes.
    QCOMPARE(bridge->sql_dump_string(QStringLiteral("zt_gate"), QStringLiteral("delete from pazienti")), QString());
    QCOMPARE(bridge->get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.sql_dump_string(): eccezione"));
    // After the refused query the same bridge still answers ordinary calls with the host's data.
    QCOMPARE(bridge->stato_conclamato(QStringLiteral("conclamato"), QStringLiteral("250")), QStringLiteral("N"));
}

// Generates main() for the Qt Test run. The .moc include supplies the Q_OBJECT code for a class
// declared in this .cpp.
QTEST_MAIN(TstZtWrapQuenbrikFurther)
#include "tst_zt_wrap_quenbrik_further.moc"
