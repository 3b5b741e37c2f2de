/*
 * Builds a host installation folder: a fresh SQLite database created from the host schema and
 * filled row by row, placeholder server files, and a registry file. The constructor deletes any
 * existing database and runs the schema statements, so the add methods can be called straight
 * away. Callers may bracket many inserts with beginBulk and endBulk so they share one transaction.
 * Version strings, the log switch and registry values are only kept in the private state until
 * writeInstallation writes the files. useRegistryFile then points the platform registry at a
 * written file.
 */
#include "host/demo/hostbuilder.h"

#include "host/server/hostschema.h"

#include "platform/exception.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <sqlite3.h>

namespace hostdemo {

namespace {

// Appends SQLite's latest error message for `db` to `what`; with a null handle the text "no
// database" is used instead.
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw platform::Exception(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(db ? sqlite3_errmsg(db) : "no database")));
}

// Truncates any existing file and returns true only if the file opened and every byte was written.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Backslashes are escaped before quotes, so the backslashes added for quotes are not doubled
// again: a"b\c becomes "a\"b\\c".
QString regQuote(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace

// `db` is owned here and closed by the destructor. `nextVaccination` numbers generated vaccination
// ids. `registryValues` keeps setRegistryValue calls in call order.
struct HostBuilder::Private {
    QString folder;
    sqlite3 *db = nullptr;
    int nextVaccination = 1;
    QString serverVersion = QStringLiteral("13.39.46.128");
    QString xmlDllVersion = QStringLiteral("2.0.1.11");
    bool log = true;
    QList<std::tuple<QString, QString, QString>> registryValues;

    // Prepares `sql`, binds each value as text to parameters 1..n in order, and runs the statement
    // once. Flags therefore arrive as the strings "1" and "0".
    void insert(const QString &sql, const QStringList &values)
    {
        if (!db)
            fail(db, QStringLiteral("database closed"));
        sqlite3_stmt *stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
            fail(db, sql);
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray v = values.at(i).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `v` is
            // destroyed at the end of each loop iteration.
            sqlite3_bind_text(stmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(stmt);
        // The statement is finalized before the result is checked, so it is released even when
        // fail throws.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            fail(db, sql);
    }

    // Table and column names are spliced into the SQL text and only the values are bound. For
    // example, columns {a, b} give INSERT INTO t (a, b) VALUES (?, ?).
    void insertRow(const QString &table, const QStringList &columns, const QStringList &values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               values);
    }
};

HostBuilder::HostBuilder(const QString &folder) : d(std::make_unique<Private>())
{
    // The path is made absolute and clean, with a trailing slash, so the path getters can append
    // file names directly.
    d->folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    if (!QDir().mkpath(d->folder))
        throw platform::Exception(QStringLiteral("cannot create %1").arg(d->folder));
    // Deleting the old file means each build starts from an empty database rather than adding to
    // earlier rows.
    QFile::remove(databasePath());
    if (sqlite3_open_v2(databasePath().toUtf8().constData(), &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        fail(d->db, QStringLiteral("cannot create %1").arg(databasePath()));
    exec(hostserver::schema::createStatements());
}

HostBuilder::~HostBuilder()
{
    if (d->db)
        sqlite3_close(d->db);
}

QString HostBuilder::folder() const { return d->folder; }
QString HostBuilder::databasePath() const { return d->folder + QStringLiteral("quenbrik.db"); }
QString HostBuilder::registryFile() const { return d->folder + QStringLiteral("registry.reg"); }
sqlite3 *HostBuilder::database() { return d->db; }

// sqlite3_exec can run several statements from one string. Its error text is copied before being
// freed. With no database `error` stays null, and the message becomes "database closed".
void HostBuilder::exec(const QString &sql)
{
    char *error = nullptr;
    if (!d->db || sqlite3_exec(d->db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "database closed");
        sqlite3_free(error);
        throw platform::Exception(message);
    }
}

// Without these calls every insert commits on its own. A COMMIT with no open transaction makes
// SQLite fail, and exec then throws.
void HostBuilder::beginBulk() { exec(QStringLiteral("BEGIN")); }
void HostBuilder::endBulk() { exec(QStringLiteral("COMMIT")); }

void HostBuilder::addUser(const User &u)
{
    // The salt comes from the user id and the stored hash from salt plus password; the plain
    // password itself is not written.
    const QString salt = hostserver::schema::passwordSalt(u.userId);
    d->insertRow(QStringLiteral("utenti"),
                 {QStringLiteral("userid"), QStringLiteral("username"), QStringLiteral("password_salt"),
                  QStringLiteral("password_hash"), QStringLiteral("tipo_zorpa"), QStringLiteral("nome"),
                  QStringLiteral("cognome"), QStringLiteral("codice_fiscale"), QStringLiteral("codice_regione"),
                  QStringLiteral("codice_regionale"), QStringLiteral("asl_di_convenzione")},
                 {u.userId, u.username, salt, hostserver::schema::passwordHash(salt, u.password), u.tipo, u.nome,
                  u.cognome, u.codiceFiscale, u.codiceRegione, u.codiceRegionale, u.asl});
}

void HostBuilder::addPatient(const Patient &p)
{
    d->insertRow(QStringLiteral("pazienti"),
                 {QStringLiteral("id_paziente_zt"), QStringLiteral("codice_fiscale"), QStringLiteral("cognome"),
                  QStringLiteral("nome"), QStringLiteral("sesso"), QStringLiteral("data_nascita"),
                  QStringLiteral("titolare"), QStringLiteral("convenzione_ssn"), QStringLiteral("data_scelta"),
                  QStringLiteral("data_revoca"), QStringLiteral("data_decesso"), QStringLiteral("telefono"),
                  QStringLiteral("telefono_cellulare"), QStringLiteral("email"), QStringLiteral("via_piazza"),
                  QStringLiteral("numero_civico"), QStringLiteral("cap"), QStringLiteral("comune"),
                  QStringLiteral("sigla_provincia"), QStringLiteral("residenza_comune")},
                 {p.id, p.codiceFiscale, p.cognome, p.nome, p.sesso, p.dataNascita, p.titolare, p.convenzioneSsn,
                  p.dataScelta, p.dataRevoca, p.dataDecesso, p.telefono, p.cellulare, p.email, p.via, p.civico, p.cap,
                  p.comune, p.siglaProvincia, p.residenzaComune});
}

QString HostBuilder::addVaccination(const Vaccination &v)
{
    // An empty id gets the next generated one: V000001, then V000002, padded to six digits.
    // Explicit ids do not advance the counter. The id is returned so callers can refer to the row.
    const QString id = v.id.isEmpty() ? QStringLiteral("V%1").arg(d->nextVaccination++, 6, 10, QLatin1Char('0')) : v.id;
    d->insertRow(QStringLiteral("vaccinazioni"),
                 {QStringLiteral("id_vaccino_zt"),
                  QStringLiteral("id_paziente_zt"),
                  QStringLiteral("eseguita"),
                  QStringLiteral("codice_zt_vaccino"),
                  QStringLiteral("data_esecuzione"),
                  QStringLiteral("vaccino_flag_vari"),
                  QStringLiteral("codice_no_vax"),
                  QStringLiteral("codice_minsan"),
                  QStringLiteral("nome_farmaco"),
                  QStringLiteral("lotto_e_scadenza"),
                  QStringLiteral("lotto"),
                  QStringLiteral("data_scadenza_lotto"),
                  QStringLiteral("numero_richiamo"),
                  QStringLiteral("breve_nota_vaccino"),
                  QStringLiteral("id_inoculatore_zt"),
                  QStringLiteral("luogo_esecuzione"),
                  QStringLiteral("vaccino_fornito_da_asl"),
                  QStringLiteral("codice_zt_categoria_rischio_vaccino"),
                  QStringLiteral("nome_categoria_rischio_vaccino"),
                  QStringLiteral("codice_zt_categoria_rischio_vaccino_sani"),
                  QStringLiteral("codice_reg_zt_categoria_rischio_vaccino_sani"),
                  QStringLiteral("descrizione_zt_categoria_rischio_vaccino_sani"),
                  QStringLiteral("codice_zt_categoria_rischio_vaccino_cond"),
                  QStringLiteral("codice_reg_zt_categoria_rischio_vaccino_cond"),
                  QStringLiteral("descrizione_zt_categoria_rischio_vaccino_cond")},
                 {id,
                  v.patientId,
                  v.eseguita ? QStringLiteral("1") : QStringLiteral("0"),
                  v.codiceZt,
                  v.dataEsecuzione,
                  v.flagVari,
                  v.codiceNoVax,
                  v.minsan,
                  v.farmaco,
                  v.lottoEScadenza,
                  v.lotto,
                  v.dataScadenzaLotto,
                  v.numeroRichiamo,
                  v.nota,
                  v.inoculatore,
                  v.luogo,
                  v.fornitoAsl,
                  v.categoria,
                  v.categoriaNome,
                  v.sani,
                  v.saniReg,
                  v.saniDescrizione,
                  v.cond,
                  v.condReg,
                  v.condDescrizione});
    return id;
}

void HostBuilder::addExemption(const Exemption &e)
{
    d->insertRow(QStringLiteral("esenzioni"),
                 {QStringLiteral("id_paziente_zt"), QStringLiteral("codice_zt_esenzione"), QStringLiteral("data_inizio"),
                  QStringLiteral("data_scadenza")},
                 {e.patientId, e.codice, e.dataInizio, e.dataScadenza});
}

void HostBuilder::addProblem(const Problem &p)
{
    d->insertRow(QStringLiteral("problemi"),
                 {QStringLiteral("id_paziente_zt"), QStringLiteral("codice_icd9_cm"), QStringLiteral("nome_problema"),
                  QStringLiteral("data_inizio"), QStringLiteral("attivo")},
                 {p.patientId, p.icd9, p.nome, p.dataInizio, p.attivo ? QStringLiteral("1") : QStringLiteral("0")});
}

void HostBuilder::addExamResult(const ExamResult &r)
{
    d->insertRow(QStringLiteral("accertamenti"),
                 {QStringLiteral("id_paziente_zt"), QStringLiteral("codice_accertamento"), QStringLiteral("data"),
                  QStringLiteral("risultato")},
                 {r.patientId, r.accertamento, r.data, r.risultato});
}

void HostBuilder::addMunicipality(const Municipality &m)
{
    // Every municipality row uses the fixed type "10", with ISTAT code, province, cadastral code
    // and region in code1 to code4.
    d->insertRow(QStringLiteral("comu_diz"),
                 {QStringLiteral("tipo"), QStringLiteral("code1"), QStringLiteral("code2"), QStringLiteral("code3"),
                  QStringLiteral("code4"), QStringLiteral("dbvdescr")},
                 {QStringLiteral("10"), m.istat, m.siglaProvincia, m.catastale, m.regione, m.nome});
}

void HostBuilder::addAttribute(const QString &tabella, const QString &attributo, const QString &codice,
                               const QString &valore, const QString &regione)
{
    d->insertRow(QStringLiteral("tbl_attributi"),
                 {QStringLiteral("tabella"), QStringLiteral("attributo"), QStringLiteral("codice"), QStringLiteral("valore"),
                  QStringLiteral("regione")},
                 {tabella, attributo, codice, valore, regione});
}

void HostBuilder::addVaccineType(const QString &codice, const QString &descrizione)
{
    d->insertRow(QStringLiteral("tab_vac"), {QStringLiteral("co_vaccino"), QStringLiteral("vac_descr")},
                 {codice, descrizione});
}

void HostBuilder::setOption(const QString &soggetto, const QString &opzione, const QString &valore)
{
    // `codice` is always the empty string. OR REPLACE overwrites a row that conflicts on a unique
    // key instead of failing.
    d->insert(QStringLiteral("INSERT OR REPLACE INTO opzioni (soggetto, codice, opzione, valore) VALUES (?, '', ?, ?)"),
              {soggetto, opzione, valore});
}

// After this, addAttribute throws because the statement no longer prepares.
void HostBuilder::dropAttributeTable() { exec(QStringLiteral("DROP TABLE tbl_attributi")); }

// These values take effect only on the next writeInstallation call.
void HostBuilder::setServerVersion(const QString &version) { d->serverVersion = version; }
void HostBuilder::setXmlDllVersion(const QString &version) { d->xmlDllVersion = version; }
void HostBuilder::setLogSwitch(bool on) { d->log = on; }

void HostBuilder::setRegistryValue(const QString &key, const QString &name, const QString &value)
{
    // Entries are not merged here: two calls with the same key and name both produce a line.
    d->registryValues.append({key, name, value});
}

void HostBuilder::writeInstallation()
{
    const QString &f = d->folder;
    // Writes a fixed text file. It deletes any old .version file first, so an empty version leaves
    // no .version file behind rather than a stale one.
    const auto placeholder = [&](const QString &name, const QString &version) {
        if (!writeText(f + name, QByteArrayLiteral("Zeltraco placeholder\n")))
            throw platform::Exception(QStringLiteral("cannot write %1").arg(f + name));
        QFile::remove(f + name + QStringLiteral(".version"));
        if (!version.isEmpty() && !writeText(f + name + QStringLiteral(".version"), version.toUtf8() + '\n'))
            throw platform::Exception(QStringLiteral("cannot write %1.version").arg(f + name));
    };
    placeholder(QStringLiteral("quenbrik.exe"), d->serverVersion);
    placeholder(QStringLiteral("zorpaxml.dll"), d->xmlDllVersion);

#ifdef ZT_RUNTIME_DIR
    // When the build defines a runtime directory, any existing libraries found there are copied
    // in. The destination is removed first because QFile::copy does not overwrite an existing
    // file.
    for (const char *name : {"libzorpaapi.so", "libexpzorpa.so"}) {
        const QString library = QStringLiteral(ZT_RUNTIME_DIR "/") + QLatin1String(name);
        if (QFile::exists(library)) {
            QFile::remove(f + QLatin1String(name));
            QFile::copy(library, f + QLatin1String(name));
        }
    }
#endif
    QDir().mkpath(f + QStringLiteral("Temp"));

    // Keys of the registry file in order of first appearance.
    QList<std::pair<QString, QStringList>> keys;
    // Groups lines by registry key, comparing keys without regard to case. Each section keeps the
    // spelling and position of its first appearance. For example, adding "A\b" and then "a\B" puts
    // both lines under [..\A\b].
    const auto add = [&keys](const QString &key, const QString &line) {
        for (auto &k : keys) {
            if (k.first.compare(key, Qt::CaseInsensitive) == 0) {
                k.second << line;
                return;
            }
        }
        keys.append({key, {line}});
    };
    add(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZELTRACO.EXE"),
        QStringLiteral("\"Path\"=%1").arg(regQuote(f + QLatin1Char(';'))));
    add(QStringLiteral("SOFTWARE\\Kelvardine-Fennrow\\zt_gate"),
        QStringLiteral("\"log\"=%1").arg(regQuote(d->log ? QStringLiteral("yes") : QStringLiteral("no"))));
    // Custom values come after the two built-in ones. A custom key equal to a built-in key in any
    // case adds its lines to that existing section.
    for (const auto &[key, name, value] : std::as_const(d->registryValues))
        add(key, QStringLiteral("%1=%2").arg(regQuote(name), regQuote(value)));

    // Uses the .reg text header and CRLF line endings. Every key is placed under
    // HKEY_LOCAL_MACHINE, and the text is written as UTF-8.
    QString reg = QStringLiteral("Windows Registry Editor Version 5.00\r\n");
    for (const auto &[key, lines] : std::as_const(keys)) {
        reg += QStringLiteral("\r\n[HKEY_LOCAL_MACHINE\\%1]\r\n").arg(key);
        for (const QString &line : lines)
            reg += line + QStringLiteral("\r\n");
    }
    if (!writeText(registryFile(), reg.toUtf8()))
        throw platform::Exception(QStringLiteral("cannot write %1").arg(registryFile()));
}

void useRegistryFile(const QString &path)
{
    // The environment variable is set before the cache is invalidated, so the next registry read
    // loads the new file instead of cached values.
    qputenv("ZT_REGISTRY_FILE", path.toUtf8());
    platform::registry::invalidateCache();
}

} // namespace hostdemo
