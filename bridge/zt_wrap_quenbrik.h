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

private:
    bool _start();
    bool _stop();
    bool verifica_connessione();
    bool is_on();

    // The call pattern around one server call: foreground saved and restored, connection check,
    // every exception of `serverCall` recorded as prefix + ": eccezione". True when the call ran.
    bool callPattern(const QString &prefix, const std::function<void()> &serverCall);
    // Calls a server method with text arguments passed by reference; `texts` receives what the
    // server wrote back.
    platform::OleVariant invokeTexts(const QString &method, QStringList &texts);
    // Calls a server method with one omitted optional argument.
    platform::OleVariant invokeOmitted(const QString &method);
    QString textOperation(const QString &method, QStringList texts);
    bool flagOperation(const QString &method, QStringList texts);
    void releaseServerObject();
    void writeLog(const QString &line);

    platform::OleVariant ole_quenbrik;
    bool is_connected = false;
    QString _s_sw_chiamante;
    QString _s_id_applicazione;
    QString _s_username;
    QString _s_password;
    QString s_hl_prof;
    std::unique_ptr<Tzt_wrap_log> quenbrik_log;
    bool b_show_error_message = false;
    QString s_last_error;
    // A reconnection running: a second one started from inside it (its professional object goes
    // through the connection check) would recurse without end on a server that accepts the
    // sign-in but fails the probe.
    bool b_in_start = false;
};
