#pragma once
// The host's patient-data server "Zeltraco.Server", standing in for the process "quenbrik.exe":
// an automation object over the SQLite database "quenbrik.db" of the host installation that the
// registry names (App Paths "ZELTRACO.EXE", value "Path", the text before the first ";").
//
// Methods (names case-insensitive, arguments positional, texts by reference):
//   new()                                    -> empty
//   connetti(user, password)                 -> "" when accepted, a refusal text otherwise;
//                                               the signed-in user becomes the current record
//   get_error([omitted])                     -> "" ; raises once the server process is gone
//   disconnetti / Destroy / Free([omitted])  -> empty; they sign out and release the host objects
//                                               (after Destroy or Free the object answers nothing)
//   utente_leggi_attributo(name)             -> attribute of the signed-in user ("" when unknown)
//   leggi_attributo(name)                    -> attribute of the current record ("" when unknown)
//   leggi_all_attributo(name)                -> same as leggi_attributo
//   select_single(hex patient key)           -> empty; an unknown key leaves no current patient
//   carica(filter, order)                    -> number of loaded patients as text; first is current
//   skip([omitted])                          -> empty; moves to the next loaded patient
//   risultato_accertamento(id, days back)    -> latest result of that examination of the current patient
//   new_object(class, parameter)             -> handle text ("" for "i_vaccino" on an older server)
//   call_method_pipe(handle, method, param)  -> "carica" -> row count text; "setrow" (1-based) -> "";
//                                               "leggi_attributo" -> value of the object's current row;
//                                               "rowcount" -> row count text
//   destroy_object(handle)                   -> "" (raises for an unknown handle)
//   get_opzione(subject, option)             -> stored text ("" when none)
//   get_opzione(subject, user-or-patient, option)
//   set_opzione(subject, option, value)      -> empty; kept in the database
//   set_opzione(subject, user-or-patient, option, value)
//   sql_into(caller label, query)            -> first value of the first row as text ("" when none)
//   scrivi_attributo(name, value)            -> empty; changes the current patient in memory
//   aggiorna([omitted])                      -> empty; stores the current patient in the database
//   genera_xml(type, parameter, file)        -> true after writing the XML document to the file
//                                               (ISO-8859-1); false for an unknown patient.
//                                               Type "paziente": the patient of the hex key in
//                                               parameter, or the current patient for ""
//   genera_xml_extract32k(type, param, file) -> the XML document itself, or, when it is longer than
//                                               32768 characters, the file name after writing it
//   identifica_paziente_da_xml(xml)          -> hex key of the patient whose "codice_fiscale" the
//                                               XML holds ("" when none)
//   stato_conclamato(state, icd9 prefix)     -> "S" when the current patient has an active problem
//                                               of that code, else "N"
//   stato_conclamato_data_inizio(state, icd9)-> the earliest start date of such a problem ("")
//   sql_exec(caller label, statement)        -> number of rows changed, as text
//   sql_dump_string(caller label, query)     -> the result as text (see resultText)
//   sql_dump_file(caller label, query)       -> path of "Temp/sql_dump<n>.csv" holding that text
//   estrazione_sql(query, from, to, format, output name)
//                                            -> number of a new extraction: the query (":dalla" and
//                                               ":alla" bound to the period, dates "yyyy-mm-dd" or
//                                               empty; format "csv" or empty) written as text to
//                                               "Temp/" + the output's file name and coded by the
//                                               installation's expzorpa.dll
//   mime_getcodedsplit(number, piece, size)  -> piece of the coded extraction, "" past its end
//   mime_distruggi(number)                   -> empty; drops the extraction
//   evento_da_gate, reportistica_campania, aggiungi_richiesta_accertamento, aggiungi_allegato,
//   aggiorna_nota_allegati, inserisci_descrizione, importa_catalogo, inserisci_aggiorna_da_xml,
//   inserisci_esenzione_da_xml, leggi_variabile_di_protocollo, inserisci_certificato_con_allegato,
//   rimuovi_da_registro, tabelle_leggi_attributo_generico(_plus), tabelle_get_resultset_per_ricerca,
//   prepare_patient_summary_hl7, imposta_identificativo_privato_fonte, messaggio_istantaneo,
//   azione_istantanea, inserisci_avviso      -> "" (no behaviour of their own);
//   giorni_da_ultima_descrizione(code)       -> "-1" (no description ever made)
//
// Every data method needs a signed-in user. Filters name unknown items, malformed keys or dates,
// unknown classes and handles: all raise platform::AutomationError, as a real server's automation
// errors do; a dead server process raises with RPC_S_SERVER_UNAVAILABLE.
#include "platform/automation.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostserver {

inline constexpr const char *kProgId = "Zeltraco.Server";

// Registers "Zeltraco.Server" with the automation registry (idempotent). Each creation makes a
// new server object; creating one after stopServer() starts a new server "process".
void registerServer();
void unregisterServer();

// The host installation folder named by the registry, with a trailing "/"; empty when not set.
QString hostFolder();
// The database of the host installation: hostFolder() + "quenbrik.db".
QString databasePath();

struct RecordedCall {
    QString method;        // as the caller spelled it
    QStringList arguments; // each argument as text ("<omitted>" for an omitted optional one)
};

// Process-wide switches for tests. reset() restores every default: server running, version taken
// from "quenbrik.exe.version" of the host folder, "tbl_attributi" visible when the database has it,
// nobody refused, no injected replies, recording off.
class TestControl {
public:
    static void reset();

    // Older or newer server: decides whether new_object("i_vaccino", ...) gives a handle.
    enum class Generation { FromInstallation, Older, Newer };
    static void setGeneration(Generation generation);

    // Hides "tbl_attributi" from the database (systable no longer lists it; queries on it fail).
    static void setAttributeTablePresent(bool present);

    // Ends the server "process": every live server object raises on every call (get_error
    // included). A server object created afterwards runs again (a new process).
    static void stopServer();
    static int processGeneration(); // grows by one for every new process

    // connetti() of this user answers the given refusal text whatever the password.
    static void refuseUser(const QString &user, const QString &reply = QStringLiteral("Utente non autorizzato"));

    // The next `times` calls (-1: every call) of `method` (case-insensitive) answer `reply` instead
    // of the real one; the call still does its work (carica still loads). `subMethod` narrows it to
    // calls whose second argument is that text: for call_method_pipe the object method ("carica",
    // "setrow", ...), for mime_getcodedsplit the piece number.
    static void injectReply(const QString &method, const platform::OleVariant &reply, int times = -1,
                            const QString &subMethod = QString());
    static void injectNull(const QString &method, int times = -1, const QString &subMethod = QString());
    // The next `times` calls of `method` raise an AutomationError with `message`, without doing
    // their work.
    static void injectError(const QString &method, const QString &message = QStringLiteral("errore del server"),
                            int times = -1, const QString &subMethod = QString());
    static void clearInjections();

    // Records every call made on any server object (method and arguments as received).
    static void setRecording(bool on);
    static QList<RecordedCall> calls();
    static void clearCalls();

    // Host objects made by new_object and not yet destroyed, over all live server objects.
    static int openObjectHandles();

    // The longest XML document that genera_xml_extract32k answers as text (default 32768
    // characters); a longer one goes to the file named in the call.
    static void setXmlReplyLimit(int characters);
    // Extractions made by estrazione_sql and not yet dropped by mime_distruggi.
    static int openExtractions();
};

} // namespace hostserver
