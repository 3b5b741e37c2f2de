// The host server stand-in: sign-in, patient loading and filters, host objects with their own
// cursors, one-value queries in the host dialect, options, and the switches tests rely on.
#include "host/demo/hostbuilder.h"
#include "host/server/hostprotocol.h"
#include "host/server/hostserver.h"

#include "platform/automation.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

using hostserver::TestControl;
using platform::DispatchPtr;
using platform::OleArgs;
using platform::OleVariant;

namespace {

// Holder of patients PZ0001 to PZ0010 and, through vaccination(), the default inoculator of every
// vaccination, so titolare and esecutore filters built from it reach the most rows.
const QString kDoctor = QStringLiteral("MRRSSGP");   // 7 characters: travels in hex form
// Eight characters long, so professionalObjectFindsUsers passes it to the userid filter unchanged;
// it is the inoculator of V000007 and V000008 only.
const QString kNurse = QStringLiteral("INF0001X");   // any other length travels as it is
// Second doctor, region 090, holder of PZ0020 alone, so a carica with titolare set to it returns a
// count of 1.
const QString kOther = QStringLiteral("BNCLCU9");

// Builds a yyyy-MM-dd date relative to today, so exemption end dates stay yesterday and today
// whenever the suite runs; filtro_esenzioni_non_scadute then drops the first and keeps the second.
QString day(int offset) { return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }

// Fills every address and registration field with one fixed value so that only id, names, holder
// and the fields a test overrides afterwards tell patients apart; convenzioneSsn is left to the
// Patient default, which patientAttributesLetterForLetter reads back as "S".
hostdemo::Patient patient(const QString &id, const QString &cognome, const QString &nome, const QString &titolare)
{
    hostdemo::Patient p;
    p.id = id;
    p.cognome = cognome;
    p.nome = nome;
    p.titolare = titolare;
    p.sesso = QStringLiteral("F");
    p.dataNascita = QStringLiteral("1950-04-02");
    // Prefixing the id keeps each fiscal code distinct across patients.
    p.codiceFiscale = QStringLiteral("CF") + id;
    p.dataScelta = QStringLiteral("2010-01-01");
    p.via = QStringLiteral("Via Roma");
    p.civico = QStringLiteral("12");
    p.cap = QStringLiteral("65100");
    p.comune = QStringLiteral("Pescara");
    p.siglaProvincia = QStringLiteral("PE");
    return p;
}

// The default code IADV is one of the region 130 influenza codes added in initTestCase; eseguita
// keeps its default unless a test sets it false, as the planned dose does.
hostdemo::Vaccination vaccination(const QString &id, const QString &patientId, const QString &date,
                                  const QString &code = QStringLiteral("IADV"))
{
    hostdemo::Vaccination v;
    v.id = id;
    v.patientId = patientId;
    v.dataEsecuzione = date;
    v.codiceZt = code;
    v.inoculatore = kDoctor;
    // The run of inner spaces must come back unchanged from lotto_e_scadenza in
    // vaccinationAttributes, so padding inside values is kept as stored.
    v.lottoEScadenza = QStringLiteral("AB1234        250331");
    // sani and cond are read back only through the i_vaccino object; the i_hl_dataset vaccino
    // object returns empty for them.
    v.sani = QStringLiteral("S01");
    v.cond = QStringLiteral("C02");
    return v;
}

} // namespace

// Builds one host in a temporary directory for the whole suite; every test signs in anew, and init
// resets the TestControl switches so refusals, injections, generation or a hidden table cannot
// carry over into the next test.
class TestHostServer : public QObject {
    Q_OBJECT

private:
    // Owned by the test object, so the host files stay on disk until every test function has run.
    QTemporaryDir m_dir;
    std::unique_ptr<hostdemo::HostBuilder> m_host;

    // Opens a server object and signs in as the doctor; an empty reply means accepted, and any
    // other text is the refusal, which aborts the whole run with qFatal because no later check
    // could be trusted without a session.
    DispatchPtr signedIn()
    {
        DispatchPtr s = platform::automation::createOleObject(QStringLiteral("Zeltraco.Server"));
        // Same order as the first two calls that callsAreRecorded expects: new, then connetti.
        s->call(QStringLiteral("new"));
        const OleVariant reply = s->call(QStringLiteral("connetti"), QStringLiteral("rossi"), QStringLiteral("segreta"));
        if (reply.toString() != QString())
            qFatal("sign-in refused: %s", qPrintable(reply.toString()));
        return s;
    }

    // The values of one attribute over the rows of a host object.
    static QStringList column(const DispatchPtr &s, const QString &handle, const QString &attribute)
    {
        // Rows are numbered from 1, so the loop goes from 1 to rowcount inclusive; setrow moves
        // the object's own cursor, and each read returns the current row, so the list comes back
        // in row order.
        const int n = s->call(QStringLiteral("call_method_pipe"), handle, QStringLiteral("rowcount"), QString()).toInt();
        QStringList out;
        for (int i = 1; i <= n; ++i) {
            s->call(QStringLiteral("call_method_pipe"), handle, QStringLiteral("setrow"), QString::number(i));
            out << s->call(QStringLiteral("call_method_pipe"), handle, QStringLiteral("leggi_attributo"), attribute).toString();
        }
        return out;
    }

    // Every call on a host object goes through call_method_pipe with the handle, the method name
    // and one text parameter; the reply is taken as a string, counts included.
    static QString pipe(const DispatchPtr &s, const QString &handle, const QString &method, const QString &param)
    {
        return s->call(QStringLiteral("call_method_pipe"), handle, method, param).toString();
    }

    // Sends a one-value query with zt_gate as first argument; fixedQueriesInTheHostDialect passes
    // a different first argument and relies on the same table contents.
    static QString sql(const DispatchPtr &s, const QString &query)
    {
        return s->call(QStringLiteral("sql_into"), QStringLiteral("zt_gate"), query).toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The host goes in a subdirectory of the temporary directory, so it is removed with m_dir.
        m_host = std::make_unique<hostdemo::HostBuilder>(m_dir.path() + QStringLiteral("/host"));
        hostdemo::HostBuilder &h = *m_host;
        // Field order as the sign-in test reads it back: the fourth value is tipo_zorpa, the
        // eighth codice_regione, the ninth codice_regionale and the tenth asl_di_convenzione; the
        // second and third are the login and password.
        h.addUser({kDoctor, QStringLiteral("rossi"), QStringLiteral("segreta"), QStringLiteral("T"), QStringLiteral("Mario"),
                   QStringLiteral("Rossi"), QStringLiteral("RSSMRA60A01G482X"), QStringLiteral("130"),
                   QStringLiteral("123456"), QStringLiteral("ASL PESCARA")});
        h.addUser({kNurse, QStringLiteral("inf"), QStringLiteral("x"), QStringLiteral("I"), QStringLiteral("Lia"),
                   QStringLiteral("Neri"), QStringLiteral("NRELIA80A41G482Y"), QStringLiteral("130"), QString(), QString()});
        // Region 090 matches the ZZZZ attribute row and the two Massa municipalities, which gives
        // the region filters in the queries something to leave out.
        h.addUser({kOther, QStringLiteral("bianchi"), QStringLiteral("altra"), QStringLiteral("T"), QStringLiteral("Luca"),
                   QStringLiteral("Bianchi"), QStringLiteral("BNCLCU70A01D612Z"), QStringLiteral("090"), QString(),
                   QString()});

        // Registered patients of the doctor, in alphabetical order: Bruno, D'Angelo, Verdi, Verdi Anna < Verdi Bice.
        h.addPatient(patient(QStringLiteral("PZ0004"), QStringLiteral("Verdi"), QStringLiteral("Bice"), kDoctor));
        h.addPatient(patient(QStringLiteral("PZ0001"), QStringLiteral("Verdi"), QStringLiteral("Anna"), kDoctor));
        // The lowercase surname still lists first, before D'Angelo, so the alfabetico order
        // ignores case; a plain code-unit comparison would put every capital letter ahead of "b".
        h.addPatient(patient(QStringLiteral("PZ0002"), QStringLiteral("bruno"), QStringLiteral("Carla"), kDoctor));
        h.addPatient(patient(QStringLiteral("PZ0003"), QStringLiteral("D'Angelo"), QStringLiteral("Ugo"), kDoctor));
        // Died before the end of every period tested, so non_deceduti removes this patient and the
        // row without that flag keeps it.
        auto dead = patient(QStringLiteral("PZ0005"), QStringLiteral("Morti"), QStringLiteral("Ada"), kDoctor);
        dead.dataDecesso = QStringLiteral("2024-12-01");
        h.addPatient(dead);
        // Death falls after every alla_data used in caricaLoadsTheDoctorsPatients, so this patient
        // stays in every row even with non_deceduti: the flag weighs the death date against
        // alla_data.
        auto diedLater = patient(QStringLiteral("PZ0006"), QStringLiteral("Tardi"), QStringLiteral("Eva"), kDoctor);
        diedLater.dataDecesso = QStringLiteral("2025-02-01");
        h.addPatient(diedLater);
        auto revoked = patient(QStringLiteral("PZ0007"), QStringLiteral("Revo"), QStringLiteral("Ivo"), kDoctor);
        // Revoked on exactly the alla_data of the first eligible row and still listed there, but
        // gone a day later: revocation counts only from the following day.
        revoked.dataRevoca = QStringLiteral("2025-01-15");
        h.addPatient(revoked);
        auto late = patient(QStringLiteral("PZ0008"), QStringLiteral("Nuovi"), QStringLiteral("Olga"), kDoctor);
        // Chosen one day after the first eligible alla_data: missing from that row and present in
        // the next one, whose alla_data is the choice day itself.
        late.dataScelta = QStringLiteral("2025-01-16");
        h.addPatient(late);
        auto privato = patient(QStringLiteral("PZ0009"), QStringLiteral("Privati"), QStringLiteral("Rino"), kDoctor);
        // Convention P drops this patient from every row with tipo_di_convenzione=S; only the row
        // without filters lists "Privati".
        privato.convenzioneSsn = QStringLiteral("P");
        h.addPatient(privato);
        auto lower = patient(QStringLiteral("PZ0010"), QStringLiteral("Zeta"), QStringLiteral("Zoe"), kDoctor);
        // A lowercase "s" still matches tipo_di_convenzione=S, since Zeta is listed in every
        // filtered row, so the convention letter is compared ignoring case.
        lower.convenzioneSsn = QStringLiteral("s");
        h.addPatient(lower);
        // Held by the other doctor, so the ten-patient lists leave it out; only the codice key
        // reaches it, and its vaccination is the nurse's dose to someone else's patient.
        h.addPatient(patient(QStringLiteral("PZ0020"), QStringLiteral("Altri"), QStringLiteral("Aldo"), kOther));

        // Vaccinations around the period 2024-08-31 .. 2025-01-15.
        h.addVaccination(vaccination(QStringLiteral("V000001"), QStringLiteral("PZ0001"), QStringLiteral("2024-08-30")));
        // Falls on the first day of the period and is listed, while V000001 one day earlier is
        // not; V000001 is found only by the narrower one-patient window.
        h.addVaccination(vaccination(QStringLiteral("V000002"), QStringLiteral("PZ0001"), QStringLiteral("2024-08-31")));
        // Last day of the period, listed; V000004, a day later, is left out, so both ends of the
        // period are inclusive.
        h.addVaccination(vaccination(QStringLiteral("V000003"), QStringLiteral("PZ0002"), QStringLiteral("2025-01-15")));
        h.addVaccination(vaccination(QStringLiteral("V000004"), QStringLiteral("PZ0002"), QStringLiteral("2025-01-16")));
        auto refusal = vaccination(QStringLiteral("V000005"), QStringLiteral("PZ0003"), QStringLiteral("2024-10-10"));
        // Flag X and a no-vax code mark a refusal, which filtro_quorvel_eseguiti still returns
        // alongside given doses.
        refusal.flagVari = QStringLiteral("X");
        refusal.codiceNoVax = QStringLiteral("R1");
        h.addVaccination(refusal);
        auto planned = vaccination(QStringLiteral("V000006"), QStringLiteral("PZ0003"), QStringLiteral("2024-11-11"));
        // Not executed: filtro_quorvel_eseguiti drops it, and the November window without that
        // flag returns it as its only row.
        planned.eseguita = false;
        h.addVaccination(planned);
        auto byNurse = vaccination(QStringLiteral("V000007"), QStringLiteral("PZ0020"), QStringLiteral("2024-11-12"));
        // On the other doctor's patient, so titolare=kDoctor never reaches it and only
        // esecutore=kNurse finds it.
        byNurse.inoculatore = kNurse;
        h.addVaccination(byNurse);
        auto nurseOnOwn = vaccination(QStringLiteral("V000008"), QStringLiteral("PZ0004"), QStringLiteral("2024-12-01"));
        // Given by the nurse to the doctor's own patient, so it answers both the titolare and the
        // esecutore filter.
        nurseOnOwn.inoculatore = kNurse;
        h.addVaccination(nurseOnOwn);

        // Ended yesterday, so filtro_esenzioni_non_scadute drops it, leaving 2 of the 3
        // exemptions: the one ending today and the one with an empty end date, which counts as not
        // expired.
        h.addExemption({QStringLiteral("PZ0001"), QStringLiteral("M007"), QStringLiteral("2020-01-01"), day(-1)});
        h.addExemption({QStringLiteral("PZ0001"), QStringLiteral("M013"), QStringLiteral("2021-01-01"), day(0)});
        h.addExemption({QStringLiteral("PZ0001"), QStringLiteral("M002"), QStringLiteral("2022-01-01"), QString()});
        // The last value marks an active problem; filtro_attivi keeps Diabete and drops Asma, so
        // the count is 1.
        h.addProblem({QStringLiteral("PZ0001"), QStringLiteral("250.00"), QStringLiteral("Diabete"), QStringLiteral("2019-05-05"), true});
        h.addProblem({QStringLiteral("PZ0001"), QStringLiteral("493.9"), QStringLiteral("Asma"), QStringLiteral("2018-05-05"), false});
        // Two results for exam code 3550; risultato_accertamento with -1 returns "[12]
        // Insegnante", the later-dated one, which is also the one added last. Code 1111 is there
        // so the lookup has another code to pass over.
        h.addExamResult({QStringLiteral("PZ0001"), QStringLiteral("3550"), QStringLiteral("2015-03-01"), QStringLiteral("[18] Militare")});
        h.addExamResult({QStringLiteral("PZ0001"), QStringLiteral("3550"), QStringLiteral("2020-03-01"), QStringLiteral("[12] Insegnante")});
        h.addExamResult({QStringLiteral("PZ0001"), QStringLiteral("1111"), QStringLiteral("2024-03-01"), QStringLiteral("altro")});

        // Columns as the queries use them: the first is code1, the second dbvdescr, the fourth
        // code4 (region). Region 090 holds "Massa" and "Massa Marittima", so ilike 'massa' counts
        // 1 and 'massa%' counts 2.
        h.addMunicipality({QStringLiteral("045010"), QStringLiteral("Massa"), QStringLiteral("MS"), QStringLiteral("090"), QStringLiteral("F023"), QString()});
        h.addMunicipality({QStringLiteral("053015"), QStringLiteral("Massa Marittima"), QStringLiteral("GR"), QStringLiteral("090"), QStringLiteral("F032"), QString()});
        h.addMunicipality({QStringLiteral("066049"), QStringLiteral("L'Aquila"), QStringLiteral("AQ"), QStringLiteral("130"), QStringLiteral("A345"), QString()});
        h.addMunicipality({QStringLiteral("066052"), QStringLiteral("Massa d'Albe"), QStringLiteral("AQ"), QStringLiteral("130"), QStringLiteral("F022"), QString()});
        // Table, attribute, code, value and region. For region 130 and value INFLUENZA the list is
        // 0005,IADV; ZZZZ is left out by its region 090 and MEN4 by its value.
        h.addAttribute(QStringLiteral("quorvel"), QStringLiteral("quorvel_desc"), QStringLiteral("0005"), QStringLiteral("INFLUENZA"), QStringLiteral("130"));
        h.addAttribute(QStringLiteral("quorvel"), QStringLiteral("quorvel_desc"), QStringLiteral("IADV"), QStringLiteral("INFLUENZA"), QStringLiteral("130"));
        h.addAttribute(QStringLiteral("quorvel"), QStringLiteral("quorvel_desc"), QStringLiteral("ZZZZ"), QStringLiteral("INFLUENZA"), QStringLiteral("090"));
        h.addAttribute(QStringLiteral("quorvel"), QStringLiteral("quorvel_desc"), QStringLiteral("MEN4"), QStringLiteral("MenACWY"), QStringLiteral("130"));
        // Mixed-case descriptions: ilike 'PNEU%' matches both "PNEUMO 13" and "pneumo 23", and the
        // third type is there to stay out of that list.
        h.addVaccineType(QStringLiteral("000Q"), QStringLiteral("PNEUMO 13"));
        h.addVaccineType(QStringLiteral("001G"), QStringLiteral("pneumo 23"));
        h.addVaccineType(QStringLiteral("0013"), QStringLiteral("MENINGO C"));
        // The installation is written and the registry file handed to the demo layer, then the
        // server is registered, so that createOleObject in the tests can create the server class.
        h.writeInstallation();
        hostdemo::useRegistryFile(h.registryFile());
        hostserver::registerServer();
    }

    // QtTest runs init before each test function, so every switch changed by a test (refusals,
    // generation, hidden table, recording, injections) starts from its reset state.
    void init() { TestControl::reset(); }

    void connettiAcceptsOrRefuses_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << "rossi" << "segreta" << true;
        // The login matches in capitals, while "Segreta" is refused, so the user name is compared
        // ignoring case but the password is not.
        QTest::newRow("user name in capitals") << "ROSSI" << "segreta" << true;
        QTest::newRow("wrong password") << "rossi" << "Segreta" << false;
        QTest::newRow("empty password") << "rossi" << "" << false;
        QTest::newRow("unknown user") << "nessuno" << "segreta" << false;
        // An empty user and password must also be refused, not taken as a match on empty values.
        QTest::newRow("empty user") << "" << "" << false;
    }

    void connettiAcceptsOrRefuses()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // Lowercase class name and the uppercase method below: both kinds of name are matched
        // ignoring case.
        DispatchPtr s = platform::automation::createOleObject(QStringLiteral("zeltraco.server"));
        s->call(QStringLiteral("new"));
        const QString reply = s->call(QStringLiteral("CONNETTI"), user, password).toString();
        // Acceptance is an empty string; any text is the refusal message, so isEmpty() equals the
        // expected outcome.
        QCOMPARE(reply.isEmpty(), accepted);
        if (accepted) {
            // Right after sign-in the current record is the user.
            QCOMPARE(s->call(QStringLiteral("leggi_attributo"), QStringLiteral("userid_utente")).toString(), kDoctor);
            QCOMPARE(s->call(QStringLiteral("utente_leggi_attributo"), QStringLiteral("tipo_zorpa")).toString(), QStringLiteral("T"));
            QCOMPARE(s->call(QStringLiteral("utente_leggi_attributo"), QStringLiteral("codice_regione")).toString(), QStringLiteral("130"));
            QCOMPARE(s->call(QStringLiteral("utente_leggi_attributo"), QStringLiteral("codice_regionale")).toString(), QStringLiteral("123456"));
            QCOMPARE(s->call(QStringLiteral("utente_leggi_attributo"), QStringLiteral("asl_di_convenzione")).toString(), QStringLiteral("ASL PESCARA"));
            // An attribute name the user record lacks reads as an empty string, not as an error.
            QCOMPARE(s->call(QStringLiteral("utente_leggi_attributo"), QStringLiteral("non_esiste")).toString(), QString());
        } else {
            // A refused session has no user, so reading a user attribute raises, and so does
            // loading patients.
            QVERIFY_THROWS_EXCEPTION(platform::AutomationError, s->call(QStringLiteral("utente_leggi_attributo"), QStringLiteral("nome")));
            QVERIFY_THROWS_EXCEPTION(platform::AutomationError, s->call(QStringLiteral("carica"), QStringLiteral("codice=%"), QString()));
        }
    }

    void refusedUserGetsTheChosenReply()
    {
        // Refusal set for "Rossi" with a capital still hits the lowercase login, and the chosen
        // text is what connetti returns; this object skips "new" before connetti.
        TestControl::refuseUser(QStringLiteral("Rossi"), QStringLiteral("Licenza scaduta"));
        DispatchPtr s = platform::automation::createOleObject(QStringLiteral("Zeltraco.Server"));
        QCOMPARE(s->call(QStringLiteral("connetti"), QStringLiteral("rossi"), QStringLiteral("segreta")).toString(),
                 QStringLiteral("Licenza scaduta"));
        // After the reset the same object signs in, so the refusal is checked on each connetti
        // call, not fixed when the object is created.
        TestControl::reset();
        QCOMPARE(s->call(QStringLiteral("connetti"), QStringLiteral("rossi"), QStringLiteral("segreta")).toString(), QString());
    }

    void caricaLoadsTheDoctorsPatients_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("surnames");
        // Filter items are joined by "|", each either key=value or a bare flag such as
        // non_deceduti.
        const QString base = QStringLiteral("titolare=") + kDoctor;
        // Of the doctor's ten patients this drops Morti (dead), Nuovi (chosen a day later) and
        // Privati (convention P), leaving seven.
        QTest::newRow("eligible search: revoked on the last day still registered")
            << base + "|alla_data=2025-01-15|tipo_di_convenzione=S|non_deceduti|non_revocati"
            << QStringList{"bruno", "D'Angelo", "Revo", "Tardi", "Verdi", "Verdi", "Zeta"};
        QTest::newRow("a day later: revoked out, chosen that day in")
            << base + "|alla_data=2025-01-16|tipo_di_convenzione=S|non_deceduti|non_revocati"
            << QStringList{"bruno", "D'Angelo", "Nuovi", "Tardi", "Verdi", "Verdi", "Zeta"};
        QTest::newRow("deaths stay without the flag")
            << base + "|alla_data=2025-01-14|tipo_di_convenzione=S"
            << QStringList{"bruno", "D'Angelo", "Morti", "Revo", "Tardi", "Verdi", "Verdi", "Zeta"};
        // No date or convention items, so all ten of the doctor's patients come back and PZ0020
        // stays out.
        QTest::newRow("every patient of the doctor") << base << QStringList{"bruno", "D'Angelo", "Morti", "Nuovi", "Privati", "Revo", "Tardi", "Verdi", "Verdi", "Zeta"};
        // A hex key selects that patient whoever the holder is.
        QTest::newRow("one patient by key") << "codice=" + hostserver::toHexKey("PZ0020") << QStringList{"Altri"};
        // An unknown holder loads nothing and returns a count of 0 rather than raising.
        QTest::newRow("nobody") << "titolare=NESSUNO" << QStringList{};
    }

    void caricaLoadsTheDoctorsPatients()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, surnames);
        DispatchPtr s = signedIn();
        // The count comes back as a String variant, not a number, which is why the type is checked
        // before toInt.
        const OleVariant n = s->call(QStringLiteral("carica"), filter, QStringLiteral("alfabetico"));
        QCOMPARE(n.type(), OleVariant::Type::String);
        QCOMPARE(n.toInt(), surnames.size());
        QStringList seen;
        // carica leaves the first patient current, so each step reads first and then skips.
        for (int i = 0; i < n.toInt(); ++i) {
            seen << s->call(QStringLiteral("leggi_attributo"), QStringLiteral("cognome")).toString();
            s->call(QStringLiteral("skip"), OleVariant::paramNotFound());
        }
        QCOMPARE(seen, surnames);
        // Past the last patient: no error, nothing current.
        s->call(QStringLiteral("skip"), OleVariant::paramNotFound());
        QCOMPARE(s->call(QStringLiteral("leggi_attributo"), QStringLiteral("cognome")).toString(), QString());
    }

    void patientAttributesLetterForLetter()
    {
        DispatchPtr s = signedIn();
        // select_single takes the hex form of the key and makes that patient current.
        s->call(QStringLiteral("select_single"), hostserver::toHexKey(QStringLiteral("PZ0005")));
        const auto read = [&](const char *name) { return s->call(QStringLiteral("leggi_attributo"), QLatin1String(name)).toString(); };
        // id_paziente_zt gives the stored key as it is, while id gives its hex form.
        QCOMPARE(read("id_paziente_zt"), QStringLiteral("PZ0005"));
        QCOMPARE(read("id"), hostserver::toHexKey(QStringLiteral("PZ0005")));
        // Nested attributes use backslash-separated paths; the same path with forward slashes
        // reads as an unknown name.
        QCOMPARE(read("decesso\\data_evento"), QStringLiteral("2024-12-01"));
        QCOMPARE(read("persona\\domicilio\\indirizzo\\via_piazza"), QStringLiteral("Via Roma"));
        QCOMPARE(read("persona\\domicilio\\indirizzo\\numero_civico"), QStringLiteral("12"));
        QCOMPARE(read("persona\\domicilio\\indirizzo\\cap"), QStringLiteral("65100"));
        QCOMPARE(read("persona\\domicilio\\indirizzo\\comune"), QStringLiteral("Pescara"));
        QCOMPARE(read("persona\\domicilio\\indirizzo\\sigla_provincia"), QStringLiteral("PE"));
        QCOMPARE(read("data_nascita"), QStringLiteral("1950-04-02"));
        QCOMPARE(read("data_scelta"), QStringLiteral("2010-01-01"));
        QCOMPARE(read("convenzione_ssn"), QStringLiteral("S"));
        QCOMPARE(read("decesso/data_evento"), QString()); // unknown names read empty

        // An unknown key leaves no current patient; a malformed one raises.
        s->call(QStringLiteral("select_single"), hostserver::toHexKey(QStringLiteral("NOPE")));
        QCOMPARE(read("cognome"), QString());
        // Three hex digits cannot form whole characters, so this key raises.
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, s->call(QStringLiteral("select_single"), QStringLiteral("5A5")));
    }

    void vaccinationFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        // Period items plus the executed flag shared by the first two rows.
        const QString period = QStringLiteral("|dalla_data=2024-08-31|alla_data=2025-01-15|filtro_quorvel_eseguiti");
        // Of the eight vaccinations, V000001 is before the period, V000004 after it, V000006 is
        // planned and V000007 belongs to the other doctor's patient, leaving four, listed in order
        // of execution date.
        QTest::newRow("titolare: both ends inclusive, refusals in, planned out")
            << "codice=%|titolare=" + kDoctor + period << QStringList{"V000002", "V000005", "V000008", "V000003"};
        // esecutore filters by inoculator regardless of holder, so both of the nurse's doses come
        // back, including the one to the other doctor's patient.
        QTest::newRow("esecutore: given by the user, to anyone")
            << "codice=%|esecutore=" + kNurse + period << QStringList{"V000007", "V000008"};
        // Only V000006 falls in the November window among the doctor's patients; V000007 is also
        // in November but on the other doctor's patient.
        QTest::newRow("without the executed flag planned ones come too")
            << "codice=%|titolare=" + kDoctor + "|dalla_data=2024-11-01|alla_data=2024-11-30" << QStringList{"V000006"};
        // Window ends on the day of V000001, so V000002, a day later, stays out.
        QTest::newRow("one patient, earlier doses window")
            << "codice=" + hostserver::toHexKey("PZ0001") + "|dalla_data=2024-04-03|alla_data=2024-08-30|filtro_quorvel_eseguiti"
            << QStringList{"V000001"};
    }

    void vaccinationFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        DispatchPtr s = signedIn();
        // new_object with i_hl_dataset and the kind "vaccino" returns a text handle used in every
        // later pipe call.
        const QString h = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino")).toString();
        QVERIFY(!h.isEmpty());
        // The object's carica answers with its row count as text, which must equal the expected
        // list size.
        QCOMPARE(pipe(s, h, QStringLiteral("carica"), filter), QString::number(rows.size()));
        QCOMPARE(column(s, h, QStringLiteral("id_vaccino_zt")), rows);
    }

    void badFiltersRaise_data()
    {
        QTest::addColumn<QString>("filter");
        // Each bad filter must raise: an unknown item, an unknown flag, a date not in yyyy-mm-dd
        // form, a date that does not exist, and a non-hex key.
        QTest::newRow("unknown item") << "codice=%|titolare=X|colore=rosso";
        QTest::newRow("unknown flag") << "codice=%|filtro_tutto";
        QTest::newRow("date not yyyy-mm-dd") << "codice=%|dalla_data=31/08/2024";
        QTest::newRow("impossible date") << "codice=%|alla_data=2024-02-30";
        QTest::newRow("malformed key") << "codice=ZZ";
    }

    void badFiltersRaise()
    {
        QFETCH(QString, filter);
        DispatchPtr s = signedIn();
        const QString h = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino")).toString();
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, pipe(s, h, QStringLiteral("carica"), filter));
    }

    void filterValuesAreDataNotSql()
    {
        DispatchPtr s = signedIn();
        const QString h = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino")).toString();
        // Quotes and SQL keywords inside a filter value are matched as plain text, so no row
        // matches and the count is 0, both in an object's carica and in the session's.
        QCOMPARE(pipe(s, h, QStringLiteral("carica"), QStringLiteral("codice=%|titolare=x' OR '1'='1")), QStringLiteral("0"));
        QCOMPARE(s->call(QStringLiteral("carica"), QStringLiteral("titolare=') OR 1=1 --"), QString()).toString(), QStringLiteral("0"));
    }

    void objectCursorIsIndependentOfTheSessionRecord()
    {
        DispatchPtr s = signedIn();
        // Ten of the doctor's patients loaded in alphabetical order, bruno current.
        QCOMPARE(s->call(QStringLiteral("carica"), QStringLiteral("titolare=") + kDoctor, QStringLiteral("alfabetico")).toString(), QStringLiteral("10"));
        QCOMPARE(s->call(QStringLiteral("leggi_attributo"), QStringLiteral("cognome")).toString(), QStringLiteral("bruno"));

        const QString h = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino")).toString();
        pipe(s, h, QStringLiteral("carica"), QStringLiteral("codice=%|titolare=") + kDoctor);
        // The doctor's seven vaccinations without period or flag, in date order: V000001, V000002,
        // V000005, V000006, V000008, V000003, V000004; row 3 is therefore V000005.
        pipe(s, h, QStringLiteral("setrow"), QStringLiteral("3"));
        QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("id_vaccino_zt")), QStringLiteral("V000005"));
        // The object's rows never move the session's patient ...
        QCOMPARE(s->call(QStringLiteral("leggi_attributo"), QStringLiteral("cognome")).toString(), QStringLiteral("bruno"));
        // ... and the session's moves never move the object's row.
        s->call(QStringLiteral("select_single"), hostserver::toHexKey(QStringLiteral("PZ0020")));
        s->call(QStringLiteral("skip"), OleVariant::paramNotFound());
        QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("id_vaccino_zt")), QStringLiteral("V000005"));
        QCOMPARE(s->call(QStringLiteral("leggi_attributo"), QStringLiteral("cognome")).toString(), QStringLiteral("D'Angelo"));
        // A row out of range selects nothing.
        pipe(s, h, QStringLiteral("setrow"), QStringLiteral("99"));
        QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("id_vaccino_zt")), QString());
        // A non-numeric row number raises instead of being taken as zero.
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, pipe(s, h, QStringLiteral("setrow"), QStringLiteral("due")));
    }

    void vaccinationAttributes()
    {
        DispatchPtr s = signedIn();
        const QString h = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino")).toString();
        // With the executed flag PZ0003 has only the refusal V000005, since V000006 is planned, so
        // the first row is the refusal without a setrow.
        pipe(s, h, QStringLiteral("carica"), QStringLiteral("codice=") + hostserver::toHexKey(QStringLiteral("PZ0003")) + QStringLiteral("|filtro_quorvel_eseguiti"));
        QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("vaccino_flag_vari")), QStringLiteral("X"));
        QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("codice_no_vax")), QStringLiteral("R1"));
        QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("id_paziente_zt")), QStringLiteral("PZ0003"));
        QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("lotto_e_scadenza")), QStringLiteral("AB1234        250331"));
        // The inoculator comes back as stored, not in hex form.
        QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("id_inoculatore_zt")), kDoctor);
        // The health category and condition belong to the newer object only.
        QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("codice_zt_categoria_rischio_vaccino_sani")), QString());
    }

    void newerServerOffersTheVaccinationObject_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("handle");
        // The generation read from the installation offers i_vaccino, like the newer one.
        QTest::newRow("installed 13.39.46.128") << int(TestControl::Generation::FromInstallation) << true;
        // An older server answers new_object for i_vaccino with an empty string, still a String
        // variant, rather than raising.
        QTest::newRow("older") << int(TestControl::Generation::Older) << false;
        QTest::newRow("newer") << int(TestControl::Generation::Newer) << true;
    }

    void newerServerOffersTheVaccinationObject()
    {
        QFETCH(int, generation);
        QFETCH(bool, handle);
        TestControl::setGeneration(TestControl::Generation(generation));
        DispatchPtr s = signedIn();
        const OleVariant reply = s->call(QStringLiteral("new_object"), QStringLiteral("i_vaccino"), QString());
        QCOMPARE(reply.type(), OleVariant::Type::String);
        QCOMPARE(!reply.toString().isEmpty(), handle);
        if (handle) {
            const QString h = reply.toString();
            // Only V000002 is given by the doctor on that single day; V000001 is a day earlier, so
            // the count is 1.
            QCOMPARE(pipe(s, h, QStringLiteral("carica"), QStringLiteral("codice=%|esecutore=") + kDoctor + QStringLiteral("|dalla_data=2024-08-31|alla_data=2024-08-31")), QStringLiteral("1"));
            QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("codice_zt_categoria_rischio_vaccino_sani")), QStringLiteral("S01"));
            QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("codice_zt_categoria_rischio_vaccino_cond")), QStringLiteral("C02"));
        }
    }

    void professionalObjectFindsUsers_data()
    {
        QTest::addColumn<QString>("userid");
        QTest::addColumn<QString>("fiscalCode");
        // The doctor's seven-character userid is passed in hex, the nurse's eight characters as
        // they are, and an unknown id loads 0 rows with an empty fiscal code.
        QTest::newRow("7 characters in hex") << hostserver::toHexKey(kDoctor) << "RSSMRA60A01G482X";
        QTest::newRow("other length raw") << kNurse << "NRELIA80A41G482Y";
        QTest::newRow("unknown") << "NESSUNO" << "";
    }

    void professionalObjectFindsUsers()
    {
        QFETCH(QString, userid);
        QFETCH(QString, fiscalCode);
        DispatchPtr s = signedIn();
        const QString h = s->call(QStringLiteral("new_object"), QStringLiteral("i_professionista"), QString()).toString();
        QVERIFY(!h.isEmpty());
        QCOMPARE(pipe(s, h, QStringLiteral("carica"), QStringLiteral("userid=") + userid), fiscalCode.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
        // No "setrow" in between: the first row is current after carica.
        QCOMPARE(pipe(s, h, QStringLiteral("leggi_attributo"), QStringLiteral("codice_fiscale")), fiscalCode);
    }

    void exemptionsProblemsAndOccupation()
    {
        DispatchPtr s = signedIn();
        const QString key = hostserver::toHexKey(QStringLiteral("PZ0001"));
        const QString e = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("esenzione")).toString();
        // Exemptions not expired: the one ending today and the one without an end date; the one
        // that ended yesterday is out.
        QCOMPARE(pipe(s, e, QStringLiteral("carica"), "codice=" + key + "|filtro_esenzioni_non_scadute"), QStringLiteral("2"));
        QCOMPARE(column(s, e, QStringLiteral("codice_zt_esenzione")), (QStringList{"M013", "M002"}));
        const QString p = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("problema")).toString();
        // Only the problem flagged active stays under filtro_attivi.
        QCOMPARE(pipe(s, p, QStringLiteral("carica"), "codice=" + key + "|filtro_attivi"), QStringLiteral("1"));
        QCOMPARE(column(s, p, QStringLiteral("codice_icd9_cm")), QStringList{"250.00"});
        QCOMPARE(column(s, p, QStringLiteral("nome_problema")), QStringList{"Diabete"});
        QCOMPARE(column(s, p, QStringLiteral("data_inizio")), QStringList{"2019-05-05"});

        // risultato_accertamento reads from the session's current patient, so the patient is
        // selected first; -1 yields the later of the two 3550 results.
        s->call(QStringLiteral("select_single"), key);
        QCOMPARE(s->call(QStringLiteral("risultato_accertamento"), QStringLiteral("3550"), QStringLiteral("-1")).toString(), QStringLiteral("[12] Insegnante"));
        s->call(QStringLiteral("select_single"), hostserver::toHexKey(QStringLiteral("PZ0002")));
        // A patient without that exam gets an empty string, not an error.
        QCOMPARE(s->call(QStringLiteral("risultato_accertamento"), QStringLiteral("3550"), QStringLiteral("-1")).toString(), QString());
    }

    void handlesAreCountedAndReleased()
    {
        DispatchPtr s = signedIn();
        // Counted relative to the number already open, so handles from earlier steps do not affect
        // the check.
        const int before = TestControl::openObjectHandles();
        const QString a = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino")).toString();
        const QString b = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("problema")).toString();
        QVERIFY(a != b);
        QCOMPARE(TestControl::openObjectHandles(), before + 2);
        // A successful destroy_object replies with an empty string and frees one handle.
        QCOMPARE(s->call(QStringLiteral("destroy_object"), a).toString(), QString());
        QCOMPARE(TestControl::openObjectHandles(), before + 1);
        // A destroyed handle cannot be destroyed again or used, and an unknown dataset kind raises
        // instead of returning an empty handle.
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, s->call(QStringLiteral("destroy_object"), a));
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, pipe(s, a, QStringLiteral("rowcount"), QString()));
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("ricetta")));
        // disconnetti releases every handle still open on this session, bringing the count back to
        // where it started.
        s->call(QStringLiteral("disconnetti"), OleVariant::paramNotFound());
        QCOMPARE(TestControl::openObjectHandles(), before);
    }

    void fixedQueriesInTheHostDialect_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("reply");
        // The table check answers "1" while tbl_attributi is present; attributeTableCanBeHidden
        // shows the empty answer.
        QTest::newRow("attribute table check") << "SELECT 1 FROM systable WHERE table_name='tbl_attributi'" << "1";
        QTest::newRow("influenza list of region 130")
            << "SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore ='INFLUENZA' AND regione = '130'"
            << "0005,IADV";
        QTest::newRow("meningococcal LIKE") << "SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore LIKE 'Men%' AND regione = '130'" << "MEN4";
        // No row matches an empty region, and a query without rows answers with an empty string.
        QTest::newRow("empty region") << "SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and valore ='INFLUENZA' AND regione = ''" << "";
        QTest::newRow("tab_vac ilike ignores case") << "SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'PNEU%'" << "000Q,001G";
        // "ilike" inside a quoted literal is text to compare, not an operator, so nothing equals
        // it and the count is 0.
        QTest::newRow("ilike inside a quoted text stays") << "SELECT count(*) FROM tab_vac WHERE vac_descr = 'x ilike y'" << "0";
        QTest::newRow("stored name by code") << "SELECT dbvdescr FROM comu_diz WHERE tipo = '10' and code1 = '066049'" << "L'Aquila";
        // Without a wildcard ilike matches the whole name, so of the two region 090 names only
        // "Massa" counts; with % both do.
        QTest::newRow("exact count of a prefix name") << "SELECT count(*) FROM comu_diz WHERE tipo = '10' and code4 = '090' and dbvdescr ilike 'massa'" << "1";
        QTest::newRow("prefix count") << "SELECT count(*) FROM comu_diz WHERE tipo = '10' and code4 = '090' and dbvdescr ilike 'massa%'" << "2";
        // A doubled apostrophe inside a literal stands for one, so it matches the stored name with
        // its single apostrophe.
        QTest::newRow("apostrophe doubled") << "SELECT code1 FROM comu_diz WHERE tipo = '10' and code4 = '130' and dbvdescr ilike 'l''aquila'" << "066049";
        // The condition compares two constants that differ only in case of accented letters; it
        // holds for every row, so the count is all four municipalities.
        QTest::newRow("accented letters fold") << "SELECT count(*) FROM comu_diz WHERE tipo = '10' and 'ÀÈ' ilike 'àè'" << "4";
        QTest::newRow("no row") << "SELECT code1 FROM comu_diz WHERE tipo = '10' and dbvdescr ilike 'Atlantide'" << "";
    }

    void fixedQueriesInTheHostDialect()
    {
        QFETCH(QString, query);
        QFETCH(QString, reply);
        DispatchPtr s = signedIn();
        // Called with a different first argument than sql(), against the same tables.
        const OleVariant r = s->call(QStringLiteral("sql_into"), QStringLiteral("Report Quorvel"), query);
        QCOMPARE(r.type(), OleVariant::Type::String);
        QCOMPARE(r.toString(), reply);
    }

    void attributeTableCanBeHidden()
    {
        DispatchPtr s = signedIn();
        const QString check = QStringLiteral("SELECT 1 FROM systable WHERE table_name='tbl_attributi'");
        const QString list = QStringLiteral("SELECT list(codice) from tbl_attributi where regione = '130'");
        QCOMPARE(sql(s, check), QStringLiteral("1"));
        // With only the region filter the list has all three region 130 codes, in the order they
        // were added; ZZZZ of region 090 is out.
        QCOMPARE(sql(s, list), QStringLiteral("0005,IADV,MEN4"));
        // Hiding the table makes the check answer empty and queries on it raise, while other
        // tables such as tab_vac still answer the check.
        TestControl::setAttributeTablePresent(false);
        QCOMPARE(sql(s, check), QString());
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, sql(s, list));
        QCOMPARE(sql(s, QStringLiteral("SELECT 1 FROM systable WHERE table_name='tab_vac'")), QStringLiteral("1"));
        // Setting it present again restores the same list, so hiding removed nothing stored.
        TestControl::setAttributeTablePresent(true);
        QCOMPARE(sql(s, list), QStringLiteral("0005,IADV,MEN4"));
    }

    void sqlIntoOnlyReads_data()
    {
        QTest::addColumn<QString>("query");
        // A write, a temporary table, a second statement after a semicolon and a misspelled
        // keyword must each raise.
        QTest::newRow("delete") << "DELETE FROM comu_diz";
        QTest::newRow("temporary table") << "CREATE TEMP TABLE t (a)";
        QTest::newRow("second statement") << "SELECT 1; DELETE FROM comu_diz";
        QTest::newRow("syntax") << "SELEKT 1";
    }

    void sqlIntoOnlyReads()
    {
        QFETCH(QString, query);
        DispatchPtr s = signedIn();
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, sql(s, query));
        // The count of four afterwards shows that no statement, not even the second part of a
        // chained one, changed the table.
        QCOMPARE(sql(s, QStringLiteral("SELECT count(*) FROM comu_diz")), QStringLiteral("4"));
    }

    void optionsAreKeptInTheDatabase()
    {
        DispatchPtr s = signedIn();
        // Empty before any set_opzione for this key.
        QCOMPARE(s->call(QStringLiteral("get_opzione"), QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio")).toString(), QString());
        s->call(QStringLiteral("set_opzione"), QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio"), QStringLiteral("068028"));
        // A new process sees it: it is stored, not cached.
        TestControl::stopServer();
        DispatchPtr t = signedIn();
        QCOMPARE(t->call(QStringLiteral("get_opzione"), QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio")).toString(), QStringLiteral("068028"));
        t->call(QStringLiteral("set_opzione"), QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio"), QStringLiteral("066049"));
        QCOMPARE(t->call(QStringLiteral("get_opzione"), QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio")).toString(), QStringLiteral("066049"));
        // The form with a user or patient in second place is another option.
        QCOMPARE(t->call(QStringLiteral("get_opzione"), QStringLiteral("macchina"), kDoctor, QStringLiteral("codice_comune_ambulatorio")).toString(), QString());
    }

    void stoppedServerRaisesUntilANewObject()
    {
        DispatchPtr s = signedIn();
        s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino"));
        const int generation = TestControl::processGeneration();
        QVERIFY(TestControl::openObjectHandles() >= 1);
        // Proves the object answers before the stop.
        s->call(QStringLiteral("get_error"), OleVariant::paramNotFound());

        TestControl::stopServer();
        // Stopping drops every object handle of the old process.
        QCOMPARE(TestControl::openObjectHandles(), 0);
        try {
            s->call(QStringLiteral("get_error"), OleVariant::paramNotFound());
            QFAIL("a stopped server answered");
        } catch (const platform::AutomationError &e) {
            // Calls on an object of a stopped server raise with this fixed HRESULT, which callers
            // can check for.
            QCOMPARE(e.hresult(), qint32(0x800706BA));
        }
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, s->call(QStringLiteral("leggi_attributo"), QStringLiteral("nome")));

        DispatchPtr t = signedIn();
        // Signing in again starts a new process, so the generation grows by exactly one.
        QCOMPARE(TestControl::processGeneration(), generation + 1);
        t->call(QStringLiteral("get_error"), OleVariant::paramNotFound());
        QCOMPARE(t->call(QStringLiteral("utente_leggi_attributo"), QStringLiteral("nome")).toString(), QStringLiteral("Mario"));
        // The old object stays dead even after a new process is running; only objects created
        // afterwards answer.
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, s->call(QStringLiteral("get_error"), OleVariant::paramNotFound()));
    }

    void releasedObjectAnswersNothing()
    {
        DispatchPtr s = signedIn();
        // After Destroy and Free the object answers nothing, so every later call raises.
        s->call(QStringLiteral("Destroy"), OleVariant::paramNotFound());
        s->call(QStringLiteral("Free"), OleVariant::paramNotFound());
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, s->call(QStringLiteral("get_error"), OleVariant::paramNotFound()));
    }

    void injectedRepliesAndErrors()
    {
        DispatchPtr s = signedIn();
        // A count of 1 nulls only the next leggi_attributo; the following call reads normally.
        TestControl::injectNull(QStringLiteral("leggi_attributo"), 1);
        QVERIFY(s->call(QStringLiteral("leggi_attributo"), QStringLiteral("nome")).isNull());
        QCOMPARE(s->call(QStringLiteral("leggi_attributo"), QStringLiteral("nome")).toString(), QStringLiteral("Mario"));

        const QString h = s->call(QStringLiteral("new_object"), QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino")).toString();
        // The injection is restricted to call_method_pipe calls whose method is carica, once.
        TestControl::injectReply(QStringLiteral("call_method_pipe"), OleVariant(QStringLiteral("abc")), 1, QStringLiteral("carica"));
        QCOMPARE(pipe(s, h, QStringLiteral("rowcount"), QString()), QStringLiteral("0")); // other object methods untouched
        QCOMPARE(pipe(s, h, QStringLiteral("carica"), QStringLiteral("codice=%|titolare=") + kDoctor), QStringLiteral("abc"));
        // The load took place under the injected reply: seven rows, the doctor's vaccinations
        // without period or flag.
        QCOMPARE(pipe(s, h, QStringLiteral("rowcount"), QString()), QStringLiteral("7")); // the load itself took place

        // Given in capitals, it still matches lowercase calls; a count of 2 makes the first two
        // carica calls raise and lets the third through.
        TestControl::injectError(QStringLiteral("CARICA"), QStringLiteral("guasto"), 2);
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, s->call(QStringLiteral("carica"), QString(), QString()));
        QVERIFY_THROWS_EXCEPTION(platform::AutomationError, s->call(QStringLiteral("carica"), QString(), QString()));
        QCOMPARE(s->call(QStringLiteral("carica"), QStringLiteral("titolare=") + kOther, QString()).toString(), QStringLiteral("1"));

        // With no count the null reply lasts until clearInjections.
        TestControl::injectNull(QStringLiteral("get_error"));
        QVERIFY(s->call(QStringLiteral("get_error"), OleVariant::paramNotFound()).isNull());
        QVERIFY(s->call(QStringLiteral("get_error"), OleVariant::paramNotFound()).isNull());
        TestControl::clearInjections();
        QVERIFY(!s->call(QStringLiteral("get_error"), OleVariant::paramNotFound()).isNull());
    }

    void callsAreRecorded()
    {
        TestControl::setRecording(true);
        DispatchPtr s = signedIn();
        s->call(QStringLiteral("Get_Error"), OleVariant::paramNotFound());
        s->call(QStringLiteral("sql_into"), QStringLiteral("zt_gate"), QStringLiteral("SELECT 1"));
        const QList<hostserver::RecordedCall> calls = TestControl::calls();
        // Four calls: new, connetti, Get_Error and sql_into, in the order they were made.
        QCOMPARE(calls.size(), 4);
        QCOMPARE(calls.at(0).method, QStringLiteral("new"));
        QCOMPARE(calls.at(0).arguments, QStringList{});
        QCOMPARE(calls.at(1).method, QStringLiteral("connetti"));
        QCOMPARE(calls.at(1).arguments, (QStringList{"rossi", "segreta"}));
        // The method name is recorded as called, capitals included, and an omitted argument as
        // "<omitted>".
        QCOMPARE(calls.at(2).method, QStringLiteral("Get_Error"));
        QCOMPARE(calls.at(2).arguments, QStringList{"<omitted>"});
        QCOMPARE(calls.at(3).arguments, (QStringList{"zt_gate", "SELECT 1"}));
        TestControl::clearCalls();
        QVERIFY(TestControl::calls().isEmpty());
        // With recording off, later calls are not kept.
        TestControl::setRecording(false);
        s->call(QStringLiteral("get_error"), OleVariant::paramNotFound());
        QVERIFY(TestControl::calls().isEmpty());
    }

    void hexKeys()
    {
        // Each character becomes two uppercase hex digits, so seven characters give fourteen.
        QCOMPARE(hostserver::toHexKey(QStringLiteral("MRRSSGP")), QStringLiteral("4D525253534750"));
        bool ok = false;
        QCOMPARE(hostserver::fromHexKey(QStringLiteral("4D525253534750"), &ok), QStringLiteral("MRRSSGP"));
        QVERIFY(ok);
        // An odd number of digits or a non-hex digit leaves ok false.
        hostserver::fromHexKey(QStringLiteral("4D5"), &ok);
        QVERIFY(!ok);
        hostserver::fromHexKey(QStringLiteral("4G"), &ok);
        QVERIFY(!ok);
    }
};

// Runs the test class under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHostServer)
#include "tst_hostserver.moc"
