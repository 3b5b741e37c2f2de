/*
 * Implements the automation object: the constructor fills a name-to-handler table, and invoke
 * wraps each dispatch with call recording, a live-process check, a released-object check and the
 * injected replies of TestControl. Each object keeps the signed-in user, the current record, the
 * patient ids loaded by carica with a cursor position, and a map of host objects by handle;
 * signOut clears all of them together. Records come from process().data(); host objects fill their
 * rows when call_method_pipe "carica" turns a Filter into WHERE conditions. connetti must succeed
 * before any data method, carica comes before skip, and new_object before call_method_pipe.
 */
#include "host/server/hostsession.h"

#include "host/server/hostprotocol.h"
#include "host/server/hostsql.h"

#include <QDate>

using platform::AutomationError;
using platform::OleArgs;
using platform::OleVariant;

namespace hostserver {

namespace {

constexpr qint32 kServerUnavailable = qint32(0x800706BA); // RPC_S_SERVER_UNAVAILABLE

[[noreturn]] void fail(const QString &message) { throw AutomationError(message); }

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// Gives the text form used both for recorded arguments and for matching an injection's subMethod:
// an omitted optional argument reads "<omitted>", other error values "<error>", null "<null>", and
// a value whose toString throws platform::Exception "<object>".
QString describe(const OleVariant &v)
{
    if (v.isError())
        return v.errorCode() == platform::DISP_E_PARAMNOTFOUND ? QStringLiteral("<omitted>") : QStringLiteral("<error>");
    if (v.isNull())
        return QStringLiteral("<null>");
    try {
        return v.toString();
    } catch (const platform::Exception &) {
        return QStringLiteral("<object>");
    }
}

// Applies the "codice" item of a filter to a column holding the patient id.
void restrictToPatient(const Filter &f, const QString &column, QStringList &where, QStringList &binds)
{
    // When recordId leaves `all` true no condition is added and every patient's rows qualify;
    // otherwise the column must equal the returned id.
    bool all = true;
    const QString id = f.recordId(&all);
    if (!all) {
        where << column + QStringLiteral(" = ?");
        binds << id;
    }
}

QString whereClause(const QStringList &where)
{
    // An empty list gives an empty string, so callers can append it unconditionally; {"a = ?", "b
    // = ?"} gives " WHERE a = ? AND b = ?".
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

} // namespace

schema::RecordKind HostObject::kind() const
{
    // The kind chooses the schema table whose columns are selected and whose attribute names
    // leggi_attributo resolves; a professional object reads user records.
    switch (type) {
    case Type::Professional: return schema::RecordKind::User;
    case Type::Vaccine: return schema::RecordKind::Vaccination;
    case Type::VaccineNew: return schema::RecordKind::VaccinationNew;
    case Type::Exemption: return schema::RecordKind::Exemption;
    case Type::Problem: return schema::RecordKind::Problem;
    }
    // Reached only for a value outside the enumeration.
    return schema::RecordKind::Vaccination;
}

ServerObject::ServerObject(std::shared_ptr<Process> process) : m_process(std::move(process))
{
    // Paired with detach in the destructor, so the process knows every live object.
    m_process->attach(this);

    // An argument that arg() gives as an error value, such as an omitted optional one, reads as
    // "", so missing arguments behave like empty texts.
    const auto text = [](const OleArgs &args, int n) {
        const OleVariant v = arg(args, n);
        return v.isError() ? QString() : v.toString();
    };

    // "new" only signs out; it creates nothing.
    addMethod(QStringLiteral("new"), [this](OleArgs &) {
        signOut();
        return OleVariant();
    });
    addMethod(QStringLiteral("connetti"), [this, text](OleArgs &a) { return connetti(text(a, 0), text(a, 1)); });
    addMethod(QStringLiteral("get_error"), [](OleArgs &) { return OleVariant(QString()); });
    addMethod(QStringLiteral("disconnetti"), [this](OleArgs &) {
        signOut();
        return OleVariant();
    });
    // Both names sign out and mark the object released, after which invoke refuses every method
    // except Free.
    for (const char *release : {"Destroy", "Free"}) {
        addMethod(QLatin1String(release), [this](OleArgs &) {
            signOut();
            m_released = true;
            return OleVariant();
        });
    }
    addMethod(QStringLiteral("utente_leggi_attributo"), [this, text](OleArgs &a) {
        ensureSignedIn();
        return OleVariant(m_user.attribute(text(a, 0)));
    });
    for (const char *read : {"leggi_attributo", "leggi_all_attributo"}) {
        addMethod(QLatin1String(read), [this, text](OleArgs &a) {
            ensureSignedIn();
            return OleVariant(m_current.attribute(text(a, 0)));
        });
    }
    addMethod(QStringLiteral("select_single"), [this, text](OleArgs &a) { return selectSingle(text(a, 0)); });
    addMethod(QStringLiteral("carica"), [this, text](OleArgs &a) { return carica(text(a, 0), text(a, 1)); });
    addMethod(QStringLiteral("skip"), [this](OleArgs &) { return skip(); });
    addMethod(QStringLiteral("risultato_accertamento"),
              [this, text](OleArgs &a) { return risultatoAccertamento(text(a, 0), text(a, 1)); });
    addMethod(QStringLiteral("new_object"), [this, text](OleArgs &a) { return newObject(text(a, 0), text(a, 1)); });
    addMethod(QStringLiteral("call_method_pipe"),
              [this, text](OleArgs &a) { return callMethodPipe(text(a, 0), text(a, 1), text(a, 2)); });
    addMethod(QStringLiteral("destroy_object"), [this, text](OleArgs &a) { return destroyObject(text(a, 0)); });
    addMethod(QStringLiteral("get_opzione"), [this](OleArgs &a) { return getOpzione(a); });
    addMethod(QStringLiteral("set_opzione"), [this](OleArgs &a) { return setOpzione(a); });
    // The caller label in the first argument is ignored; only the query is used.
    addMethod(QStringLiteral("sql_into"), [this, text](OleArgs &a) { return sqlInto(text(a, 1)); });
    addFurtherMethods();
}

ServerObject::~ServerObject() { m_process->detach(this); }

OleVariant ServerObject::invoke(const QString &method, OleArgs &args)
{
    Settings &s = settings();
    // Recording comes before the liveness and release checks, so calls that then raise are still
    // recorded.
    if (s.recording) {
        RecordedCall call{method, {}};
        for (const OleVariant &a : std::as_const(args))
            call.arguments << describe(a);
        s.calls << call;
    }
    // A dead process raises with the unavailable code before anything else, get_error included.
    ensureAlive();
    // Free stays callable after release; the name comparison ignores case.
    if (m_released && method.compare(QLatin1String("Free"), Qt::CaseInsensitive) != 0)
        fail(QStringLiteral("oggetto server già rilasciato"));

    int injected = -1;
    if (!s.injections.isEmpty()) {
        const QString lower = method.toLower();
        // The first entry whose method matches and whose subMethod, when set, equals the second
        // argument's described text wins; subMethod "carica" matches call_method_pipe(h, "Carica",
        // f) but not call_method_pipe(h, "setrow", "1").
        for (int i = 0; i < s.injections.size(); ++i) {
            const Injection &inj = s.injections.at(i);
            if (inj.method != lower)
                continue;
            if (!inj.subMethod.isEmpty() && describe(arg(args, 1)).toLower() != inj.subMethod)
                continue;
            injected = i;
            break;
        }
    }
    if (injected < 0)
        return MethodTableDispatch::invoke(method, args);

    // A copy is taken before the count is decremented and the entry perhaps removed, so it stays
    // usable afterwards; with times 2 the first call leaves 1 and the second removes the entry.
    Injection inj = s.injections.at(injected);
    if (inj.remaining > 0 && --s.injections[injected].remaining == 0)
        s.injections.removeAt(injected);
    // An error injection raises without running the method.
    if (inj.kind == Injection::Kind::Error)
        fail(inj.message);
    // If the real method raises, that exception propagates and the injection's count is already
    // spent.
    MethodTableDispatch::invoke(method, args); // the call still does its work; only the reply changes
    return inj.kind == Injection::Kind::Null ? OleVariant::null() : inj.reply;
}

void ServerObject::ensureAlive() const
{
    if (!m_process->isRunning())
        throw AutomationError(QStringLiteral("Il server RPC non è disponibile."), kServerUnavailable);
}

void ServerObject::ensureSignedIn() const
{
    // m_user stays invalid until a connetti succeeds and again after any sign-out.
    if (!m_user.valid)
        fail(QStringLiteral("nessun utente connesso"));
}

void ServerObject::signOut()
{
    // Clearing m_objects invalidates every handle given out before, so later call_method_pipe or
    // destroy_object calls raise.
    m_user = Record();
    m_current = Record();
    m_loaded.clear();
    m_position = -1;
    m_objects.clear();
}

OleVariant ServerObject::connetti(const QString &user, const QString &password)
{
    // Signing out first means a refused or failed sign-in leaves nobody signed in.
    signOut();
    // Refusals are checked before the database, so the password does not matter.
    const auto refused = settings().refusedUsers.constFind(user.toLower());
    if (refused != settings().refusedUsers.cend())
        return refused.value();
    auto q = process().data().query(
        QStringLiteral("SELECT userid, password_salt, password_hash FROM utenti WHERE username = ?"));
    q.bind(1, user);
    // Unknown user and wrong password give the same text; the password is checked by hashing it
    // with the stored salt and comparing with the stored hash.
    if (user.isEmpty() || !q.next() || schema::passwordHash(q.text(1), password) != q.text(2))
        return QStringLiteral("Nome utente o password non validi");
    const QString userId = q.text(0);
    m_user = process().load(schema::RecordKind::User, userId);
    // The user record becomes current, so leggi_attributo reads user attributes until a patient is
    // selected or loaded.
    m_current = m_user;
    return QString();
}

OleVariant ServerObject::carica(const QString &filter, const QString &order)
{
    ensureSignedIn();
    const Filter f = Filter::parse(filter);
    // Limits the filter to these value items and to the two flags.
    f.requireOnly({QStringLiteral("codice"), QStringLiteral("titolare"), QStringLiteral("alla_data"),
                   QStringLiteral("tipo_di_convenzione")},
                  {QStringLiteral("non_deceduti"), QStringLiteral("non_revocati")});
    QStringList where, binds;
    restrictToPatient(f, QStringLiteral("id_paziente_zt"), where, binds);
    if (f.has(QStringLiteral("titolare"))) {
        where << QStringLiteral("titolare = ?");
        binds << f.value(QStringLiteral("titolare"));
    }
    if (f.has(QStringLiteral("tipo_di_convenzione"))) {
        where << QStringLiteral("upper(convenzione_ssn) = upper(?)");
        binds << f.value(QStringLiteral("tipo_di_convenzione"));
    }
    // Registered by the end of the period; alive and not revoked on that day (today without one):
    // a registration counts on its first and on its last day.
    const QString end = f.has(QStringLiteral("alla_data")) ? f.date(QStringLiteral("alla_data")) : QString();
    // With an end day D a patient counts when data_scelta is empty or not after D; deaths and
    // revocations are checked against D, or today without one, using >=, so dying on that day
    // still counts. The dates are compared as text, which orders correctly only in the yyyy-MM-dd
    // form.
    if (!end.isEmpty()) {
        where << QStringLiteral("(data_scelta = '' OR data_scelta <= ?)");
        binds << end;
    }
    const QString limit = end.isEmpty() ? today() : end;
    if (f.flag(QStringLiteral("non_deceduti"))) {
        where << QStringLiteral("(data_decesso = '' OR data_decesso >= ?)");
        binds << limit;
    }
    if (f.flag(QStringLiteral("non_revocati"))) {
        where << QStringLiteral("(data_revoca = '' OR data_revoca >= ?)");
        binds << limit;
    }
    QString orderBy;
    const QString o = order.trimmed().toLower();
    // Order is "alfabetico" in any case, or empty for id order; the id is the last sort key so
    // equal names keep a stable order. Any other text raises before the query runs.
    if (o == QLatin1String("alfabetico"))
        orderBy = QStringLiteral(" ORDER BY cognome COLLATE NOCASE, nome COLLATE NOCASE, id_paziente_zt");
    else if (o.isEmpty())
        orderBy = QStringLiteral(" ORDER BY id_paziente_zt");
    else
        fail(QStringLiteral("ordinamento non riconosciuto: '%1'").arg(order));

    auto q = process().data().query(QStringLiteral("SELECT id_paziente_zt FROM pazienti") + whereClause(where) + orderBy);
    q.bindAll(binds);
    // The new result replaces the old list; the first patient becomes current, and an empty result
    // leaves an invalid current record, so the user record is no longer current.
    m_loaded.clear();
    while (q.next())
        m_loaded << q.text(0);
    m_position = 0;
    m_current = m_loaded.isEmpty() ? Record() : process().load(schema::RecordKind::Patient, m_loaded.first());
    return QString::number(m_loaded.size());
}

OleVariant ServerObject::skip()
{
    ensureSignedIn();
    // The position stops at size, one past the last patient; with two loaded, the first skip gives
    // the second and the next ones leave no current record. Before any carica the position goes
    // from -1 to 0 over an empty list, so nothing is current.
    if (m_position < m_loaded.size())
        ++m_position;
    m_current = m_position >= 0 && m_position < m_loaded.size()
                    ? process().load(schema::RecordKind::Patient, m_loaded.at(m_position))
                    : Record();
    return OleVariant();
}

OleVariant ServerObject::selectSingle(const QString &key)
{
    ensureSignedIn();
    bool ok = false;
    // A malformed key raises; a well-formed one replaces the current record with whatever load
    // returns for that id.
    const QString id = fromHexKey(key.trimmed(), &ok);
    if (!ok)
        fail(QStringLiteral("chiave non valida: '%1'").arg(key));
    m_current = process().load(schema::RecordKind::Patient, id);
    return OleVariant();
}

OleVariant ServerObject::risultatoAccertamento(const QString &id, const QString &daysBack)
{
    ensureSignedIn();
    bool ok = false;
    // A non-numeric count raises even when no patient is current; a negative count applies no date
    // limit, and 30 keeps results dated on or after today minus 30 days.
    const int days = daysBack.trimmed().toInt(&ok);
    if (!ok)
        fail(QStringLiteral("numero di giorni non valido: '%1'").arg(daysBack));
    // Right after connetti the current record is the user, so this answers "".
    if (!m_current.valid || m_current.kind != schema::RecordKind::Patient)
        return QString();
    QString sql = QStringLiteral("SELECT risultato FROM accertamenti WHERE id_paziente_zt = ? AND codice_accertamento = ?");
    QStringList binds{m_current.attribute(QStringLiteral("id_paziente_zt")), id};
    if (days >= 0) {
        sql += QStringLiteral(" AND data >= ?");
        binds << QDate::currentDate().addDays(-days).toString(QStringLiteral("yyyy-MM-dd"));
    }
    // The latest date wins, and the higher id breaks a tie on the same day.
    auto q = process().data().query(sql + QStringLiteral(" ORDER BY data DESC, id DESC LIMIT 1"));
    q.bindAll(binds);
    return q.next() ? q.text(0) : QString();
}

OleVariant ServerObject::newObject(const QString &cls, const QString &parameter)
{
    ensureSignedIn();
    HostObject object;
    const QString c = cls.trimmed().toLower();
    if (c == QLatin1String("i_professionista")) {
        object.type = HostObject::Type::Professional;
        // One row holding the signed-in user's values is ready at once, without a query; a later
        // carica replaces it.
        object.rows << m_user.values;
        object.current = 0;
    } else if (c == QLatin1String("i_hl_dataset")) {
        const QString p = parameter.trimmed().toLower();
        if (p == QLatin1String("vaccino"))
            object.type = HostObject::Type::Vaccine;
        else if (p == QLatin1String("esenzione"))
            object.type = HostObject::Type::Exemption;
        else if (p == QLatin1String("problema"))
            object.type = HostObject::Type::Problem;
        else
            fail(QStringLiteral("dataset non riconosciuto: '%1'").arg(parameter));
    } else if (c == QLatin1String("i_vaccino")) {
        // On an older server no object and no handle are made.
        if (!process().isNewer())
            return QString(); // older servers do not know the class
        object.type = HostObject::Type::VaccineNew;
    } else {
        fail(QStringLiteral("classe non riconosciuta: '%1'").arg(cls));
    }
    // Handles are kept per server object, so a handle made by another server object is unknown
    // here.
    const QString handle = process().nextHandle();
    m_objects.insert(handle, object);
    return handle;
}

OleVariant ServerObject::callMethodPipe(const QString &handle, const QString &method, const QString &parameter)
{
    ensureSignedIn();
    const auto it = m_objects.find(handle);
    if (it == m_objects.end())
        fail(QStringLiteral("handle non valido: '%1'").arg(handle));
    HostObject &object = it.value();
    const QString m = method.trimmed().toLower();
    if (m == QLatin1String("carica"))
        return QString::number(loadObjectRows(object, parameter));
    if (m == QLatin1String("rowcount"))
        return QString::number(object.rows.size());
    if (m == QLatin1String("setrow")) {
        bool ok = false;
        const int row = parameter.trimmed().toInt(&ok);
        if (!ok)
            fail(QStringLiteral("numero di riga non valido: '%1'").arg(parameter));
        // Rows are 1-based; with three rows, setrow 3 selects index 2, while 0 or 4 leaves no
        // current row, so leggi_attributo answers "".
        object.current = row >= 1 && row <= object.rows.size() ? row - 1 : -1;
        return QString();
    }
    if (m == QLatin1String("leggi_attributo")) {
        if (object.current < 0)
            return QString();
        // A temporary valid Record of the object's kind reuses the record's attribute lookup on
        // the current row.
        return Record{object.kind(), object.rows.at(object.current), true}.attribute(parameter);
    }
    // fail never returns, so no return statement follows.
    fail(QStringLiteral("metodo non riconosciuto: '%1'").arg(method));
}

int ServerObject::loadObjectRows(HostObject &object, const QString &filterText)
{
    const Filter f = Filter::parse(filterText);
    const schema::RecordTable &t = schema::table(object.kind());
    QStringList where, binds;
    QString sql;
    switch (object.type) {
    case HostObject::Type::Professional: {
        f.requireOnly({QStringLiteral("userid")}, {});
        QString id = f.value(QStringLiteral("userid")).trimmed();
        // A 7-character user id travels in hex form; any other id as it is.
        bool hex = false;
        // The decoded id replaces the given one only when it decodes, has seven characters and
        // names an existing user; otherwise the text is used as given. Without a userid item every
        // user is listed.
        const QString decoded = fromHexKey(id, &hex);
        if (hex && decoded.size() == 7 && process().load(schema::RecordKind::User, decoded).valid)
            id = decoded;
        if (f.has(QStringLiteral("userid"))) {
            where << QStringLiteral("userid = ?");
            binds << id;
        }
        sql = QStringLiteral("SELECT %1 FROM utenti%2 ORDER BY userid").arg(t.selectList(), whereClause(where));
        break;
    }
    case HostObject::Type::Vaccine:
    case HostObject::Type::VaccineNew: {
        f.requireOnly({QStringLiteral("codice"), QStringLiteral("titolare"), QStringLiteral("esecutore"),
                       QStringLiteral("dalla_data"), QStringLiteral("alla_data")},
                      {QStringLiteral("filtro_quorvel_eseguiti")});
        restrictToPatient(f, QStringLiteral("v.id_paziente_zt"), where, binds);
        QString join;
        if (f.has(QStringLiteral("titolare"))) {
            // The join is added only for the titolare item; the "v" alias keeps the vaccination
            // columns unambiguous once pazienti is joined.
            join = QStringLiteral(" JOIN pazienti p ON p.id_paziente_zt = v.id_paziente_zt");
            where << QStringLiteral("p.titolare = ?");
            binds << f.value(QStringLiteral("titolare"));
        }
        if (f.has(QStringLiteral("esecutore"))) {
            where << QStringLiteral("v.id_inoculatore_zt = ?");
            binds << f.value(QStringLiteral("esecutore"));
        }
        if (f.has(QStringLiteral("dalla_data"))) {
            where << QStringLiteral("v.data_esecuzione >= ?");
            binds << f.date(QStringLiteral("dalla_data"));
        }
        if (f.has(QStringLiteral("alla_data"))) {
            where << QStringLiteral("v.data_esecuzione <= ?");
            binds << f.date(QStringLiteral("alla_data"));
        }
        // Recorded vaccinations, refusals included; planned ones are left out.
        if (f.flag(QStringLiteral("filtro_quorvel_eseguiti")))
            where << QStringLiteral("v.eseguita = 1");
        sql = QStringLiteral("SELECT %1 FROM vaccinazioni v%2%3 ORDER BY v.data_esecuzione, v.id_vaccino_zt")
                  .arg(t.selectList(QStringLiteral("v")), join, whereClause(where));
        break;
    }
    case HostObject::Type::Exemption:
        f.requireOnly({QStringLiteral("codice")}, {QStringLiteral("filtro_esenzioni_non_scadute")});
        restrictToPatient(f, QStringLiteral("id_paziente_zt"), where, binds);
        if (f.flag(QStringLiteral("filtro_esenzioni_non_scadute"))) {
            where << QStringLiteral("(data_scadenza = '' OR data_scadenza >= ?)");
            // Not expired means an empty expiry date or one from today on.
            binds << today();
        }
        sql = QStringLiteral("SELECT %1 FROM esenzioni%2 ORDER BY data_inizio, id").arg(t.selectList(), whereClause(where));
        break;
    case HostObject::Type::Problem:
        f.requireOnly({QStringLiteral("codice")}, {QStringLiteral("filtro_attivi")});
        restrictToPatient(f, QStringLiteral("id_paziente_zt"), where, binds);
        if (f.flag(QStringLiteral("filtro_attivi")))
            where << QStringLiteral("attivo = 1");
        sql = QStringLiteral("SELECT %1 FROM problemi%2 ORDER BY data_inizio, id").arg(t.selectList(), whereClause(where));
        break;
    }
    auto q = process().data().query(sql);
    q.bindAll(binds);
    // Earlier rows are replaced, and the cursor moves to the first row, or -1 when nothing
    // matched.
    object.rows.clear();
    while (q.next())
        object.rows << q.row();
    object.current = object.rows.isEmpty() ? -1 : 0;
    return int(object.rows.size());
}

OleVariant ServerObject::destroyObject(const QString &handle)
{
    // There is no sign-in check, but sign-out empties the map, so without a user every handle
    // raises.
    if (!m_objects.remove(handle))
        fail(QStringLiteral("handle non valido: '%1'").arg(handle));
    return QString();
}

namespace {
// The given arguments (an omitted optional one ends them).
QStringList presentTexts(const OleArgs &args)
{
    // Stops at the first error value, so a given argument after an omitted one is ignored.
    QStringList out;
    for (const OleVariant &a : args) {
        if (a.isError())
            break;
        out << a.toString();
    }
    return out;
}
} // namespace

OleVariant ServerObject::getOpzione(const OleArgs &args)
{
    ensureSignedIn();
    QStringList a = presentTexts(args);
    // Two texts mean subject and option; an empty code is inserted between them, so ("S", "O")
    // becomes ("S", "", "O") for the three-column lookup.
    if (a.size() == 2)
        a.insert(1, QString());
    if (a.size() != 3)
        fail(QStringLiteral("get_opzione: numero di argomenti errato"));
    auto q = process().data().query(
        QStringLiteral("SELECT valore FROM opzioni WHERE soggetto = ? AND codice = ? AND opzione = ?"));
    q.bindAll(a);
    return q.next() ? q.text(0) : QString();
}

OleVariant ServerObject::setOpzione(const OleArgs &args)
{
    ensureSignedIn();
    QStringList a = presentTexts(args);
    // Three texts get the same empty code; the upsert on subject, code and option means setting an
    // option twice overwrites its value.
    if (a.size() == 3)
        a.insert(1, QString());
    if (a.size() != 4)
        fail(QStringLiteral("set_opzione: numero di argomenti errato"));
    auto q = process().data().query(QStringLiteral(
        "INSERT INTO opzioni (soggetto, codice, opzione, valore) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (soggetto, codice, opzione) DO UPDATE SET valore = excluded.valore"));
    q.bindAll(a);
    // Stepping once runs the statement; its result is not used.
    q.next();
    return OleVariant();
}

OleVariant ServerObject::sqlInto(const QString &query)
{
    ensureSignedIn();
    // The query is translated for SQLite and run on process().queries(); only statements that read
    // are allowed, and the answer is the first column of the first row.
    auto q = process().queries().query(sql::toSqlite(query));
    if (!q.isReadOnly())
        fail(QStringLiteral("sql_into: ammesse solo interrogazioni"));
    return q.next() ? q.text(0) : QString();
}

} // namespace hostserver
