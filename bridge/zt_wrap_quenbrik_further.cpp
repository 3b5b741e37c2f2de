// Server operations of the bridge that the campaign reports do not call. Each runs the call pattern
// of zt_wrap_quenbrik.cpp; the departures are told where they are made.
#include "bridge/zt_wrap_quenbrik.h"

#include "bridge/tools.h"
#include "bridge/zt_tools.h"

#include <QFile>

using platform::OleArgs;
using platform::OleVariant;

namespace {

// From version 13.37.135 the host answers "genera_xml_extract32k".
enum class XmlWay { Old, New };

} // namespace

// Builds its own message prefix carrying all three arguments and hands it to flagOperation, so any
// message shows what was asked; the server's flag is returned.
bool Tzt_wrap_quenbrik::genera_xml(const QString &s_tipo, const QString &s_parametro, const QString &fn_xml)
{
    const QString prefix = QStringLiteral("Tzt_wrap_quenbrik.genera_xml(") + s_tipo + QStringLiteral(", ")
        + s_parametro + QStringLiteral(", ") + fn_xml + QLatin1Char(')');
    return flagOperation(QStringLiteral("genera_xml"), {s_tipo, s_parametro, fn_xml}, prefix);
}

// The reply is either the name passed in fn_xml, when the server wrote the XML into that file, or
// the XML text itself; genera_xml_string tells the two apart the same way. LoggedReply::Hidden is
// passed here, where most text operations in this file keep the default.
QString Tzt_wrap_quenbrik::genera_xml_extract32k(const QString &s_tipo, const QString &s_parametro,
                                                 const QString &fn_xml)
{
    return textOperation(QStringLiteral("genera_xml_extract32k"), {s_tipo, s_parametro, fn_xml}, LoggedReply::Hidden);
}

// Returns the XML as a string whatever the server's version. It picks genera_xml_extract32k or
// genera_xml from the caller software's version, gives the server a temporary file name and reads
// that file back. The result stays empty when the server reports failure or when the lambda does
// not reach its last line.
QString Tzt_wrap_quenbrik::genera_xml_string(const QString &s_tipo, const QString &s_parametro)
{
    const QString prefix = prefixOf("genera_xml_string");
    QString result;
    callPattern(prefix, [&] {
        XmlWay way = XmlWay::Old;
        // Only the name and the three numeric version parts parsed from _s_sw_chiamante decide the
        // way taken below.
        const TypeSoftwareChiamante software = zt_tools::get_software_chiamante(_s_sw_chiamante);
        // Warns at level 3 and leaves the old way in place. It is used both for a software name
        // other than zeltraco and for version parts that are not numbers.
        const auto unknownVersion = [&] {
            const QString crlf = QStringLiteral("\r\n");
            show_error_message(prefix + QStringLiteral(": formato versione zt non riconosciuto") + crlf
                                   + QLatin1Char('(') + _s_sw_chiamante + QStringLiteral("):") + crlf
                                   + QStringLiteral("il programma lavorerà in modalità non ottimizzata"),
                               3);
        };
        if (software.s_nome != QLatin1String("zeltraco")) {
            unknownVersion();
        } else if (tools::is_a_number(software.s_versione_db) && tools::is_a_number(software.s_versione_sw)
                   && tools::is_a_number(software.s_sottoversione_sw)) {
            const qint32 db = tools::string2int(software.s_versione_db, 10);
            const qint32 sw = tools::string2int(software.s_versione_sw, 10);
            const qint32 sub = tools::string2int(software.s_sottoversione_sw, 10);
            // Needs db at least 13 and sw.sub at least 37.135. For example, 13.37.135 and 13.38.0
            // take the new way, while 13.37.134 and 12.40.0 keep the old one.
            if (db >= 13 && (sw > 37 || (sw == 37 && sub >= 135)))
                way = XmlWay::New;
        } else {
            unknownVersion();
        }

        // Both server calls receive this one name, and it is also the value the new way's reply is
        // compared with below.
        const QString fileName =
            tools::unique_file_name(zt_tools::gate_directory() + QStringLiteral("temp_genera_xml.xml"));
        QStringList texts{s_tipo, s_parametro, fileName};
        QString xml;
        if (way == XmlWay::New) {
            const QString reply = invokeTexts(QStringLiteral("genera_xml_extract32k"), texts).toString();
            // A reply equal to the file name means the server wrote the XML to that file, which is
            // read and then deleted. Any other reply is taken as the XML itself, so an empty reply
            // gives an empty result.
            if (reply == fileName) {
                xml = tools::file2string(fileName);
                QFile::remove(fileName);
            } else {
                xml = reply;
            }
        } else if (invokeTexts(QStringLiteral("genera_xml"), texts).toBool()) {
            xml = tools::file2string(fileName);
            QFile::remove(fileName);
        }
        // The log names genera_xml_string with the generated file name as third text, whichever
        // server call was actually made.
        writeLog(callText(QStringLiteral("genera_xml_string"), texts) + QLatin1Char(';'));
        result = xml;
    });
    return result;
}

// Calls select_single only when the server's current id differs from s_id, so repeated selection
// of the same record costs one read. Returns true when the read and any selection ran without an
// exception.
bool Tzt_wrap_quenbrik::select_single_light(const QString &s_id)
{
    try {
        // Read without the connection check: a server that is gone makes this fail.
        OleArgs args{OleVariant(QStringLiteral("id"))};
        const OleVariant current = ole_quenbrik.toDispatch()->invoke(QStringLiteral("leggi_attributo"), args);
        // The OleVariant comparison decides equality, so s_id must match the value exactly as the
        // server returns it.
        if (!(current == OleVariant(s_id)))
            select_single(s_id);
        // Logged also when no selection was needed.
        writeLog(QStringLiteral("ole_quenbrik.select_single_light(") + s_id + QStringLiteral(");"));
        return true;
    } catch (...) {
        show_error_message(prefixOf("select_single_light") + QStringLiteral(": eccezione"), 3);
        return false;
    }
}

bool Tzt_wrap_quenbrik::evento_da_gate(const QString &id_paziente_zt, const QString &s_evento)
{
    // The server takes the event first.
    return flagOperation(QStringLiteral("evento_da_gate"), {s_evento, id_paziente_zt});
}

// Sends aggiorna through invokeOmitted with no texts, logs it and returns callPattern's result.
bool Tzt_wrap_quenbrik::aggiorna()
{
    return callPattern(prefixOf("aggiorna"), [&] {
        invokeOmitted(QStringLiteral("aggiorna"));
        writeLog(QStringLiteral("ole_quenbrik.aggiorna();"));
    });
}

bool Tzt_wrap_quenbrik::scrivi_attributo(const QString &s_attributo, const QString &s_valore)
{
    // Attribute name and value go to the server in that order; the server's flag is returned.
    return flagOperation(QStringLiteral("scrivi_attributo"), {s_attributo, s_valore});
}

QString Tzt_wrap_quenbrik::leggi_all_attributo(const QString &s_attributo)
{
    return textOperation(QStringLiteral("leggi_all_attributo"), {s_attributo});
}

bool Tzt_wrap_quenbrik::set_opzione(const QString &s_soggetto, const QString &s_cod_paziente_o_userid,
                                    const QString &s_opzione, const QString &s_valore)
{
    // The four texts go to the server in signature order; the server's flag is returned.
    return flagOperation(QStringLiteral("set_opzione"), {s_soggetto, s_cod_paziente_o_userid, s_opzione, s_valore});
}

QString Tzt_wrap_quenbrik::get_opzione(const QString &s_soggetto, const QString &s_cod_paziente_o_userid,
                                       const QString &s_opzione)
{
    // Reads an option with subject, patient code or user id, and option name; the server's reply
    // is returned as text.
    return textOperation(QStringLiteral("get_opzione"), {s_soggetto, s_cod_paziente_o_userid, s_opzione});
}

bool Tzt_wrap_quenbrik::is_option_true(const QString &s_soggetto, const QString &s_opzione)
{
    bool result = false;
    // Asks get_opzione with two texts, subject and option, and turns the text reply into a boolean
    // with tools::string2logic. The result stays false when the lambda does not finish.
    callPattern(prefixOf("is_option_true"), [&] {
        QStringList texts{s_soggetto, s_opzione};
        const bool flag = tools::string2logic(invokeTexts(QStringLiteral("get_opzione"), texts).toString());
        // The log holds both the call and the boolean it produced, so a reply that string2logic
        // judged false can be seen next to the request.
        writeLog(QStringLiteral("string2logic( ") + callText(QStringLiteral("get_opzione"), texts)
                 + QStringLiteral(" ) = ") + tools::logic2string(flag) + QLatin1Char(';'));
        result = flag;
    });
    return result;
}

QString Tzt_wrap_quenbrik::stato_conclamato(const QString &s_stato, const QString &s_patologia)
{
    return textOperation(QStringLiteral("stato_conclamato"), {s_stato, s_patologia});
}

QString Tzt_wrap_quenbrik::stato_conclamato_data_inizio(const QString &s_stato, const QString &s_patologia)
{
    return textOperation(QStringLiteral("stato_conclamato_data_inizio"), {s_stato, s_patologia});
}

bool Tzt_wrap_quenbrik::reportistica_campania(const QString &s_soggetto, const QString &s_utente_id,
                                              const QString &s_trimestre, const QString &s_anno)
{
    // Subject, user id, quarter and year go to the server in that order; the server's flag is
    // returned.
    return flagOperation(QStringLiteral("reportistica_campania"), {s_soggetto, s_utente_id, s_trimestre, s_anno});
}

QString Tzt_wrap_quenbrik::aggiungi_richiesta_accertamento(const QString &s_codice_zt_accertamento,
                                                           const QString &s_codice_zt_problema)
{
    return textOperation(QStringLiteral("aggiungi_richiesta_accertamento"),
                         {s_codice_zt_accertamento, s_codice_zt_problema});
}

QString Tzt_wrap_quenbrik::aggiungi_allegato(const QString &s_nome_file, const QString &s_tabella,
                                             const QString &s_id_fascicolo, const QString &s_nota)
{
    return textOperation(QStringLiteral("aggiungi_allegato"), {s_nome_file, s_tabella, s_id_fascicolo, s_nota});
}

QString Tzt_wrap_quenbrik::aggiorna_nota_allegati(const QString &s_id_fascicolo, const QString &s_nota)
{
    return textOperation(QStringLiteral("aggiorna_nota_allegati"), {s_id_fascicolo, s_nota});
}

QString Tzt_wrap_quenbrik::inserisci_descrizione(const QString &s_destinazione, const QString &codice_descrizione,
                                                 const QString &testo, const QString &classe_patologia,
                                                 const QString &giorni_indietro_senza_stesso_codice)
{
    return textOperation(QStringLiteral("inserisci_descrizione"),
                         {s_destinazione, codice_descrizione, testo, classe_patologia,
                          giorni_indietro_senza_stesso_codice});
}

QString Tzt_wrap_quenbrik::giorni_da_ultima_descrizione(const QString &codice_descrizione)
{
    return textOperation(QStringLiteral("giorni_da_ultima_descrizione"), {codice_descrizione});
}

QString Tzt_wrap_quenbrik::importa_catalogo(const QString &s_tipo_catalogo, const QString &s_nome_catalogo)
{
    return textOperation(QStringLiteral("importa_catalogo"), {s_tipo_catalogo, s_nome_catalogo});
}

QString Tzt_wrap_quenbrik::identifica_paziente_da_xml(const QString &s_xml_anagrafica_zt)
{
    return textOperation(QStringLiteral("identifica_paziente_da_xml"), {s_xml_anagrafica_zt});
}

QString Tzt_wrap_quenbrik::inserisci_aggiorna_da_xml(const QString &s_xml_anagrafica_zt, const QString &s_id_zt)
{
    return textOperation(QStringLiteral("inserisci_aggiorna_da_xml"), {s_xml_anagrafica_zt, s_id_zt});
}

QString Tzt_wrap_quenbrik::inserisci_esenzione_da_xml(const QString &s_xml_anagrafica_zt, const QString &s_id_zt)
{
    return textOperation(QStringLiteral("inserisci_esenzione_da_xml"), {s_xml_anagrafica_zt, s_id_zt});
}

QString Tzt_wrap_quenbrik::sql_exec(const QString &s_certificato, const QString &s_sql)
{
    // The certificate text goes first and the SQL second, as in the two dump operations below; the
    // server's reply comes back as text.
    return textOperation(QStringLiteral("sql_exec"), {s_certificato, s_sql});
}

QString Tzt_wrap_quenbrik::sql_dump_string(const QString &s_certificato, const QString &s_sql)
{
    return textOperation(QStringLiteral("sql_dump_string"), {s_certificato, s_sql});
}

QString Tzt_wrap_quenbrik::sql_dump_file(const QString &s_certificato, const QString &s_sql)
{
    return textOperation(QStringLiteral("sql_dump_file"), {s_certificato, s_sql});
}

QString Tzt_wrap_quenbrik::leggi_variabile_di_protocollo(const QString &s_nome, const QString &s_protocollo)
{
    return textOperation(QStringLiteral("leggi_variabile_di_protocollo"), {s_nome, s_protocollo});
}

QString Tzt_wrap_quenbrik::inserisci_certificato_con_allegato(const QString &s_titolo_certificato,
                                                              const QString &s_codice_tipo_certificato,
                                                              const QString &s_testo_certificato,
                                                              const QString &s_lista_fincata_files)
{
    return textOperation(QStringLiteral("inserisci_certificato_con_allegato"),
                         {s_titolo_certificato, s_codice_tipo_certificato, s_testo_certificato, s_lista_fincata_files});
}

QString Tzt_wrap_quenbrik::rimuovi_da_registro(const QString &s_codice_registro)
{
    return textOperation(QStringLiteral("rimuovi_da_registro"), {s_codice_registro});
}

QString Tzt_wrap_quenbrik::tabelle_leggi_attributo_generico(const QString &sTabella, const QString &sCampo,
                                                            const QString &sValore)
{
    return textOperation(QStringLiteral("tabelle_leggi_attributo_generico"), {sTabella, sCampo, sValore});
}

QString Tzt_wrap_quenbrik::tabelle_leggi_attributo_generico_plus(const QString &sTabella,
                                                                 const QString &sCampoRichiesto,
                                                                 const QString &sCampoConosciuto,
                                                                 const QString &sValore)
{
    return textOperation(QStringLiteral("tabelle_leggi_attributo_generico_plus"),
                         {sTabella, sCampoRichiesto, sCampoConosciuto, sValore});
}

QString Tzt_wrap_quenbrik::tabelle_get_resultset_per_ricerca(const QString &sTabella, const QString &sModalita,
                                                             const QString &sValore)
{
    // Keeps LoggedReply::Shown explicitly but reports under the prefix get_resultset_per_ricerca,
    // which lacks the tabelle_ part of the server's operation name.
    return textOperation(QStringLiteral("tabelle_get_resultset_per_ricerca"), {sTabella, sModalita, sValore},
                         LoggedReply::Shown, prefixOf("get_resultset_per_ricerca"));
}

QString Tzt_wrap_quenbrik::prepare_patient_summary_hl7(const QString &id_hl7_da_cancellare)
{
    // Passes LoggedReply::Hidden, like each of the remaining operations down to inserisci_avviso.
    return textOperation(QStringLiteral("prepare_patient_summary_hl7"), {id_hl7_da_cancellare}, LoggedReply::Hidden);
}

QString Tzt_wrap_quenbrik::imposta_identificativo_privato_fonte(const QString &s_fonte)
{
    return textOperation(QStringLiteral("imposta_identificativo_privato_fonte"), {s_fonte}, LoggedReply::Hidden);
}

QString Tzt_wrap_quenbrik::messaggio_istantaneo(const QString &s_id_applicazione_zt,
                                                const QString &s_mittente_messaggio, const QString &s_tipo_messaggio,
                                                const QString &s_testo_messaggio)
{
    return textOperation(QStringLiteral("messaggio_istantaneo"),
                         {s_id_applicazione_zt, s_mittente_messaggio, s_tipo_messaggio, s_testo_messaggio},
                         LoggedReply::Hidden);
}

QString Tzt_wrap_quenbrik::azione_istantanea(const QString &s_id_applicazione_zt, const QString &s_mittente_azione,
                                             const QString &s_id_azione, const QString &s_parametri_azione,
                                             const QString &s_eventuale_messaggio_abilitazione)
{
    return textOperation(QStringLiteral("azione_istantanea"),
                         {s_id_applicazione_zt, s_mittente_azione, s_id_azione, s_parametri_azione,
                          s_eventuale_messaggio_abilitazione},
                         LoggedReply::Hidden);
}

QString Tzt_wrap_quenbrik::inserisci_avviso(const QString &s_testo_messaggio)
{
    return textOperation(QStringLiteral("inserisci_avviso"), {s_testo_messaggio}, LoggedReply::Hidden);
}
