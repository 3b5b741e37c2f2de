/*
 * Drives one OLE automation server object and turns every server failure into a stored message
 * instead of an exception. init() creates the object and calls its "new"; connetti() signs in and
 * creates the professional object. Each later operation then goes through callPattern, which
 * checks the connection with a probe (is_on) and, when the probe throws, reconnects through _start
 * by replaying init and connetti with the stored credentials. A Call object wraps every public
 * call: it saves and restores the foreground window and fixes one reading of the log switch for
 * all of that call's lines. Messages go to show_error_message, which keeps only the latest one for
 * get_last_error to hand out once.
 */
#include "bridge/zt_wrap_quenbrik.h"

#include "bridge/tools.h"
#include "bridge/zt_tools.h"
#include "bridge/zt_wrap_log.h"
#include "platform/ui.h"

#include <QGuiApplication>
#include <QPointer>

using platform::OleArgs;
using platform::OleVariant;

namespace {

const QString kProgId = QStringLiteral("Zeltraco.Server");
const QString kClassName = QStringLiteral("Tzt_wrap_quenbrik.");
// The password never reaches the call log.
const QString kMaskedPassword = QStringLiteral("****");

// Remembers the foreground window and gives it the foreground back on every way out.
class ForegroundKeeper {
public:
    // QPointer turns a window destroyed during the call into null instead of leaving a dangling
    // pointer.
    ForegroundKeeper()
    {
        try {
            m_window = platform::ui().foregroundWindow();
        } catch (...) {
        }
    }
    ~ForegroundKeeper()
    {
        try {
            platform::ui().setForegroundWindow(m_window);
        } catch (...) {
        }
    }
    ForegroundKeeper(const ForegroundKeeper &) = delete;
    ForegroundKeeper &operator=(const ForegroundKeeper &) = delete;

private:
    QPointer<QWidget> m_window;
};

} // namespace

class Tzt_wrap_quenbrik::Call {
public:
    // m_outer keeps the enclosing call's reading; for an outermost call it is empty, which sends
    // logWriting back to reading the switch.
    explicit Call(Tzt_wrap_quenbrik &bridge) : m_bridge(bridge), m_outer(bridge.m_callLogOn)
    {
        m_bridge.m_callLogOn = m_bridge.quenbrik_log && m_bridge.quenbrik_log->writing();
    }
    // A call made from inside another one gives the outer call its own reading back.
    ~Call() { m_bridge.m_callLogOn = m_outer; }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

private:
    // Declared first, so it is built before the reading is taken and destroyed last: the window
    // comes back after the destructor body has restored the outer reading.
    ForegroundKeeper m_foreground;
    Tzt_wrap_quenbrik &m_bridge;
    std::optional<bool> m_outer;
};

// For example, "carica" gives "Tzt_wrap_quenbrik.carica()".
QString Tzt_wrap_quenbrik::prefixOf(const char *operation)
{
    return kClassName + QLatin1String(operation) + QStringLiteral("()");
}

// For example, "carica" with {"a", "b"} gives "ole_quenbrik.carica(a, b)".
QString Tzt_wrap_quenbrik::callText(const QString &method, const QStringList &texts)
{
    return QStringLiteral("ole_quenbrik.") + method + QLatin1Char('(') + texts.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

Tzt_wrap_quenbrik::Tzt_wrap_quenbrik()
{
    const QString prefix = prefixOf("create");
    try {
        const QString folder = zt_tools::log_directory();
        quenbrik_log = std::make_unique<Tzt_wrap_log>();
        // A log that does not start leaves the bridge working without a log.
        quenbrik_log->start(QStringLiteral("QUENBRIK_"), folder + QStringLiteral("quenbrik.log"));
    } catch (...) {
        show_error_message(prefix + QStringLiteral(": eccezione - impossibile creare gestore log"), 3);
        // Leaves b_show_error_message and s_last_error at their member defaults.
        return;
    }
    try {
        b_show_error_message = false;
        s_last_error.clear();
    } catch (...) {
        show_error_message(prefix + QStringLiteral(": eccezione"), 3);
    }
}

Tzt_wrap_quenbrik::~Tzt_wrap_quenbrik()
{
    // Signing out needs the server object, so it comes before the release. The log is stopped
    // last, so the release's own lines can still be written.
    disconnetti();
    releaseServerObject();
    try {
        if (quenbrik_log)
            quenbrik_log->stop();
    } catch (...) {
    }
    quenbrik_log.reset();
}

bool Tzt_wrap_quenbrik::init(const QString &s_sw_chiamante, const QString &s_id_applicazione)
{
    const QString prefix = prefixOf("init");
    Call call(*this);
    bool result = true;
    try {
        _s_sw_chiamante = s_sw_chiamante;
        _s_id_applicazione = s_id_applicazione;
        // Assigns a fresh object. _start calls this only after _stop has released the previous
        // one.
        ole_quenbrik = OleVariant(platform::automation::createOleObject(kProgId));
        writeLog(QStringLiteral("ole_quenbrik := CreateOleObject('") + kProgId + QStringLiteral("');"));
        OleArgs none;
        ole_quenbrik.toDispatch()->invoke(QStringLiteral("new"), none);
        writeLog(QStringLiteral("ole_quenbrik.new();"));
    } catch (...) {
        show_error_message(prefix + QStringLiteral(": eccezione"), 3);
        result = false;
    }
    return result;
}

bool Tzt_wrap_quenbrik::connetti(const QString &s_username, const QString &s_password)
{
    const QString prefix = prefixOf("connetti");
    Call call(*this);
    try {
        _s_username = s_username;
        _s_password = s_password;
        // The server takes both arguments by reference and may rewrite them; the stored
        // credentials are read back from args afterwards, and _start reuses them later.
        OleArgs args{OleVariant(_s_username), OleVariant(_s_password)};
        const OleVariant reply = ole_quenbrik.toDispatch()->invoke(QStringLiteral("connetti"), args);
        _s_username = args.value(0).toString();
        _s_password = args.value(1).toString();
        const QString text = reply.toString();
        writeLog(callText(QStringLiteral("connetti"), {_s_username, kMaskedPassword}) + QStringLiteral(" = ")
                 + text + QLatin1Char(';'));
        // An empty reply means success. Any text is treated as the server's refusal.
        if (!tools::is_blank(text)) {
            is_connected = false;
            show_error_message(prefix + QStringLiteral(": errore in connessione"), 3);
            return false;
        }
        is_connected = true;
    } catch (...) {
        is_connected = false;
        show_error_message(prefix + QStringLiteral(": eccezione"), 3);
        return false;
    }
    try {
        // Not tested here: an empty handle is mended by get_hl_professionista.
        s_hl_prof = new_object(QStringLiteral("i_professionista"), QString());
    } catch (...) {
        show_error_message(prefix + QStringLiteral(": eccezione in new_object()"), 3);
        return false;
    }
    return true;
}

bool Tzt_wrap_quenbrik::disconnetti()
{
    Call call(*this);
    // Signs out only when connected and always returns true. An exception from the server leaves
    // is_connected set.
    if (is_connected) {
        try {
            invokeOmitted(QStringLiteral("disconnetti"));
            writeLog(QStringLiteral("ole_quenbrik.disconnetti();"));
            is_connected = false;
        } catch (...) {
        }
    }
    return true;
}

QString Tzt_wrap_quenbrik::get_hl_professionista()
{
    const QString prefix = prefixOf("get_hl_professionista");
    Call call(*this);
    // The check may already reconnect. A blank handle after it still forces the full restart
    // below.
    if (!verifica_connessione())
        return QString();
    try {
        if (tools::is_blank(s_hl_prof)) {
            // _stop releases the server object and _start rebuilds it; the connetti inside _start
            // sets s_hl_prof again.
            _stop();
            _start();
            if (tools::is_blank(s_hl_prof)) {
                show_error_message(prefix + QStringLiteral(": problemi nella connessione al quenbrik.exe"), 3);
                return QString();
            }
            // Type 1 is stored as an Info text, so after a successful restart get_last_error still
            // returns this notice.
            show_error_message(prefix + QStringLiteral(": effettuato riavvio automatico del quenbrik.exe"), 1);
        }
        return s_hl_prof;
    } catch (...) {
        show_error_message(prefix + QStringLiteral(": eccezione in new_object()"), 3);
        return QString();
    }
}

void Tzt_wrap_quenbrik::set_show_error_message(bool _b_show_error_message)
{
    b_show_error_message = _b_show_error_message;
}

void Tzt_wrap_quenbrik::show_error_message(const QString &s_msg_err, qint32 i_type)
{
    QString text;
    // Type 1 gives "Info", 2 gives "Warning", and any other value gives "Error"; the bridge passes
    // 3 for errors.
    switch (i_type) {
    case 1: text = QStringLiteral("Info  -  "); break;
    case 2: text = QStringLiteral("Warning  -  "); break;
    default: text = QStringLiteral("Error  -  "); break;
    }
    text += s_msg_err;
    if (b_show_error_message) {
        try {
            platform::MessageBoxRequest box;
            box.text = text;
            box.caption = QGuiApplication::applicationDisplayName();
            box.flags = platform::mb::OK;
            platform::ui().messageBox(box);
        } catch (...) {
        }
    }
    // Stored whether or not a box is shown, overwriting the previous message; only the latest one
    // survives.
    s_last_error = text;
}

QString Tzt_wrap_quenbrik::get_last_error()
{
    QString text;
    // The swap hands out the message and empties the member, so a second call without a new error
    // returns an empty string.
    text.swap(s_last_error);
    return text;
}

bool Tzt_wrap_quenbrik::select_single(const QString &s_id)
{
    return flagOperation(QStringLiteral("select_single"), {s_id});
}

qint32 Tzt_wrap_quenbrik::carica(const QString &s_parametri, const QString &s_ordinamento)
{
    // Stays 0 when the connection check or the call fails, the same value a load of zero records
    // returns.
    qint32 result = 0;
    callPattern(prefixOf("carica"), [&] {
        QStringList texts{s_parametri, s_ordinamento};
        const qint32 count = invokeTexts(QStringLiteral("carica"), texts).toInt();
        // Built only while logging; texts holds the values the server wrote back into the
        // arguments.
        writeLog([&] {
            return callText(QStringLiteral("carica"), texts) + QStringLiteral(" = ") + QString::number(count)
                + QLatin1Char(';');
        });
        result = count;
    });
    return result;
}

bool Tzt_wrap_quenbrik::skip()
{
    return callPattern(prefixOf("skip"), [&] {
        invokeOmitted(QStringLiteral("skip"));
        writeLog(QStringLiteral("ole_quenbrik.skip();"));
    });
}

QString Tzt_wrap_quenbrik::leggi_attributo(const QString &s_attributo)
{
    return textOperation(QStringLiteral("leggi_attributo"), {s_attributo});
}

QString Tzt_wrap_quenbrik::utente_leggi_attributo(const QString &s_attributo)
{
    return textOperation(QStringLiteral("utente_leggi_attributo"), {s_attributo});
}

bool Tzt_wrap_quenbrik::set_opzione(const QString &s_soggetto, const QString &s_opzione, const QString &s_valore)
{
    return flagOperation(QStringLiteral("set_opzione"), {s_soggetto, s_opzione, s_valore});
}

QString Tzt_wrap_quenbrik::get_opzione(const QString &s_soggetto, const QString &s_opzione)
{
    return textOperation(QStringLiteral("get_opzione"), {s_soggetto, s_opzione});
}

QString Tzt_wrap_quenbrik::new_object(const QString &s_classe, const QString &s_parametro_1)
{
    return textOperation(QStringLiteral("new_object"), {s_classe, s_parametro_1});
}

QString Tzt_wrap_quenbrik::call_method_pipe(const QString &s_handle, const QString &s_metodo,
                                            const QString &s_lista_parametri)
{
    // The prefix carries the arguments themselves, so the error text shows which call failed.
    const QString prefix = kClassName + QStringLiteral("call_method_pipe(") + s_handle + QStringLiteral(", ")
        + s_metodo + QStringLiteral(", ") + s_lista_parametri + QLatin1Char(')');
    QString result;
    callPattern(prefix, [&] {
        QStringList texts{s_handle, s_metodo, s_lista_parametri};
        const QString reply = invokeTexts(QStringLiteral("call_method_pipe"), texts).toString();
        writeLog([&] {
            return callText(QStringLiteral("call_method_pipe"), texts) + QStringLiteral(" = ") + reply
                + QLatin1Char(';');
        });
        // Taken from texts, so it is the method name as the server left it after the call.
        const QString &metodo = texts.at(1);
        if (metodo == QLatin1String("carica") || metodo == QLatin1String("rowcount")) {
            // A count the caller cannot read is kept as our own error; the reply still goes back.
            tools::take_last_error();
            tools::string2int(reply, 10);
            const bool faulty = tools::is_blank(reply) || !tools::is_blank(tools::take_last_error());
            if (faulty) {
                const QString crlf = QStringLiteral("\r\n");
                show_error_message(prefix + QStringLiteral(": eccezione: ") + crlf + QStringLiteral("s_handle = ")
                                       + texts.at(0) + crlf + QStringLiteral("s_metodo = ") + metodo + crlf
                                       + QStringLiteral("s_lista_parametri = ") + texts.at(2),
                                   3);
            }
        }
        result = reply;
    });
    return result;
}

QString Tzt_wrap_quenbrik::risultato_accertamento(const QString &s_id_accertamento, const QString &s_giorni_indietro)
{
    return textOperation(QStringLiteral("risultato_accertamento"), {s_id_accertamento, s_giorni_indietro});
}

QString Tzt_wrap_quenbrik::destroy_object(const QString &s_classe)
{
    return textOperation(QStringLiteral("destroy_object"), {s_classe});
}

QString Tzt_wrap_quenbrik::sql_into(const QString &s_certificato, const QString &s_sql)
{
    return textOperation(QStringLiteral("sql_into"), {s_certificato, s_sql});
}

bool Tzt_wrap_quenbrik::_start()
{
    const QString prefix = prefixOf("_start");
    try {
        // Reconnection replays stored credentials, so it needs an earlier connetti to have stored
        // non-blank ones.
        if (tools::is_blank(_s_username) || tools::is_blank(_s_password)) {
            is_connected = false;
            show_error_message(prefix + QStringLiteral(": errore (1)"), 3);
            return false;
        }
    } catch (...) {
        show_error_message(prefix + QStringLiteral(": eccezione (1)"), 3);
        return false;
    }
    if (b_in_start) {
        // Only the reconnection already running decides the connection state.
        show_error_message(prefix + QStringLiteral(": errore (2)"), 3);
        return false;
    }
    b_in_start = true;
    bool result = true;
    try {
        // Copies, because connetti rewrites _s_username and _s_password from the server's reply
        // while it still reads its parameters; passing the members themselves would alias them.
        const QString username = _s_username;
        const QString password = _s_password;
        // Short-circuit: connetti is not tried when init fails.
        if (!init(_s_sw_chiamante, _s_id_applicazione) || !connetti(username, password)) {
            is_connected = false;
            show_error_message(prefix + QStringLiteral(": errore (2)"), 3);
            result = false;
        }
    } catch (...) {
        show_error_message(prefix + QStringLiteral(": eccezione (2)"), 3);
        result = false;
    }
    // Reached on both the success and the exception paths, so the guard is always released.
    b_in_start = false;
    return result;
}

bool Tzt_wrap_quenbrik::_stop()
{
    try {
        if (is_connected) {
            disconnetti();
            is_connected = false;
        }
    } catch (...) {
    }
    // Runs whether or not a sign-out took place, so any server object held is dropped.
    releaseServerObject();
    return true;
}

bool Tzt_wrap_quenbrik::verifica_connessione()
{
    // The probe comes first; reconnection runs only when the probe throws.
    return is_on() || _start();
}

bool Tzt_wrap_quenbrik::is_on()
{
    try {
        // The reply is ignored; only whether the call throws matters.
        invokeOmitted(QStringLiteral("get_error"));
        writeLog(QStringLiteral("ole_quenbrik.get_error();"));
        return true;
    } catch (...) {
        return false;
    }
}

bool Tzt_wrap_quenbrik::callPattern(const QString &prefix, const std::function<void()> &serverCall)
{
    // Built before the check, so a reconnection inside it shares this call's foreground window and
    // log reading.
    Call call(*this);
    // Returns false with no message of its own; the message, if any, is the one _start recorded.
    if (!verifica_connessione())
        return false;
    try {
        serverCall();
        return true;
    } catch (...) {
        show_error_message(prefix + QStringLiteral(": eccezione"), 3);
        return false;
    }
}

OleVariant Tzt_wrap_quenbrik::invokeTexts(const QString &method, QStringList &texts)
{
    OleArgs args;
    args.reserve(texts.size());
    for (const QString &text : std::as_const(texts))
        args.append(OleVariant(text));
    OleVariant reply = ole_quenbrik.toDispatch()->invoke(method, args);
    // Reads back by position: the i-th text receives what the server left in the i-th argument.
    for (qsizetype i = 0; i < texts.size(); ++i)
        texts[i] = args.value(i).toString();
    return reply;
}

OleVariant Tzt_wrap_quenbrik::invokeOmitted(const QString &method)
{
    // A single paramNotFound argument passes the method's optional argument as omitted.
    OleArgs args{OleVariant::paramNotFound()};
    return ole_quenbrik.toDispatch()->invoke(method, args);
}

QString Tzt_wrap_quenbrik::textOperation(const QString &method, QStringList texts, LoggedReply logged,
                                         const QString &prefix)
{
    QString result;
    callPattern(prefix.isEmpty() ? kClassName + method + QStringLiteral("()") : prefix, [&] {
        const QString reply = invokeTexts(method, texts).toString();
        writeLog([&] {
            return callText(method, texts)
                + (logged == LoggedReply::Shown ? QStringLiteral(" = ") + reply + QLatin1Char(';') : QStringLiteral(";"));
        });
        result = reply;
    });
    return result;
}

bool Tzt_wrap_quenbrik::flagOperation(const QString &method, QStringList texts, const QString &prefix)
{
    // The server's reply is discarded; true means only that the call ran without an exception.
    return callPattern(prefix.isEmpty() ? kClassName + method + QStringLiteral("()") : prefix, [&] {
        invokeTexts(method, texts);
        writeLog([&] { return callText(method, texts) + QLatin1Char(';'); });
    });
}

void Tzt_wrap_quenbrik::releaseServerObject()
{
    try {
        // Only a dispatch value is released. An exception in Destroy skips Free and keeps the
        // variant as it is.
        if (ole_quenbrik.type() == OleVariant::Type::Dispatch) {
            invokeOmitted(QStringLiteral("Destroy"));
            writeLog(QStringLiteral("ole_quenbrik.Destroy();"));
            invokeOmitted(QStringLiteral("Free"));
            writeLog(QStringLiteral("ole_quenbrik.Free();"));
            ole_quenbrik = OleVariant();
            writeLog(QStringLiteral("ole_quenbrik := Unassigned;"));
        }
    } catch (...) {
    }
}

void Tzt_wrap_quenbrik::writeLog(const QString &line)
{
    if (logWriting())
        quenbrik_log->writeLine(line);
}

bool Tzt_wrap_quenbrik::logWriting() const
{
    // Inside a call, the reading taken when the call began decides, so for example a switch turned
    // on mid-call writes nothing until the next call. Outside any call, the switch is read on each
    // line.
    return m_callLogOn ? *m_callLogOn && quenbrik_log : quenbrik_log && quenbrik_log->writing();
}
