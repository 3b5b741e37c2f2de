/*
 * Defines the host database: the DDL for its tables, and the record tables that map protocol
 * attribute names to the columns selected for each record kind. table() builds the record tables
 * once and indexes them by RecordKind, so the order in makeTables() must follow that enum. User
 * passwords are stored as a salt derived from the user id plus a SHA-256 hash over salt and
 * password.
 */
#include "host/server/hostschema.h"

#include <QCryptographicHash>

#include <utility>

namespace hostserver::schema {

// The text holds many statements, so it has to go through Database::exec; Database::query refuses
// more than one statement per text.
QString createStatements()
{
    // Text columns are NOT NULL with default '', so absent values read back as empty strings, not
    // NULL. vaccinazioni always has the _sani and _cond columns, but only the newer vaccination
    // record table selects them. opzioni keys a value by subject, code and option, so a write for
    // the same three replaces nothing unless done as an upsert. The indexes follow the lookups:
    // patients by titolare then name, vaccinations by patient and date, by date, and by inoculator
    // and date.
    return QStringLiteral(R"SQL(
CREATE TABLE utenti (
    userid TEXT PRIMARY KEY,
    username TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_salt TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    tipo_zorpa TEXT NOT NULL DEFAULT '',
    nome TEXT NOT NULL DEFAULT '',
    cognome TEXT NOT NULL DEFAULT '',
    codice_fiscale TEXT NOT NULL DEFAULT '',
    codice_regione TEXT NOT NULL DEFAULT '',
    codice_regionale TEXT NOT NULL DEFAULT '',
    asl_di_convenzione TEXT NOT NULL DEFAULT ''
);
CREATE TABLE pazienti (
    id_paziente_zt TEXT PRIMARY KEY,
    codice_fiscale TEXT NOT NULL DEFAULT '',
    cognome TEXT NOT NULL DEFAULT '',
    nome TEXT NOT NULL DEFAULT '',
    sesso TEXT NOT NULL DEFAULT '',
    data_nascita TEXT NOT NULL DEFAULT '',
    titolare TEXT NOT NULL DEFAULT '',
    convenzione_ssn TEXT NOT NULL DEFAULT '',
    data_scelta TEXT NOT NULL DEFAULT '',
    data_revoca TEXT NOT NULL DEFAULT '',
    data_decesso TEXT NOT NULL DEFAULT '',
    telefono TEXT NOT NULL DEFAULT '',
    telefono_cellulare TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    via_piazza TEXT NOT NULL DEFAULT '',
    numero_civico TEXT NOT NULL DEFAULT '',
    cap TEXT NOT NULL DEFAULT '',
    comune TEXT NOT NULL DEFAULT '',
    sigla_provincia TEXT NOT NULL DEFAULT '',
    residenza_comune TEXT NOT NULL DEFAULT ''
);
CREATE INDEX pazienti_titolare ON pazienti (titolare, cognome, nome);
CREATE TABLE vaccinazioni (
    id_vaccino_zt TEXT PRIMARY KEY,
    id_paziente_zt TEXT NOT NULL REFERENCES pazienti (id_paziente_zt),
    eseguita INTEGER NOT NULL DEFAULT 1,
    codice_zt_vaccino TEXT NOT NULL DEFAULT '',
    data_esecuzione TEXT NOT NULL DEFAULT '',
    vaccino_flag_vari TEXT NOT NULL DEFAULT '',
    codice_no_vax TEXT NOT NULL DEFAULT '',
    codice_minsan TEXT NOT NULL DEFAULT '',
    nome_farmaco TEXT NOT NULL DEFAULT '',
    lotto_e_scadenza TEXT NOT NULL DEFAULT '',
    lotto TEXT NOT NULL DEFAULT '',
    data_scadenza_lotto TEXT NOT NULL DEFAULT '',
    numero_richiamo TEXT NOT NULL DEFAULT '',
    breve_nota_vaccino TEXT NOT NULL DEFAULT '',
    id_inoculatore_zt TEXT NOT NULL DEFAULT '',
    luogo_esecuzione TEXT NOT NULL DEFAULT '',
    vaccino_fornito_da_asl TEXT NOT NULL DEFAULT '',
    codice_zt_categoria_rischio_vaccino TEXT NOT NULL DEFAULT '',
    nome_categoria_rischio_vaccino TEXT NOT NULL DEFAULT '',
    codice_zt_categoria_rischio_vaccino_sani TEXT NOT NULL DEFAULT '',
    codice_reg_zt_categoria_rischio_vaccino_sani TEXT NOT NULL DEFAULT '',
    descrizione_zt_categoria_rischio_vaccino_sani TEXT NOT NULL DEFAULT '',
    codice_zt_categoria_rischio_vaccino_cond TEXT NOT NULL DEFAULT '',
    codice_reg_zt_categoria_rischio_vaccino_cond TEXT NOT NULL DEFAULT '',
    descrizione_zt_categoria_rischio_vaccino_cond TEXT NOT NULL DEFAULT ''
);
CREATE INDEX vaccinazioni_paziente ON vaccinazioni (id_paziente_zt, data_esecuzione);
CREATE INDEX vaccinazioni_data ON vaccinazioni (data_esecuzione);
CREATE INDEX vaccinazioni_inoculatore ON vaccinazioni (id_inoculatore_zt, data_esecuzione);
CREATE TABLE esenzioni (
    id INTEGER PRIMARY KEY,
    id_paziente_zt TEXT NOT NULL REFERENCES pazienti (id_paziente_zt),
    codice_zt_esenzione TEXT NOT NULL DEFAULT '',
    data_inizio TEXT NOT NULL DEFAULT '',
    data_scadenza TEXT NOT NULL DEFAULT ''
);
CREATE INDEX esenzioni_paziente ON esenzioni (id_paziente_zt);
CREATE TABLE problemi (
    id INTEGER PRIMARY KEY,
    id_paziente_zt TEXT NOT NULL REFERENCES pazienti (id_paziente_zt),
    codice_icd9_cm TEXT NOT NULL DEFAULT '',
    nome_problema TEXT NOT NULL DEFAULT '',
    data_inizio TEXT NOT NULL DEFAULT '',
    attivo INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX problemi_paziente ON problemi (id_paziente_zt);
CREATE TABLE accertamenti (
    id INTEGER PRIMARY KEY,
    id_paziente_zt TEXT NOT NULL REFERENCES pazienti (id_paziente_zt),
    codice_accertamento TEXT NOT NULL,
    data TEXT NOT NULL DEFAULT '',
    risultato TEXT NOT NULL DEFAULT ''
);
CREATE INDEX accertamenti_paziente ON accertamenti (id_paziente_zt, codice_accertamento, data);
CREATE TABLE opzioni (
    soggetto TEXT NOT NULL,
    codice TEXT NOT NULL DEFAULT '',
    opzione TEXT NOT NULL,
    valore TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (soggetto, codice, opzione)
);
CREATE TABLE comu_diz (
    tipo TEXT NOT NULL,
    code1 TEXT NOT NULL,
    code2 TEXT NOT NULL DEFAULT '',
    code3 TEXT NOT NULL DEFAULT '',
    code4 TEXT NOT NULL DEFAULT '',
    dbvdescr TEXT NOT NULL DEFAULT ''
);
CREATE INDEX comu_diz_code1 ON comu_diz (tipo, code1);
CREATE TABLE tbl_attributi (
    tabella TEXT NOT NULL,
    attributo TEXT NOT NULL,
    codice TEXT NOT NULL,
    valore TEXT NOT NULL DEFAULT '',
    regione TEXT NOT NULL DEFAULT ''
);
CREATE TABLE tab_vac (
    co_vaccino TEXT PRIMARY KEY,
    vac_descr TEXT NOT NULL DEFAULT ''
);
)SQL");
}

// With alias "v" the list reads "v.id_vaccino_zt, v.id_paziente_zt, ..."; without one, the names
// are bare. The order always equals columns, which Record::values and the attribute indexes rely
// on.
QString RecordTable::selectList(const QString &alias) const
{
    QStringList out;
    out.reserve(columns.size());
    for (const QString &c : columns)
        out << (alias.isEmpty() ? c : alias + QLatin1Char('.') + c);
    return out.join(QStringLiteral(", "));
}

namespace {

using Pairs = QList<std::pair<QString, QString>>; // attribute name, column

// Columns are added in first-use order and each attribute maps to its column's index, so two
// attributes naming one column share an index. Columns with no attribute, such as titolare,
// username or the password columns, are never selected.
RecordTable makeTable(const QString &name, const QString &key, const Pairs &pairs)
{
    RecordTable t;
    t.table = name;
    t.keyColumn = key;
    for (const auto &[attribute, column] : pairs) {
        // For example, utenti maps "userid_utente" to userid at index 0, and then tipo_zorpa at
        // index 1.
        int index = t.columns.indexOf(column);
        if (index < 0) {
            index = int(t.columns.size());
            t.columns << column;
        }
        t.attributes.insert(attribute, index);
    }
    // When no attribute maps to the key, the key is appended last so the record still carries it.
    // For esenzioni and problemi, "id" lands at index 4 after their four mapped columns.
    if (!t.columns.contains(key))
        t.columns << key;
    return t;
}

// The older form has 18 pairs. The newer one adds 6, for 24 columns in all, which covers every
// vaccinazioni column except eseguita.
Pairs vaccinationPairs(bool newer)
{
    Pairs p{
        {"id_vaccino_zt", "id_vaccino_zt"},
        {"id_paziente_zt", "id_paziente_zt"},
        {"codice_zt_vaccino", "codice_zt_vaccino"},
        {"data_esecuzione", "data_esecuzione"},
        {"vaccino_flag_vari", "vaccino_flag_vari"},
        {"codice_no_vax", "codice_no_vax"},
        {"codice_minsan", "codice_minsan"},
        {"nome_farmaco", "nome_farmaco"},
        {"lotto_e_scadenza", "lotto_e_scadenza"},
        {"lotto", "lotto"},
        {"data_scadenza_lotto", "data_scadenza_lotto"},
        {"numero_richiamo", "numero_richiamo"},
        {"breve_nota_vaccino", "breve_nota_vaccino"},
        {"id_inoculatore_zt", "id_inoculatore_zt"},
        {"luogo_esecuzione", "luogo_esecuzione"},
        {"vaccino_fornito_da_asl", "vaccino_fornito_da_asl"},
        {"codice_zt_categoria_rischio_vaccino", "codice_zt_categoria_rischio_vaccino"},
        {"nome_categoria_rischio_vaccino", "nome_categoria_rischio_vaccino"},
    };
    if (newer) {
        // The suffix loop is outside the stem loop, so the order is the three _sani names and then
        // the three _cond names. This matches the column order in createStatements.
        for (const char *suffix : {"_sani", "_cond"}) {
            for (const char *stem : {"codice_zt_categoria_rischio_vaccino", "codice_reg_zt_categoria_rischio_vaccino",
                                     "descrizione_zt_categoria_rischio_vaccino"}) {
                const QString name = QLatin1String(stem) + QLatin1String(suffix);
                p.append({name, name});
            }
        }
    }
    return p;
}

// Entries: utenti, pazienti, older vaccinazioni, newer vaccinazioni, esenzioni, problemi. table()
// uses the RecordKind value as the position, so inserting an entry shifts every later kind.
QList<RecordTable> makeTables()
{
    QList<RecordTable> t;
    t << makeTable(QStringLiteral("utenti"), QStringLiteral("userid"),
                   {{"userid_utente", "userid"},
                    {"tipo_zorpa", "tipo_zorpa"},
                    {"nome", "nome"},
                    {"cognome", "cognome"},
                    {"codice_fiscale", "codice_fiscale"},
                    {"codice_regione", "codice_regione"},
                    {"codice_regionale", "codice_regionale"},
                    {"asl_di_convenzione", "asl_di_convenzione"}});
    // Backslashed names are protocol paths mapped onto flat columns; for example,
    // "persona\\e-mail" reads email and "decesso\\data_evento" reads data_decesso.
    t << makeTable(QStringLiteral("pazienti"), QStringLiteral("id_paziente_zt"),
                   {{"id_paziente_zt", "id_paziente_zt"},
                    {"codice_fiscale", "codice_fiscale"},
                    {"cognome", "cognome"},
                    {"nome", "nome"},
                    {"sesso", "sesso"},
                    {"data_nascita", "data_nascita"},
                    {"convenzione_ssn", "convenzione_ssn"},
                    {"data_scelta", "data_scelta"},
                    {"data_revoca", "data_revoca"},
                    {"decesso\\data_evento", "data_decesso"},
                    {"telefono", "telefono"},
                    {"persona\\telefono_cellulare", "telefono_cellulare"},
                    {"persona\\e-mail", "email"},
                    {"persona\\domicilio\\indirizzo\\via_piazza", "via_piazza"},
                    {"persona\\domicilio\\indirizzo\\numero_civico", "numero_civico"},
                    {"persona\\domicilio\\indirizzo\\cap", "cap"},
                    {"persona\\domicilio\\indirizzo\\comune", "comune"},
                    {"persona\\domicilio\\indirizzo\\sigla_provincia", "sigla_provincia"},
                    {"residenza_comune", "residenza_comune"}});
    // Both vaccination entries read the same table and differ only in the six extra columns of the
    // newer form.
    t << makeTable(QStringLiteral("vaccinazioni"), QStringLiteral("id_vaccino_zt"), vaccinationPairs(false));
    t << makeTable(QStringLiteral("vaccinazioni"), QStringLiteral("id_vaccino_zt"), vaccinationPairs(true));
    t << makeTable(QStringLiteral("esenzioni"), QStringLiteral("id"),
                   {{"id_paziente_zt", "id_paziente_zt"},
                    {"codice_zt_esenzione", "codice_zt_esenzione"},
                    {"data_inizio", "data_inizio"},
                    {"data_scadenza", "data_scadenza"}});
    t << makeTable(QStringLiteral("problemi"), QStringLiteral("id"),
                   {{"id_paziente_zt", "id_paziente_zt"},
                    {"codice_icd9_cm", "codice_icd9_cm"},
                    {"nome_problema", "nome_problema"},
                    {"data_inizio", "data_inizio"}});
    return t;
}

} // namespace

const RecordTable &table(RecordKind kind)
{
    // Built on the first call with static initialization, which C++ makes thread-safe, and never
    // changed afterwards, so returned references stay valid.
    static const QList<RecordTable> tables = makeTables();
    return tables.at(int(kind));
}

// The salt is the first 16 hex characters of SHA-256 over a fixed prefix and the UTF-8 user id. It
// needs no random source and is the same for a given id on every call, so whatever stores it and
// whatever checks a sign-in get equal values.
QString passwordSalt(const QString &userId)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayLiteral("zeltraco-utente:") + userId.toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
}

QString passwordHash(const QString &salt, const QString &password)
{
    // A NUL byte separates salt and password in the hashed input. The result is 64 lower-case hex
    // characters, as toHex produces.
    return QString::fromLatin1(
        QCryptographicHash::hash(salt.toUtf8() + '\0' + password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace hostserver::schema
