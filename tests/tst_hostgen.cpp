// The demo host generator: what the campaign reports need of a demo practice, read back through
// the database and through the host server as the program reads it.
#include "host/demo/codicefiscale.h"
#include "host/demo/demohost.h"
#include "host/demo/hostbuilder.h"
#include "host/server/hostprotocol.h"
#include "host/server/hostserver.h"

#include "platform/automation.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using platform::DispatchPtr;

namespace {

// Fixed "today" shared by every generation and every date window below, so season bounds and age
// cut-offs do not move with the real clock. For example, season 0 runs from 2024-08-31 to
// 2025-01-20.
const QDate kToday(2025, 1, 20);

// One query's rows, each row's values joined by "|".
QStringList rows(const QString &db, const QString &sql)
{
    // Each call opens the file read-only, so a check can never change the generated database. An
    // open failure comes back as the single row "cannot open" and a prepare failure as SQLite's
    // error message, so a broken query fails a comparison instead of looking like an empty result.
    sqlite3 *h = nullptr;
    QStringList out;
    if (sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return {QStringLiteral("cannot open")};
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        out << QString::fromUtf8(sqlite3_errmsg(h));
    } else {
        // The loop stops on anything other than a row, so both the end of the results and a step
        // error end it with the rows gathered so far.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            out << row.join(QLatin1Char('|'));
        }
    }
    // Statement and handle are released on both branches before returning, so repeated checks
    // leave no open connection on the file.
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// Returns the first row, or an empty string when there is none. Single-value queries such as
// count(*) are therefore compared as text, e.g. "0".
QString value(const QString &db, const QString &sql) { return rows(db, sql).value(0); }

// The default code lists of the campaigns.
const QList<std::pair<QString, QStringList>> kCampaigns{
    {"influenza", {"0005", "IADV", "IDRM", "ISPL", "ISUB", "IVRS"}},
    {"pneumococco", {"000Q", "001G", "001Q", "000W"}},
    {"meningococco", {"0013", "001D", "001E", "001F", "0012", "MEN4", "001A", "001B", "001C"}},
    {"tetano", {"0001", "0003", "0006", "0007", "001I", "001H", "000K", "000S", "000U", "000V", "000Z"}},
    {"Covid", {"CO01", "CO02", "CO03", "CO04", "CO05", "CO06", "CO07", "CO08"}},
    {"herpes zoster", {"AHZ0"}},
};

} // namespace

// Qt Test runs the private slots in declaration order. initTestCase generates the shared host and
// points the registry file and server at it; every later slot reads that host either directly
// through SQLite or through the server automation object.
class TestHostGen : public QObject {
    Q_OBJECT

private:
    // Removed with the test object. It holds the shared host under "demo" and the three throw-away
    // hosts a, b and c.
    QTemporaryDir m_dir;
    // Ends with "/", so file names are appended directly, as in m_host + "quenbrik.db".
    QString m_host;
    QString m_db;

    // Creates the server object, calls "new", then "connetti" with the demo password. A non-empty
    // reply is the refusal text and ends the whole run through qFatal, since every later call on
    // the object needs the session.
    DispatchPtr signIn(const QString &user)
    {
        DispatchPtr s = platform::automation::createOleObject(QStringLiteral("Zeltraco.Server"));
        s->call(QStringLiteral("new"));
        const QString reply = s->call(QStringLiteral("connetti"), user, QString::fromLatin1(hostdemo::kDemoPassword)).toString();
        if (!reply.isEmpty())
            qFatal("demo sign-in refused: %s", qPrintable(reply));
        return s;
    }

    // Forwards handle, method name and parameter string through "call_method_pipe". Replies always
    // come back as text, so callers convert counts with toInt.
    static QString pipe(const DispatchPtr &s, const QString &h, const QString &m, const QString &p)
    {
        return s->call(QStringLiteral("call_method_pipe"), h, m, p).toString();
    }

private slots:
    void initTestCase()
    {
        // Every path below is built from m_dir, so an invalid temporary directory stops the run
        // here.
        QVERIFY(m_dir.isValid());
        m_host = m_dir.path() + QStringLiteral("/demo/");
        hostdemo::DemoOptions options;
        options.seed = 11;
        options.today = kToday;
        // Uses seed 11 and kToday with the default patient count. Four seasons are required
        // because everyCampaignInEverySeasonThroughTheServer loops over exactly four.
        const hostdemo::DemoSummary summary = hostdemo::generateDemoHost(m_host, options);
        QCOMPARE(summary.seasons, 4);
        m_db = m_host + QStringLiteral("quenbrik.db");
        // Both files used here, the registry file and the database, live inside the generated
        // folder. installationFiles later checks that this registry names the folder as the server
        // path.
        hostdemo::useRegistryFile(m_host + QStringLiteral("registry.reg"));
        hostserver::registerServer();
        hostserver::TestControl::reset();
    }

    void sameSeedSameHost()
    {
        // Dumps each table sorted on its first three columns, so the comparison does not depend on
        // the order in which rows were inserted.
        const auto dump = [](const QString &db) {
            QStringList all;
            for (const char *t : {"utenti", "pazienti", "vaccinazioni", "esenzioni", "problemi", "accertamenti", "comu_diz",
                                  "tbl_attributi", "tab_vac"})
                all << rows(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(QLatin1String(t)));
            return all;
        };
        hostdemo::DemoOptions options;
        options.seed = 11;
        options.today = kToday;
        // 300 patients keeps the three extra generations small. Requiring more than 1000 dumped
        // rows stops two failed dumps, nine error rows each, from passing as equal.
        options.patients = 300;
        hostdemo::generateDemoHost(m_dir.path() + QStringLiteral("/a"), options);
        hostdemo::generateDemoHost(m_dir.path() + QStringLiteral("/b"), options);
        // Only the seed differs for host c, so a differing dump shows that the seed reaches the
        // generated content.
        options.seed = 12;
        hostdemo::generateDemoHost(m_dir.path() + QStringLiteral("/c"), options);
        const QStringList a = dump(m_dir.path() + QStringLiteral("/a/quenbrik.db"));
        QVERIFY(a.size() > 1000);
        QCOMPARE(dump(m_dir.path() + QStringLiteral("/b/quenbrik.db")), a);
        QVERIFY(dump(m_dir.path() + QStringLiteral("/c/quenbrik.db")) != a);
    }

    void fiscalCodeAlgorithm_data()
    {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<bool>("female");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("code");
        // Only this row includes the final check character "U". The others stop at 15 characters,
        // so they pin the computed part and leave the check character to the generator.
        QTest::newRow("textbook example") << "Rossi" << "Mario" << QDate(1980, 1, 1) << false << "H501" << "RSSMRA80A01H501U";
        QTest::newRow("four consonants in the name, woman") << "Bianchi" << "Francesca" << QDate(1975, 12, 5) << true << "G482" << "BNCFNC75T45G482";
        QTest::newRow("apostrophe and short surname") << "D'Angelo" << "Ugo" << QDate(1950, 4, 2) << false << "A345" << "DNGGUO50D02A345";
        // A two-letter surname is filled with X: "Fo" gives "FOX". A woman born 31 August gives
        // "M71": month letter M, day 31 + 40.
        QTest::newRow("surname of two letters") << "Fo" << "Ida" << QDate(2001, 8, 31) << true << "D612" << "FOXDIA01M71D612";
    }

    void fiscalCodeAlgorithm()
    {
        QFETCH(QString, surname);
        QFETCH(QString, name);
        QFETCH(QDate, birth);
        QFETCH(bool, female);
        QFETCH(QString, place);
        QFETCH(QString, code);
        // Only a prefix is compared, so rows with 15 expected characters accept whatever check
        // character the generator appends.
        const QString made = hostdemo::fiscalCode(surname, name, birth, female, place);
        QVERIFY2(made.startsWith(code), qPrintable(made));
        QVERIFY(hostdemo::isValidFiscalCode(made));
        QString wrong = made;
        // Swaps the last character (index 15) between 'A' and 'B'; any other letter becomes 'A'.
        // Rejection then shows that isValidFiscalCode tests the check character, not just the
        // format.
        wrong[15] = wrong[15] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QVERIFY(!hostdemo::isValidFiscalCode(wrong));
    }

    void everyFiscalCodeIsValidAndMatchesItsPerson()
    {
        // Month letters are indexed by month - 1: August (8) is index 7, 'M'; December is 'T'.
        static const QString months = QStringLiteral("ABCDEHLMPRST");
        const QStringList people = rows(m_db, QStringLiteral("SELECT codice_fiscale, data_nascita, sesso FROM pazienti"));
        QVERIFY(people.size() >= 1500);
        QSet<QString> seen;
        for (const QString &row : people) {
            const QStringList f = row.split(QLatin1Char('|'));
            const QString &cf = f.at(0);
            QVERIFY2(hostdemo::isValidFiscalCode(cf), qPrintable(cf));
            const QDate birth = QDate::fromString(f.at(1), QStringLiteral("yyyy-MM-dd"));
            QVERIFY(birth.isValid());
            // Characters 7-8 hold the two-digit year, 9 the month letter, and 10-11 the day,
            // raised by 40 for rows with sesso "F". A woman born on the 5th carries 45, as in the
            // Bianchi row.
            QCOMPARE(cf.mid(6, 2).toInt(), birth.year() % 100);
            QCOMPARE(cf.at(8), months.at(birth.month() - 1));
            QCOMPARE(cf.mid(9, 2).toInt(), birth.day() + (f.at(2) == QLatin1String("F") ? 40 : 0));
            // The set makes a repeated code fail, and the failure message names that code.
            QVERIFY2(!seen.contains(cf), qPrintable(cf));
            seen.insert(cf);
        }
        // User codes are only checked for validity, because this query returns no birth data to
        // compare them with.
        for (const QString &cf : rows(m_db, QStringLiteral("SELECT codice_fiscale FROM utenti")))
            QVERIFY2(hostdemo::isValidFiscalCode(cf), qPrintable(cf));
        // Birthplaces are real cadastral codes of the shipped municipalities.
        QCOMPARE(value(m_db, QStringLiteral("SELECT count(*) FROM pazienti WHERE substr(codice_fiscale, 12, 4) NOT IN (SELECT code3 FROM comu_diz)")),
                 QStringLiteral("0"));
    }

    void everyCampaignInEverySeasonThroughTheServer()
    {
        // As "Estrai" loads them: the doctor's patients, each season from 31 August.
        DispatchPtr s = signIn(QString::fromLatin1(hostdemo::kDemoUser));
        // The session's doctor id becomes the titolare value in the filter, so it must equal
        // kDemoDoctorId.
        const QString doctor = s->call(QStringLiteral("leggi_attributo"), QStringLiteral("userid_utente")).toString();
        QCOMPARE(doctor, QString::fromLatin1(hostdemo::kDemoDoctorId));
        // One "i_vaccino" object serves all four seasons; each "carica" call reloads its rows.
        const QString h = s->call(QStringLiteral("new_object"), QStringLiteral("i_vaccino"), QString()).toString();
        QVERIFY(!h.isEmpty());
        for (int season = 0; season < 4; ++season) {
            // Season 0 is 2024-08-31 to 2025-01-20, capped at kToday. Season 1 is 2023-08-31 to
            // 2024-08-30. Season 3 starts on 2021-08-31.
            const QDate from(kToday.year() - 1 - season, 8, 31);
            const QDate to = std::min(from.addYears(1).addDays(-1), kToday);
            // Fields are separated by "|", and the last field is a bare flag with no value.
            const QString filter = QStringLiteral("codice=%|titolare=%1|dalla_data=%2|alla_data=%3|filtro_quorvel_eseguiti")
                                       .arg(doctor, from.toString(Qt::ISODate), to.toString(Qt::ISODate));
            // The reply to "carica" is the number of loaded rows, and each season must exceed 300.
            const int n = pipe(s, h, QStringLiteral("carica"), filter).toInt();
            QVERIFY2(n > 300, qPrintable(QString::number(n)));
            QHash<QString, int> given, refused;
            // Rows are numbered from 1. "setrow" selects row i, and the following
            // "leggi_attributo" calls read from that row.
            for (int i = 1; i <= n; ++i) {
                pipe(s, h, QStringLiteral("setrow"), QString::number(i));
                const QString code = pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("codice_zt_vaccino"));
                // Only the exact value "X" counts as a refusal. The " X" and "x" flags allowed in
                // vaccinationRowsHaveTheirFormats count as given.
                const bool refusal = pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("vaccino_flag_vari")) == QLatin1String("X");
                // The code lists in kCampaigns share no code, so each row is tallied under at most
                // one campaign.
                for (const auto &[campaign, codes] : kCampaigns)
                    if (codes.contains(code))
                        ++(refusal ? refused : given)[campaign];
            }
            // Every campaign needs at least one given dose in every season, but only influenza
            // must also show a refusal.
            for (const auto &[campaign, codes] : kCampaigns)
                QVERIFY2(given.value(campaign) > 0, qPrintable(campaign + QStringLiteral(" in season ") + QString::number(season)));
            QVERIFY2(refused.value(QStringLiteral("influenza")) > 0, qPrintable(QString::number(season)));
        }
    }

    void vaccinationRowsHaveTheirFormats()
    {
        const QStringList lots = rows(m_db, QStringLiteral(
            "SELECT lotto_e_scadenza, lotto, data_scadenza_lotto FROM vaccinazioni WHERE vaccino_flag_vari <> 'X' AND lotto <> ''"));
        QVERIFY(lots.size() > 1000);
        for (const QString &row : lots) {
            const QStringList f = row.split(QLatin1Char('|'));
            // The field is 20 characters: the lot padded to 14, then the expiry as yyMMdd. Lot
            // "AB123" expiring 2026-03-31 becomes "AB123", nine spaces, then "260331".
            QCOMPARE(f.at(0).size(), 20);
            QCOMPARE(f.at(0).left(14).trimmed(), f.at(1));
            // Parsing "yy" yields a 19xx year, hence addYears(100). "260331" parses as 1926-03-31
            // and becomes 2026-03-31, so every expiry must lie in 2000-2099.
            QCOMPARE(QDate::fromString(f.at(0).mid(14), QStringLiteral("yyMMdd")).addYears(100), QDate::fromString(f.at(2), QStringLiteral("yyyy-MM-dd")));
        }
        // Refusals carry a reason and no product.
        QCOMPARE(value(m_db, QStringLiteral("SELECT count(*) FROM vaccinazioni WHERE vaccino_flag_vari = 'X' AND (codice_no_vax = '' OR codice_minsan <> '')")), QStringLiteral("0"));
        // Flags that are no refusal, vitamin D notes, the supply flag, places, products.
        QCOMPARE(rows(m_db, QStringLiteral("SELECT vaccino_flag_vari FROM vaccinazioni WHERE vaccino_flag_vari NOT IN ('', 'X') ORDER BY 1")), (QStringList{" X", "x"}));
        // Age is the difference of calendar years, which SQLite computes from the text prefixes. A
        // patient born in 1955 and vaccinated in 2020 counts as 65.
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM vaccinazioni v JOIN pazienti p USING (id_paziente_zt) WHERE upper(breve_nota_vaccino) LIKE '%VIT%D%' AND substr(data_esecuzione, 1, 4) - substr(p.data_nascita, 1, 4) >= 65")).toInt() > 10);
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM vaccinazioni WHERE vaccino_fornito_da_asl = 'S'")).toInt() > 500);
        // The empty place sorts first and makes the leading comma. The result means exactly the
        // values '', 0, 1, 2, 3 and 4 occur.
        QCOMPARE(value(m_db, QStringLiteral("SELECT group_concat(DISTINCT luogo_esecuzione) FROM (SELECT luogo_esecuzione FROM vaccinazioni ORDER BY 1)")), QStringLiteral(",0,1,2,3,4"));
        // Every given, non-refusal row with a lot needs a nine-character codice_minsan and a
        // non-empty drug name.
        QCOMPARE(value(m_db, QStringLiteral("SELECT count(*) FROM vaccinazioni WHERE vaccino_flag_vari <> 'X' AND eseguita = 1 AND lotto <> '' AND (length(codice_minsan) <> 9 OR nome_farmaco = '')")), QStringLiteral("0"));
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM vaccinazioni WHERE length(descrizione_zt_categoria_rischio_vaccino_sani) > 60")).toInt() > 0);
        // Exactly one row in the whole table has eseguita = 0.
        QCOMPARE(value(m_db, QStringLiteral("SELECT count(*) FROM vaccinazioni WHERE eseguita = 0")), QStringLiteral("1"));
    }

    void vaccinatorsAreFoundByTheProfessionalObject()
    {
        // Every vaccinator is a host user that the look-up of the extraction finds: 7-character ids
        // in hex form, the others as they are.
        const QStringList vaccinators = rows(m_db, QStringLiteral("SELECT DISTINCT id_inoculatore_zt FROM vaccinazioni ORDER BY 1"));
        QVERIFY(vaccinators.contains(QString::fromLatin1(hostdemo::kDemoDoctorId)));
        QVERIFY(vaccinators.contains(QString::fromLatin1(hostdemo::kNurseId)));
        DispatchPtr s = signIn(QString::fromLatin1(hostdemo::kDemoUser));
        const QString h = s->call(QStringLiteral("new_object"), QStringLiteral("i_professionista"), QString()).toString();
        bool sevenCharacters = false, other = false;
        for (const QString &id : vaccinators) {
            (id.size() == 7 ? sevenCharacters : other) = true;
            // Seven-character ids are looked up through hostserver::toHexKey, others unchanged.
            // Each look-up must load exactly one row.
            const QString key = id.size() == 7 ? hostserver::toHexKey(id) : id;
            QCOMPARE(pipe(s, h, QStringLiteral("carica"), QStringLiteral("userid=") + key), QStringLiteral("1"));
            QVERIFY(hostdemo::isValidFiscalCode(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("codice_fiscale"))));
        }
        QVERIFY(sevenCharacters && other);
    }

    void practiceRegistrationsAndEligibility()
    {
        const QString doctor = QString::fromLatin1(hostdemo::kDemoDoctorId);
        // Restricts every count to the demo doctor's patients. The condition is inserted as text,
        // so "1" counts all of them.
        const auto count = [&](const QString &where) {
            return value(m_db, QStringLiteral("SELECT count(*) FROM pazienti WHERE titolare = '%1' AND %2").arg(doctor, where)).toInt();
        };
        QVERIFY(count(QStringLiteral("1")) >= 1500);
        QVERIFY(count(QStringLiteral("data_revoca <> ''")) > 10);
        QVERIFY(count(QStringLiteral("data_decesso <> ''")) > 5);
        // Dates are ISO text, so string comparison orders them. '2024-08-31' is the start of
        // season 0.
        QVERIFY(count(QStringLiteral("data_scelta > '2024-08-31'")) > 5);
        QVERIFY(count(QStringLiteral("convenzione_ssn = 's'")) > 0);
        // '2015-01-20' is ten years before kToday.
        QVERIFY(count(QStringLiteral("data_nascita > '2015-01-20'")) > 10); // children, for the earlier-doses look-up
        // The GLOB accepts only five-digit postal codes beginning 65 or 66.
        QVERIFY(count(QStringLiteral("telefono <> '' AND email LIKE '%@example.%' AND cap GLOB '6[5-6][0-9][0-9][0-9]'")) > 100);
        // A vaccination given before the patient was registered.
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM vaccinazioni v JOIN pazienti p USING (id_paziente_zt) WHERE v.data_esecuzione < p.data_scelta")).toInt() > 0);
        // Vaccinations the doctor gave to patients of other doctors.
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM vaccinazioni v JOIN pazienti p USING (id_paziente_zt) WHERE v.id_inoculatore_zt = '%1' AND p.titolare <> '%1'").arg(doctor)).toInt() > 10);

        // Exemptions and problems from the risk lists, live and expired; pregnancies; occupations.
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM esenzioni WHERE codice_zt_esenzione IN ('M002','M007','M013','M048','M0481','M050') AND data_scadenza = ''")).toInt() > 5);
        // Expired means a non-empty expiry that falls before kToday, compared as text.
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM esenzioni WHERE data_scadenza <> '' AND data_scadenza < '2025-01-20'")).toInt() > 5);
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM problemi WHERE substr(codice_icd9_cm, 1, 3) IN ('250','493','428','585') AND attivo = 1")).toInt() > 20);
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM problemi p JOIN pazienti USING (id_paziente_zt) WHERE substr(codice_icd9_cm, 1, 3) IN ('633','645','650','651','V22','V23') AND sesso = 'F'")).toInt() > 0);
        // SQLite's LIKE treats brackets literally, so this query and the next match results
        // beginning with the text "[12]" and "[18]".
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM accertamenti WHERE codice_accertamento = '3550' AND risultato LIKE '[12]%'")).toInt() > 5);
        QVERIFY(value(m_db, QStringLiteral("SELECT count(*) FROM accertamenti WHERE codice_accertamento = '3550' AND risultato LIKE '[18]%'")).toInt() > 0);
    }

    void usersOfTheDemo_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("region");
        // Region codes are compared as text, "130" and "090". The same codes select the
        // municipality lists in hostTablesAnswerTheFixedQueries.
        QTest::newRow("titular doctor") << QString::fromLatin1(hostdemo::kDemoUser) << "T" << "130";
        QTest::newRow("second doctor") << "toscana" << "T" << "090";
        QTest::newRow("not titular") << "sostituto" << "S" << "130";
    }

    void usersOfTheDemo()
    {
        QFETCH(QString, user);
        QFETCH(QString, type);
        QFETCH(QString, region);
        DispatchPtr s = signIn(user);
        QCOMPARE(s->call(QStringLiteral("utente_leggi_attributo"), QStringLiteral("tipo_zorpa")).toString(), type);
        QCOMPARE(s->call(QStringLiteral("utente_leggi_attributo"), QStringLiteral("codice_regione")).toString(), region);
        // Every user's id has the seven-character shape that
        // vaccinatorsAreFoundByTheProfessionalObject converts with toHexKey.
        QCOMPARE(s->call(QStringLiteral("leggi_attributo"), QStringLiteral("userid_utente")).toString().size(), 7);
        QVERIFY(!s->call(QStringLiteral("utente_leggi_attributo"), QStringLiteral("asl_di_convenzione")).toString().isEmpty());
    }

    void hostTablesAnswerTheFixedQueries()
    {
        DispatchPtr s = signIn(QString::fromLatin1(hostdemo::kDemoUser));
        // Runs a query through "sql_into" with the "Report Quorvel" label and returns the result
        // as text. list() results come back comma-joined.
        const auto sql = [&](const QString &q) { return s->call(QStringLiteral("sql_into"), QStringLiteral("Report Quorvel"), q).toString(); };
        QCOMPARE(sql(QStringLiteral("SELECT 1 FROM systable WHERE table_name='tbl_attributi'")), QStringLiteral("1"));
        // The order must match the influenza list in kCampaigns.
        QCOMPARE(sql(QStringLiteral("SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore ='INFLUENZA' AND regione = '130'")),
                 QStringLiteral("0005,IADV,IDRM,ISPL,ISUB,IVRS"));
        QVERIFY(!sql(QStringLiteral("SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore = 'ANTI H.ZOSTER' AND regione = '090'")).isEmpty());
        QCOMPARE(sql(QStringLiteral("SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'PNEU%'")), QStringLiteral("000Q,001G,001Q,000W"));
        // Nine codes, matching the meningococco list in kCampaigns.
        QVERIFY(sql(QStringLiteral("SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'MENING%'")).split(',').size() == 9);
        // Municipalities: real ISTAT codes, the two regions, a name with an apostrophe, names that
        // are prefixes of others.
        QCOMPARE(sql(QStringLiteral("SELECT code1 FROM comu_diz WHERE tipo = '10' and code4 = '130' and dbvdescr ilike 'L''Aquila'")), QStringLiteral("066049"));
        QCOMPARE(sql(QStringLiteral("SELECT dbvdescr FROM comu_diz WHERE tipo = '10' and code1 = '048017'")), QStringLiteral("Firenze"));
        // "Massa" matches exactly one name, while "Massa%" matches several. Exact look-ups must
        // therefore not pick up names that only start with it.
        QCOMPARE(sql(QStringLiteral("SELECT count(*) FROM comu_diz WHERE tipo = '10' and code4 = '090' and dbvdescr ilike 'Massa'")), QStringLiteral("1"));
        QVERIFY(sql(QStringLiteral("SELECT count(*) FROM comu_diz WHERE tipo = '10' and code4 = '090' and dbvdescr ilike 'Massa%'")).toInt() > 1);
        // Counts are pinned at 305 municipalities for region 130 and 273 for region 090.
        QCOMPARE(sql(QStringLiteral("SELECT count(*) FROM comu_diz WHERE tipo = '10' and code4 = '130'")), QStringLiteral("305"));
        QCOMPARE(sql(QStringLiteral("SELECT count(*) FROM comu_diz WHERE tipo = '10' and code4 = '090'")), QStringLiteral("273"));
    }

    void installationFiles()
    {
        const auto text = [&](const QString &name) {
            QFile f(m_host + name);
            // A missing file reads as "<missing>", so the comparison fails with a visible value.
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QStringLiteral("<missing>");
        };
        QCOMPARE(text(QStringLiteral("quenbrik.exe.version")), QStringLiteral("13.39.46.128"));
        QCOMPARE(text(QStringLiteral("zorpaxml.dll.version")), QStringLiteral("2.0.1.11"));
        QVERIFY(QFile::exists(m_host + QStringLiteral("quenbrik.exe")));
        QVERIFY(QFile::exists(m_host + QStringLiteral("zorpaxml.dll")));
        QVERIFY(QFileInfo(m_host + QStringLiteral("Temp")).isDir());
        // libzorpaapi.so is required in the host only when the test runtime directory has one.
        if (QFile::exists(testsupport::runtimeDir() + QStringLiteral("/libzorpaapi.so")))
            QVERIFY(QFile::exists(m_host + QStringLiteral("libzorpaapi.so")));
        // hostFolder returns the absolute path with a trailing "/". It then builds the expected
        // registry Path value, which ends with ";".
        QCOMPARE(hostserver::hostFolder(), QDir(m_host).absolutePath() + QLatin1Char('/'));
        const QString reg = text(QStringLiteral("registry.reg"));
        QVERIFY(reg.contains(QStringLiteral("\"Path\"=\"%1;\"").arg(hostserver::hostFolder())));
        // The registry text separates the key line from its value with CRLF.
        QVERIFY(reg.contains(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow\\zt_gate]\r\n\"log\"=\"yes\"")));
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestHostGen)
#include "tst_hostgen.moc"
