// The methods of the server object beyond those of the campaign reports: attribute writes, XML
// documents of a patient, identification from XML, conditions, free queries and the coded
// extraction; the rest answer a fixed text.
#include "host/server/hostsession.h"

#include "host/server/hostprotocol.h"
#include "host/server/hostsql.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

using platform::AutomationError;
using platform::OleArgs;
using platform::OleVariant;

namespace hostserver {

namespace {

[[noreturn]] void fail(const QString &message) { throw AutomationError(message); }

// True only when the file opens, every byte is written and the flush succeeds; an existing file is
// truncated first.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// A whole number sent as text; raises otherwise.
int number(const QString &text)
{
    // Surrounding spaces are ignored, so " 12 " gives 12, while "", "1.5" or "12a" raise.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        fail(QStringLiteral("numero non valido: '%1'").arg(text));
    return n;
}

// Empty text passes; anything else must be a real day in yyyy-MM-dd form, so a 30th of February
// raises.
void requireDate(const QString &text)
{
    if (!text.isEmpty() && !QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid())
        fail(QStringLiteral("data non valida: '%1'").arg(text));
}

} // namespace

// Each entry reads its own arguments as text and calls the matching member, so the automation
// names live here while the members keep typed parameters.
void ServerObject::addFurtherMethods()
{
    // Reads argument n as text; an argument that arrives as an error variant becomes empty text
    // rather than the error's text.
    const auto text = [](const OleArgs &args, int n) {
        const OleVariant v = arg(args, n);
        return v.isError() ? QString() : v.toString();
    };

    addMethod(QStringLiteral("scrivi_attributo"),
              [this, text](OleArgs &a) { return scriviAttributo(text(a, 0), text(a, 1)); });
    addMethod(QStringLiteral("aggiorna"), [this](OleArgs &) { return aggiorna(); });
    addMethod(QStringLiteral("genera_xml"),
              [this, text](OleArgs &a) { return generaXml(text(a, 0), text(a, 1), text(a, 2)); });
    addMethod(QStringLiteral("genera_xml_extract32k"),
              [this, text](OleArgs &a) { return generaXmlExtract32k(text(a, 0), text(a, 1), text(a, 2)); });
    addMethod(QStringLiteral("identifica_paziente_da_xml"),
              [this, text](OleArgs &a) { return identificaPazienteDaXml(text(a, 0)); });
    // The two condition methods and the SQL methods below use only the second argument; none of
    // them reads the first.
    addMethod(QStringLiteral("stato_conclamato"),
              [this, text](OleArgs &a) { return statoConclamato(text(a, 1), false); });
    addMethod(QStringLiteral("stato_conclamato_data_inizio"),
              [this, text](OleArgs &a) { return statoConclamato(text(a, 1), true); });
    addMethod(QStringLiteral("sql_exec"), [this, text](OleArgs &a) { return sqlExec(text(a, 1)); });
    addMethod(QStringLiteral("sql_dump_string"), [this, text](OleArgs &a) { return OleVariant(sqlDump(text(a, 1))); });
    // Writes the dump as UTF-8 to the file the process hands out next and returns that path; the
    // Temp folder under the server folder is created first, and a failed write raises.
    addMethod(QStringLiteral("sql_dump_file"), [this, text](OleArgs &a) {
        const QString dump = sqlDump(text(a, 1));
        const QString path = process().nextDumpFile();
        QDir().mkpath(process().folder() + QStringLiteral("Temp"));
        if (!writeFile(path, dump.toUtf8()))
            fail(QStringLiteral("impossibile scrivere %1").arg(path));
        return OleVariant(path);
    });
    addMethod(QStringLiteral("estrazione_sql"), [this](OleArgs &a) { return estrazioneSql(a); });
    // All three arguments must be whole numbers; a bad one raises before the extraction store is
    // asked for a piece.
    addMethod(QStringLiteral("mime_getcodedsplit"), [this, text](OleArgs &a) {
        ensureSignedIn();
        return OleVariant(
            process().extractions().piece(number(text(a, 0)), number(text(a, 1)), number(text(a, 2))));
    });
    addMethod(QStringLiteral("mime_distruggi"), [this, text](OleArgs &a) {
        ensureSignedIn();
        process().extractions().drop(number(text(a, 0)));
        return OleVariant();
    });

    // Methods without a behaviour of their own here: a signed-in user gets a fixed reply.
    const auto fixed = [this](const QString &reply) {
        // Each name gets its own closure holding its reply; the sign-in check still runs, so a
        // caller who is not signed in gets an error instead of the reply.
        return [this, reply](OleArgs &) {
            ensureSignedIn();
            return OleVariant(reply);
        };
    };
    for (const char *name :
         {"evento_da_gate", "reportistica_campania", "aggiungi_richiesta_accertamento", "aggiungi_allegato",
          "aggiorna_nota_allegati", "inserisci_descrizione", "importa_catalogo", "inserisci_aggiorna_da_xml",
          "inserisci_esenzione_da_xml", "leggi_variabile_di_protocollo", "inserisci_certificato_con_allegato",
          "rimuovi_da_registro", "tabelle_leggi_attributo_generico", "tabelle_leggi_attributo_generico_plus",
          "tabelle_get_resultset_per_ricerca", "prepare_patient_summary_hl7", "imposta_identificativo_privato_fonte",
          "messaggio_istantaneo", "azione_istantanea", "inserisci_avviso"})
        addMethod(QLatin1String(name), fixed(QString()));
    addMethod(QStringLiteral("giorni_da_ultima_descrizione"), fixed(QStringLiteral("-1")));
}

OleVariant ServerObject::scriviAttributo(const QString &name, const QString &value)
{
    ensureSignedIn();
    if (!m_current.valid || m_current.kind != schema::RecordKind::Patient)
        fail(QStringLiteral("nessun paziente corrente"));
    const schema::RecordTable &t = schema::table(schema::RecordKind::Patient);
    // Unknown names map to -1 and the key column is refused, so the row that aggiorna later
    // updates is still found by its key.
    const int index = t.attributes.value(name, -1);
    if (index < 0 || index == t.keyIndex())
        fail(QStringLiteral("attributo non scrivibile: '%1'").arg(name));
    // The change stays in the in-memory record; nothing reaches the database until aggiorna is
    // called.
    m_current.values[index] = value;
    return OleVariant();
}

OleVariant ServerObject::aggiorna()
{
    ensureSignedIn();
    if (!m_current.valid || m_current.kind != schema::RecordKind::Patient)
        fail(QStringLiteral("nessun paziente corrente"));
    const schema::RecordTable &t = schema::table(schema::RecordKind::Patient);
    // One assignment per non-key column, bound in column order with the key last for the WHERE
    // clause: columns (id, nome, cognome) with key id give "SET nome = ?, cognome = ? WHERE id =
    // ?" bound to nome, cognome, id.
    QStringList assignments, binds;
    for (int i = 0; i < t.columns.size(); ++i) {
        if (i == t.keyIndex())
            continue;
        assignments << t.columns.at(i) + QStringLiteral(" = ?");
        // value() gives empty text for a column the record holds no value for, so a short record
        // writes empty strings instead of failing.
        binds << m_current.values.value(i);
    }
    binds << m_current.values.value(t.keyIndex());
    auto q = process().data().query(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                        .arg(t.table, assignments.join(QStringLiteral(", ")), t.keyColumn));
    q.bindAll(binds);
    q.next();
    return OleVariant();
}

QString ServerObject::patientXml(const QString &type, const QString &parameter)
{
    ensureSignedIn();
    // Only the document type "paziente" is known, matched after trimming and ignoring case.
    if (type.trimmed().toLower() != QLatin1String("paziente"))
        fail(QStringLiteral("tipo di documento non riconosciuto: '%1'").arg(type));
    Record record;
    // An empty parameter means the current record, used only when it is a patient; otherwise the
    // parameter is a hex-encoded key, the form identificaPazienteDaXml returns.
    if (parameter.trimmed().isEmpty()) {
        if (m_current.kind == schema::RecordKind::Patient)
            record = m_current;
    } else {
        bool ok = false;
        const QString id = fromHexKey(parameter.trimmed(), &ok);
        if (!ok)
            fail(QStringLiteral("chiave non valida: '%1'").arg(parameter));
        record = process().load(schema::RecordKind::Patient, id);
    }
    if (!record.valid)
        return QString();

    const schema::RecordTable &t = schema::table(schema::RecordKind::Patient);
    // Attributes are written sorted by name, so a patient with the same values yields the same
    // document.
    QStringList names = t.attributes.keys();
    std::sort(names.begin(), names.end());
    QString body;
    QXmlStreamWriter xml(&body);
    xml.setAutoFormatting(true);
    xml.writeStartElement(QStringLiteral("paziente"));
    xml.writeAttribute(QStringLiteral("id"), record.attribute(QStringLiteral("id")));
    for (const QString &name : std::as_const(names)) {
        xml.writeStartElement(QStringLiteral("attributo"));
        xml.writeAttribute(QStringLiteral("nome"), name);
        xml.writeCharacters(record.attribute(name));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    // The declaration names ISO-8859-1 because the callers encode the text with toLatin1 before
    // writing it.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n") + body + QLatin1Char('\n');
}

// Returns false when no patient is found and true once the file is written; a failed write raises.
OleVariant ServerObject::generaXml(const QString &type, const QString &parameter, const QString &file)
{
    const QString xml = patientXml(type, parameter);
    if (xml.isEmpty())
        return false;
    if (!writeFile(file, xml.toLatin1()))
        fail(QStringLiteral("impossibile scrivere %1").arg(file));
    return true;
}

OleVariant ServerObject::generaXmlExtract32k(const QString &type, const QString &parameter, const QString &file)
{
    const QString xml = patientXml(type, parameter);
    // Text within settings().xmlReplyLimit characters is returned directly and no file is written;
    // longer text goes to the file and its path is returned instead.
    if (xml.size() <= settings().xmlReplyLimit)
        return xml;
    if (!writeFile(file, xml.toLatin1()))
        fail(QStringLiteral("impossibile scrivere %1").arg(file));
    return file;
}

OleVariant ServerObject::identificaPazienteDaXml(const QString &xmlText)
{
    ensureSignedIn();
    QXmlStreamReader xml(xmlText);
    QString fiscalCode;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Accepts either a codice_fiscale element or an attributo element named codice_fiscale,
        // the shape patientXml writes, and stops at the first one found.
        if (xml.name() == QLatin1String("codice_fiscale")
            || (xml.name() == QLatin1String("attributo")
                && xml.attributes().value(QLatin1String("nome")) == QLatin1String("codice_fiscale"))) {
            fiscalCode = xml.readElementText().trimmed();
            break;
        }
    }
    // Only errors met before the code is found raise, because reading stops at the first match.
    if (xml.hasError())
        fail(QStringLiteral("xml non valido: %1").arg(xml.errorString()));
    if (fiscalCode.isEmpty())
        return QString();
    // Compared in upper case on both sides; when several patients share the code the smallest id
    // wins, returned hex-encoded for use as a key parameter.
    auto q = process().data().query(
        QStringLiteral("SELECT id_paziente_zt FROM pazienti WHERE upper(codice_fiscale) = upper(?) ORDER BY id_paziente_zt"));
    q.bind(1, fiscalCode);
    return q.next() ? toHexKey(q.text(0)) : QString();
}

OleVariant ServerObject::statoConclamato(const QString &icd9, bool startDate)
{
    ensureSignedIn();
    if (icd9.trimmed().isEmpty())
        fail(QStringLiteral("patologia assente"));
    // The no-result reply depends on the form: "N" for the yes/no form, empty text for the
    // start-date form; with no current patient it is returned without a query.
    const QString none = startDate ? QString() : QStringLiteral("N");
    if (!m_current.valid || m_current.kind != schema::RecordKind::Patient)
        return none;
    // The code is a prefix, ?2 being used twice: with "250", an active problem coded "250.01"
    // matches, and min() picks its earliest start date.
    auto q = process().data().query(
        QStringLiteral("SELECT min(data_inizio) FROM problemi WHERE id_paziente_zt = ? AND attivo = 1 "
                       "AND substr(codice_icd9_cm, 1, length(?2)) = ?2"));
    q.bind(1, m_current.attribute(QStringLiteral("id_paziente_zt")));
    q.bind(2, icd9.trimmed());
    const QString first = q.next() ? q.text(0) : QString();
    if (startDate)
        return first;
    return first.isEmpty() ? none : QStringLiteral("S");
}

OleVariant ServerObject::sqlExec(const QString &statement)
{
    ensureSignedIn();
    // The statement is translated to SQLite and stepped to the end so every row it yields is
    // consumed; the reply is the change count the data connection then reports, as text.
    auto q = process().data().query(sql::toSqlite(statement));
    while (q.next()) {
    }
    return QString::number(process().data().changes());
}

QString ServerObject::sqlDump(const QString &query)
{
    ensureSignedIn();
    // Runs on the queries connection, not the data one, and refuses any statement the query object
    // does not report as read-only.
    auto q = process().queries().query(sql::toSqlite(query));
    if (!q.isReadOnly())
        fail(QStringLiteral("ammesse solo interrogazioni"));
    QList<QStringList> rows;
    while (q.next())
        rows << q.row();
    // Column names and all rows are laid out by resultText, the same layout estrazioneSql writes
    // to its file.
    return resultText(q.columnNames(), rows);
}

OleVariant ServerObject::estrazioneSql(const OleArgs &args)
{
    ensureSignedIn();
    QStringList a;
    // The five arguments are the query, the two bounds bound to :dalla and :alla, the format and
    // the output file name; error values become empty text.
    for (int i = 0; i < 5; ++i) {
        const OleVariant v = arg(args, i);
        a << (v.isError() ? QString() : v.toString());
    }
    const QString &query = a.at(0), &from = a.at(1), &to = a.at(2), &format = a.at(3);
    const QString fmt = format.trimmed().toLower();
    if (!fmt.isEmpty() && fmt != QLatin1String("csv"))
        fail(QStringLiteral("formato non riconosciuto: '%1'").arg(format));
    requireDate(from);
    requireDate(to);
    // The output is written in the server's own "Temp/" folder, under its file name only.
    const QString name = QString(a.at(4)).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        fail(QStringLiteral("nome file non valido: '%1'").arg(a.at(4)));

    QString text;
    {
        // The block ends the query object's lifetime before the file is written and the extraction
        // is started.
        auto q = process().queries().query(sql::toSqlite(query));
        if (!q.isReadOnly())
            fail(QStringLiteral("ammesse solo interrogazioni"));
        q.bindName(QStringLiteral(":dalla"), from);
        q.bindName(QStringLiteral(":alla"), to);
        QList<QStringList> rows;
        while (q.next())
            rows << q.row();
        text = resultText(q.columnNames(), rows);
    }
    QDir().mkpath(process().folder() + QStringLiteral("Temp"));
    const QString path = process().folder() + QStringLiteral("Temp/") + name;
    if (!writeFile(path, text.toUtf8()))
        fail(QStringLiteral("impossibile scrivere %1").arg(path));
    // The reply is the number the extraction store gives the written file, as text.
    return QString::number(process().extractions().start(path));
}

} // namespace hostserver
