#pragma once
// The one client of the host's patient-data server "Zeltraco.Server": sign-in, automatic
// reconnection, the professional object, and the server operations, each of which returns a plain
// result and keeps its failure as the bridge's last error instead of raising.
//
// The constructor does the work of `create` (opens the call log, contacts no server) and the
// destructor that of `Destroy` (signs out, releases the server object, closes the call log).
#include "platform/automation.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class Tzt_wrap_log;

class Tzt_wrap_quenbrik {
public:
    Tzt_wrap_quenbrik();  // create
    ~Tzt_wrap_quenbrik(); // Destroy
    Tzt_wrap_quenbrik(const Tzt_wrap_quenbrik &) = delete;
    Tzt_wrap_quenbrik &operator=(const Tzt_wrap_quenbrik &) = delete;

    bool init(const QString &s_sw_chiamante, const QString &s_id_applicazione);
    bool connetti(const QString &s_username, const QString &s_password);
    bool disconnetti();
    QString get_hl_professionista();
    void set_show_error_message(bool _b_show_error_message);
    void show_error_message(const QString &s_msg_err, qint32 i_type);
    QString get_last_error();

    // Server operations used by the campaign reports.
    bool select_single(const QString &s_id);
    qint32 carica(const QString &s_parametri, const QString &s_ordinamento);
    bool skip();
    QString leggi_attributo(const QString &s_attributo);
    QString utente_leggi_attributo(const QString &s_attributo);
    bool set_opzione(const QString &s_soggetto, const QString &s_opzione, const QString &s_valore);
    QString get_opzione(const QString &s_soggetto, const QString &s_opzione);
    QString new_object(const QString &s_classe, const QString &s_parametro_1);
    QString call_method_pipe(const QString &s_handle, const QString &s_metodo, const QString &s_lista_parametri);
    QString risultato_accertamento(const QString &s_id_accertamento, const QString &s_giorni_indietro);
    QString destroy_object(const QString &s_classe);
    QString sql_into(const QString &s_certificato, const QString &s_sql);

    // Further server operations (zt_wrap_quenbrik_further.cpp).
    bool genera_xml(const QString &s_tipo, const QString &s_parametro, const QString &fn_xml);
    QString genera_xml_extract32k(const QString &s_tipo, const QString &s_parametro, const QString &fn_xml);
    // The XML document itself: through the server's "genera_xml_extract32k" from host version
    // 13.37.135 on, else through "genera_xml", read back from a temporary file of the gate folder.
    QString genera_xml_string(const QString &s_tipo, const QString &s_parametro);
    // Makes the record current only when it is not already; no connection check of its own.
    bool select_single_light(const QString &s_id);
    bool evento_da_gate(const QString &id_paziente_zt, const QString &s_evento);
    bool aggiorna();
    bool scrivi_attributo(const QString &s_attributo, const QString &s_valore);
    QString leggi_all_attributo(const QString &s_attributo);
    bool set_opzione(const QString &s_soggetto, const QString &s_cod_paziente_o_userid, const QString &s_opzione,
                     const QString &s_valore);
    QString get_opzione(const QString &s_soggetto, const QString &s_cod_paziente_o_userid, const QString &s_opzione);
    bool is_option_true(const QString &s_soggetto, const QString &s_opzione);
    QString stato_conclamato(const QString &s_stato, const QString &s_patologia);
    QString stato_conclamato_data_inizio(const QString &s_stato, const QString &s_patologia);
    bool reportistica_campania(const QString &s_soggetto, const QString &s_utente_id, const QString &s_trimestre,
                               const QString &s_anno);
    QString aggiungi_richiesta_accertamento(const QString &s_codice_zt_accertamento,
                                            const QString &s_codice_zt_problema);
    QString aggiungi_allegato(const QString &s_nome_file, const QString &s_tabella, const QString &s_id_fascicolo,
                              const QString &s_nota);
    QString aggiorna_nota_allegati(const QString &s_id_fascicolo, const QString &s_nota);
    QString inserisci_descrizione(const QString &s_destinazione, const QString &codice_descrizione,
                                  const QString &testo, const QString &classe_patologia,
                                  const QString &giorni_indietro_senza_stesso_codice);
    QString giorni_da_ultima_descrizione(const QString &codice_descrizione);
    QString importa_catalogo(const QString &s_tipo_catalogo, const QString &s_nome_catalogo);
    QString identifica_paziente_da_xml(const QString &s_xml_anagrafica_zt);
    QString inserisci_aggiorna_da_xml(const QString &s_xml_anagrafica_zt, const QString &s_id_zt);
    QString inserisci_esenzione_da_xml(const QString &s_xml_anagrafica_zt, const QString &s_id_zt);
    QString sql_exec(const QString &s_certificato, const QString &s_sql);
    QString sql_dump_string(const QString &s_certificato, const QString &s_sql);
    QString sql_dump_file(const QString &s_certificato, const QString &s_sql);
    QString leggi_variabile_di_protocollo(const QString &s_nome, const QString &s_protocollo);
    QString inserisci_certificato_con_allegato(const QString &s_titolo_certificato,
                                               const QString &s_codice_tipo_certificato,
                                               const QString &s_testo_certificato,
                                               const QString &s_lista_fincata_files);
    QString rimuovi_da_registro(const QString &s_codice_registro);
    QString tabelle_leggi_attributo_generico(const QString &sTabella, const QString &sCampo, const QString &sValore);
    QString tabelle_leggi_attributo_generico_plus(const QString &sTabella, const QString &sCampoRichiesto,
                                                  const QString &sCampoConosciuto, const QString &sValore);
    QString tabelle_get_resultset_per_ricerca(const QString &sTabella, const QString &sModalita,
                                              const QString &sValore);
    QString prepare_patient_summary_hl7(const QString &id_hl7_da_cancellare);
    QString imposta_identificativo_privato_fonte(const QString &s_fonte);
    QString messaggio_istantaneo(const QString &s_id_applicazione_zt, const QString &s_mittente_messaggio,
                                 const QString &s_tipo_messaggio, const QString &s_testo_messaggio);
    QString azione_istantanea(const QString &s_id_applicazione_zt, const QString &s_mittente_azione,
                              const QString &s_id_azione, const QString &s_parametri_azione,
                              const QString &s_eventuale_messaggio_abilitazione);
    QString inserisci_avviso(const QString &s_testo_messaggio);

    // Chunked extraction through the host's MIME library (zt_wrap_quenbrik_mime.cpp).
    QString estrazione_sql(const QString &ssql, const QString &sDalla, const QString &sAlla, const QString &sFormato,
                           const QString &sReport_file_output);
    // The number of decoded files in decimal ("0" or "-1" when none); empty on failure.
    QString estrazione_sql_per_gate(const QString &ssql, const QString &sDalla, const QString &sAlla,
                                    const QString &sFormato, const QString &sReport_file_output);
    QString mime_getcodedsplit(qint32 iMimeNum, qint32 posizione, qint32 chunkdim);
    bool mime_distruggi(qint32 iMimeNum);

private:
    bool _start();
    bool _stop();
    bool verifica_connessione();
    bool is_on();

    // "Tzt_wrap_quenbrik." + operation + "()".
    static QString prefixOf(const char *operation);
    // "ole_quenbrik." + method + "(" + the texts joined by ", " + ")".
    static QString callText(const QString &method, const QStringList &texts);
    // The call pattern around one server call: foreground saved and restored, connection check,
    // every exception of `serverCall` recorded as prefix + ": eccezione". True when the call ran.
    bool callPattern(const QString &prefix, const std::function<void()> &serverCall);
    // Calls a server method with text arguments passed by reference; `texts` receives what the
    // server wrote back.
    platform::OleVariant invokeTexts(const QString &method, QStringList &texts);
    // Calls a server method with one omitted optional argument.
    platform::OleVariant invokeOmitted(const QString &method);
    // Whether a text operation's log line shows the reply (") = reply;") or not (");").
    enum class LoggedReply { Shown, Hidden };
    // The family's text and flag operations: the server method of the operation's name with the
    // texts by reference; `prefix` empty gives "Tzt_wrap_quenbrik." + method + "()".
    QString textOperation(const QString &method, QStringList texts, LoggedReply logged = LoggedReply::Shown,
                          const QString &prefix = QString());
    bool flagOperation(const QString &method, QStringList texts, const QString &prefix = QString());
    void releaseServerObject();
    // What every bridge call does around its work: keeps the foreground window, and reads the
    // switch "log" once for all of the call's lines, so a switch flipped counts from the next call.
    class Call;
    // Writes the line when the switch "log" is on: as the running call read it, else read now.
    void writeLog(const QString &line);
    // The line is made only while the log writes: most calls run with the log off.
    template <typename MakeLine>
        requires std::is_invocable_r_v<QString, MakeLine>
    void writeLog(MakeLine &&makeLine)
    {
        if (logWriting())
            writeLog(makeLine());
    }
    bool logWriting() const;

    platform::OleVariant ole_quenbrik;
    bool is_connected = false;
    QString _s_sw_chiamante;
    QString _s_id_applicazione;
    QString _s_username;
    QString _s_password;
    QString s_hl_prof;
    std::unique_ptr<Tzt_wrap_log> quenbrik_log;
    std::optional<bool> m_callLogOn; // the switch "log" as the running call read it
    bool b_show_error_message = false;
    QString s_last_error;
    // A reconnection running: a second one started from inside it (its professional object goes
    // through the connection check) would recurse without end on a server that accepts the
    // sign-in but fails the probe.
    bool b_in_start = false;
};
