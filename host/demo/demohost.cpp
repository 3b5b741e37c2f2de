/*
 * Generates a reproducible demo host of synthetic people. Municipalities, users, vaccine code
 * tables, patients, clinical data and four seasons of vaccinations go to HostBuilder inside one
 * bulk section, followed by version settings and the installation. One Generator draws everything
 * from a single seeded QRandomGenerator, so the same seed, today and municipality list give the
 * same rows. m_people has a fixed layout, with the demo doctor's patients first, then 40 Tuscan
 * patients and 20 of another doctor, and later steps index that layout directly.
 */
#include "host/demo/demohost.h"

#include "host/demo/codicefiscale.h"
#include "host/demo/hostbuilder.h"
#include "host/demo/municipalities.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace hostdemo {

namespace {

const QStringList kMaleNames{
    "Marco", "Giuseppe", "Antonio", "Giovanni", "Francesco", "Luca", "Andrea", "Alessandro", "Roberto", "Stefano",
    "Paolo", "Mario", "Luigi", "Vincenzo", "Domenico", "Salvatore", "Massimo", "Fabio", "Davide", "Simone",
    "Matteo", "Lorenzo", "Riccardo", "Gabriele", "Emanuele", "Nicola", "Pietro", "Carlo", "Angelo", "Raffaele",
    "Sergio", "Claudio", "Bruno", "Enrico", "Franco", "Gianluca", "Tommaso", "Federico", "Daniele", "Alberto",
    "Niccolò", "Nicolò", "Cosimo", "Ottavio", "Rocco", "Camillo", "Ugo", "Ivo", "Gennaro", "Filippo",
};
const QStringList kFemaleNames{
    "Maria", "Anna", "Giuseppina", "Rosa", "Angela", "Giovanna", "Teresa", "Lucia", "Carmela", "Caterina",
    "Francesca", "Laura", "Sara", "Giulia", "Chiara", "Martina", "Elena", "Paola", "Simona", "Valentina",
    "Alessandra", "Federica", "Silvia", "Elisa", "Roberta", "Barbara", "Cristina", "Monica", "Daniela", "Rita",
    "Antonella", "Patrizia", "Luisa", "Marta", "Sofia", "Aurora", "Beatrice", "Ilaria", "Irene", "Noemi",
    "Ida", "Ada", "Nicoletta", "Gemma", "Carla", "Iolanda", "Assunta", "Filomena", "Concetta", "Lia",
};
// Surnames with blanks, apostrophes and accents exercise the letter filtering in fiscal codes and
// e-mail addresses.
const QStringList kSurnames{
    "Rossi", "Russo", "Ferrari", "Esposito", "Bianchi", "Romano", "Colombo", "Ricci", "Marino", "Greco",
    "Bruno", "Gallo", "Conti", "De Luca", "Mancini", "Costa", "Giordano", "Rizzo", "Lombardi", "Moretti",
    "Barbieri", "Fontana", "Santoro", "Mariani", "Rinaldi", "Caruso", "Ferrara", "Galli", "Martini", "Leone",
    "Longo", "Gentile", "Martinelli", "Vitale", "Lombardo", "Serra", "Coppola", "De Santis", "D'Angelo", "Marchetti",
    "Parisi", "Villa", "Conte", "Ferraro", "Ferri", "Fabbri", "Bianco", "Marini", "Grasso", "Valentini",
    "Messina", "Sala", "De Angelis", "Gatti", "Pellegrini", "Palumbo", "Sanna", "Farina", "Rizzi", "Monti",
    "Cattaneo", "Morelli", "Amato", "Silvestri", "Mazza", "Testa", "Grassi", "Pellegrino", "Carbone", "Giuliani",
    "Di Fabio", "D'Alessandro", "Dell'Orso", "Di Giacomo", "Di Marco", "D'Ercole", "Di Battista", "Del Rosso", "Cantù", "Panà",
    "Di Pietro", "Di Nicola", "Di Renzo", "Di Carlo", "D'Amico", "Di Lorenzo", "Iezzi", "Ciccone", "Marcantonio", "Tiberio",
    "Verna", "Zappacosta", "Pace", "Di Biase", "Scurti", "Ranieri", "Cipollone", "Di Crescenzo", "Sablone", "Di Meo",
};
const QStringList kStreets{
    "Via Roma", "Corso Vittorio Emanuele II", "Via Nazionale Adriatica", "Viale Marconi", "Piazza Garibaldi",
    "Via Tiburtina", "Via dei Peligni", "Via Mazzini", "Via Cavour", "Via Venezia", "Viale Bovio", "Via Italica",
    "Via Gran Sasso", "Via della Pineta", "Via Aterno", "Via De Gasperi", "Via Monte Faito", "Via Milano",
    "Largo San Francesco", "Via dell'Ospedale", "Contrada Sant'Anna", "Via Tirino", "Via Piave", "Via Trieste",
};

// Its code, minsan and name become codiceZt, minsan and farmaco of each vaccination given with it.
struct Product {
    QString code;
    QString minsan;
    QString name;
};

// CampaignCount sizes the per-campaign arrays and loops and is never a campaign itself.
enum Campaign { Influenza, Pneumococcal, Meningococcal, Tetanus, Covid, Zoster, CampaignCount };

// Row c of the table belongs to campaign c, so the rows must follow the enum order; c must be
// below CampaignCount.
const QList<Product> &products(Campaign c)
{
    static const QList<QList<Product>> table{
        {{"0005", "034571023", "INFLUSTAR TRIVALENTE"}, {"IADV", "034979016", "ADIUFLU TETRA"},
         {"IDRM", "039854012", "DERMAFLU INTRADERM"}, {"ISPL", "035208015", "SPLITFLU TETRA"},
         {"ISUB", "036612027", "SUBUNIFLU"}, {"IVRS", "034488019", "VIROFLU TETRA"}},
        {{"000Q", "039265011", "PNEUMOCONIUG 13"}, {"001G", "027042012", "PNEUMOPOLI 23"},
         {"001Q", "049702014", "PNEUMOCONIUG 20"}, {"000W", "048711018", "PNEUMOCONIUG 15"}},
        {{"0013", "036337011", "MENINGOC C CONIUG"}, {"001D", "042906012", "MENINGOB RICOMB"},
         {"001E", "045338010", "MENINGOB 2 DOSI"}, {"001F", "041312017", "MENQUADRI ACWY"},
         {"0012", "035112019", "MENINGOC POLISACC"}, {"MEN4", "040587013", "MENTETRA ACWY"},
         {"001A", "043918014", "MENINGOC A"}, {"001B", "044021017", "MENINGOC W"}, {"001C", "044023011", "MENINGOC Y"}},
        {{"0001", "025178010", "TETANOVAX"}, {"0003", "028406013", "DITEVAX ADULTI"}, {"0006", "031572016", "DITEPERTVAX"},
         {"0007", "033180018", "TRIVAX IPV"}, {"001I", "046233015", "TETAIMMUN"}, {"001H", "046116012", "DITEIPV"},
         {"000K", "037712011", "ESAVALVAX"}, {"000S", "038855013", "TETRAVAX IPV"}, {"000U", "039701016", "PENTAVAX"},
         {"000V", "039978018", "DTPA BOOST"}, {"000Z", "040012019", "DT-IPV BOOST"}},
        {{"CO01", "049269016", "COVIVAX MRNA"}, {"CO02", "049283017", "SPIKEVAX MRNA"}, {"CO03", "049314014", "COVIVEC"},
         {"CO04", "049321013", "VECTOCOV"}, {"CO05", "049461021", "PROTEICOV"}, {"CO06", "050073011", "COVIVAX XBB"},
         {"CO07", "050074013", "SPIKEVAX XBB"}, {"CO08", "050311012", "COVIVAX JN1"}},
        {{"AHZ0", "045692010", "ZOSTERICOMB"}},
    };
    return table.at(c);
}

// The host vaccine description of each code, as "tab_vac" keeps it.
QString vaccineDescription(Campaign c, int index)
{
    switch (c) {
    case Influenza: return QStringLiteral("INFLUENZA %1").arg(index + 1);
    // Pneumococcal descriptions go by product index; value() gives an empty string past the fourth
    // product.
    case Pneumococcal: return QStringList{"PNEUMOCOCCO CONIUGATO 13V", "PNEUMOCOCCO POLISACCARIDICO 23V", "PNEUMOCOCCO CONIUGATO 20V", "PNEUMOCOCCO CONIUGATO 15V"}.value(index);
    case Meningococcal: return QStringLiteral("MENINGOCOCCO %1").arg(index + 1);
    case Tetanus: return QStringLiteral("DIFTERITE TETANO %1").arg(index + 1);
    case Covid: return QStringLiteral("COVID-19 %1").arg(index + 1);
    case Zoster: return QStringLiteral("HERPES ZOSTER RICOMBINANTE");
    case CampaignCount: break;
    }
    return QString();
}

// The "quorvel_desc" values the host gives each campaign in "tbl_attributi".
QStringList attributeValues(Campaign c)
{
    switch (c) {
    case Influenza: return {"INFLUENZA"};
    case Pneumococcal: return {"PNEUMOCOCCO"};
    // With several values, addCodeTables spreads them over products by index modulo their count.
    case Meningococcal: return {"MenC", "MenB", "MenACWY"};
    case Tetanus: return {"T", "dT", "dTpa-IPV", "dT-IPV", "dTpa", "DTpa", "dTpa-Hib-IPV"};
    case Covid: return {"COVID-19"};
    case Zoster: return {"ANTI H.ZOSTER"};
    case CampaignCount: break;
    }
    return {};
}

struct Problem {
    QString icd9;
    QString name;
};
// An active problem from this list marks the person at risk; problems from the other lists never
// do.
const QList<Problem> kRiskProblems{
    {"250.00", "Diabete mellito tipo 2"}, {"493.90", "Asma bronchiale"}, {"428.0", "Insufficienza cardiaca"},
    {"585.9", "Insufficienza renale cronica"}, {"402.90", "Cardiopatia ipertensiva"}, {"414.01", "Cardiopatia ischemica"},
    {"571.5", "Cirrosi epatica"}, {"042", "Infezione da HIV"}, {"V42.0", "Trapianto di rene"},
    {"070.32", "Epatite B cronica"}, {"277.00", "Fibrosi cistica"}, {"555.9", "Morbo di Crohn"},
    {"427.31", "Fibrillazione atriale"}, {"518.81", "Insufficienza respiratoria"}, {"255.41", "Insufficienza surrenalica"},
};
const QList<Problem> kOtherProblems{
    {"401.9", "Ipertensione essenziale"}, {"272.4", "Iperlipidemia"}, {"715.90", "Artrosi"},
    {"530.81", "Reflusso gastroesofageo"}, {"244.9", "Ipotiroidismo"}, {"496", "Ostruzione cronica vie respiratorie"},
    {"311", "Disturbo depressivo"}, {"V70.0", "Controllo di salute"},
};
const QList<Problem> kPregnancies{
    {"V22.1", "Gravidanza normale"}, {"V23.9", "Gravidanza a rischio"}, {"650", "Parto normale"}, {"645.11", "Gravidanza protratta"},
};
// A risk exemption with no end date also marks the person at risk.
const QStringList kRiskExemptions{"M002", "M002A", "MC02", "M007", "M008", "M013", "M016", "M018", "M020", "M021",
                                  "M022", "M023", "M023D", "M024", "M031", "M040", "M048", "M0481", "M049", "M050",
                                  "M051", "M052", "M053"};
const QStringList kOtherExemptions{"E01", "E02", "E30", "048", "M0021", "M001", "R99"};
const QStringList kOccupations{"[01] Impiegato", "[03] Operaio", "[05] Commerciante", "[07] Libero professionista",
                               "[09] Casalinga", "[20] Pensionato", "[22] Studente"};
const QStringList kTeachers{"[12] Insegnante scuola primaria", "[12] Docente scuola secondaria", "[12] Insegnante"};
const QStringList kMilitary{"[18] Militare", "[18] Forze armate", "[18] Militare di carriera"};
const QStringList kRefusals{"R01 - Rifiuto informato del paziente", "R02 - Timore di reazioni avverse",
                            "R03 - Sfiducia nella vaccinazione", "R04 - Gia' vaccinato altrove",
                            "R05 - Controindicazione temporanea"};
const QStringList kNotes{"Nessuna reazione", "Paziente allettato", "Lieve dolore in sede di iniezione",
                         "Vaccinato in ambulatorio con accompagnatore",
                         "Osservazione di 15 minuti senza reazioni avverse, paziente informato su eventuali effetti"};
const QStringList kVitaminD{"Somministrata anche vitamina D", "vit. D3 25.000 UI", "Consigliata Vitamina D 2000 UI/die"};

struct Category {
    QString code;
    QString name;
};
// People at risk always get the first category in give(); others draw any of them.
const QList<Category> kCategories{
    {"A02", "Soggetti con patologie che aumentano il rischio di complicanze"},
    {"A03", "Donne in gravidanza e nel periodo post-partum"},
    {"A04", "Ricoverati presso strutture per lungodegenti"},
    {"A05", "Medici e personale sanitario di assistenza"},
    {"A06", "Familiari e contatti di soggetti ad alto rischio"},
    {"A07", "Addetti a servizi pubblici di primario interesse collettivo"},
    {"A09", "Donatori di sangue"},
    {"A11", "Forze dell'ordine"},
};
const QList<Category> kHealthCategories{
    {"S01", "Soggetti di età pari o superiore a 60 anni"},
    {"S02", "Personale sanitario e sociosanitario"},
    {"S03", "Soggetti ricoverati in strutture residenziali per anziani non autosufficienti e lungodegenti"},
};
const QList<Category> kConditions{
    {"C01", "Malattie croniche a carico dell'apparato respiratorio"},
    {"C02", "Malattie dell'apparato cardio-circolatorio, comprese cardiopatia congenita e acquisita"},
    {"C03", "Diabete mellito e altre malattie metaboliche"},
};

QString iso(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Pairs the Patient row sent to the host with the dates and flags the generator keeps. An invalid
// date means that event never happened.
struct Person {
    Patient p;
    QDate birth;
    QDate chosen;
    QDate revoked;
    QDate died;
    bool female = false;
    bool risk = false;
    // Counts calendar years only. A person born 1950-12-20 is 74 on 2024-01-05, one year more than
    // the exact age.
    int age(const QDate &on) const { return on.year() - birth.year(); }
    bool activeOn(const QDate &d) const
    {
        // A person is active from the choice date up to revocation or death, with both ends
        // counted. An invalid date sets no bound.
        return (!chosen.isValid() || chosen <= d) && (!revoked.isValid() || d <= revoked) && (!died.isValid() || d <= died);
    }
};

class Generator {
public:
    // Without a valid options.today the current date is used, so the same seed gives different
    // rows on different days.
    Generator(HostBuilder &host, const DemoOptions &options)
        : m_host(host), m_rng(options.seed), m_today(options.today.isValid() ? options.today : QDate::currentDate()),
          m_options(options)
    {
    }

    DemoSummary run()
    {
        // The order matters. cadastral() in addUsers searches m_places filled by loadPlaces, and
        // clinical data, seasons and edge rows all walk m_people filled by addPatients.
        m_host.beginBulk();
        loadPlaces();
        addUsers();
        addCodeTables();
        addPatients();
        addClinicalData();
        addSeasons();
        addEdgeRows();
        m_host.endBulk();
        // Versions, the last-user registry value and the installation are written only after
        // endBulk.
        m_host.setServerVersion(QStringLiteral("13.39.46.128"));
        m_host.setXmlDllVersion(QStringLiteral("2.0.1.11"));
        m_host.setRegistryValue(QStringLiteral("SOFTWARE\\Kelvardine-Fennrow"), QStringLiteral("ultimo_utente"),
                                QLatin1String(kDemoUser));
        m_host.writeInstallation();
        return m_summary;
    }

private:
    // bounded(n) gives 0 to n-1, so any() on an empty list would index out of range.
    int pick(int n) { return int(m_rng.bounded(n)); }
    bool chance(double p) { return m_rng.generateDouble() < p; }
    template <typename T>
    const T &any(const QList<T> &list) { return list.at(pick(int(list.size()))); }
    // Both ends are included, and a reversed or equal range gives a. For example, Jan 1 to Jan 3
    // draws pick(3), which yields Jan 1, 2 or 3.
    QDate between(const QDate &a, const QDate &b) { return b <= a ? a : a.addDays(pick(int(a.daysTo(b)) + 1)); }

    const Municipality &weighted(const QList<Municipality> &list, const QList<qint64> &cumulative)
    {
        // Draws r in [0, total) and takes the first running total above it. With populations 100
        // and 50 (totals 100, 150), r = 120 picks the second municipality, and the min clamps any
        // rounding to the last one.
        const qint64 r = qint64(m_rng.generateDouble() * double(cumulative.last()));
        const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), r);
        return list.at(int(std::min<qsizetype>(it - cumulative.begin(), list.size() - 1)));
    }

    void loadPlaces()
    {
        // Every municipality goes to the host. Those in provinces PE and CH feed m_local, and
        // those with regione 090 feed m_tuscan, each with a running population total in which a
        // place counts at least 1.
        m_places = loadMunicipalities();
        for (const Municipality &m : std::as_const(m_places)) {
            m_host.addMunicipality(m);
            if (m.siglaProvincia == QLatin1String("PE") || m.siglaProvincia == QLatin1String("CH")) {
                m_local << m;
                m_localWeights << (m_localWeights.isEmpty() ? 0 : m_localWeights.last()) + qMax(1, m.popolazione);
            } else if (m.regione == QLatin1String("090")) {
                m_tuscan << m;
                m_tuscanWeights << (m_tuscanWeights.isEmpty() ? 0 : m_tuscanWeights.last()) + qMax(1, m.popolazione);
            }
        }
        m_summary.municipalities = int(m_places.size());
    }

    QString cadastral(const QString &name) const
    {
        // Takes the first municipality with that exact name; an unknown name gets a fixed fallback
        // code.
        for (const Municipality &m : m_places)
            if (m.nome == name)
                return m.catastale;
        return QStringLiteral("G482");
    }

    void addUsers()
    {
        // Every user shares kDemoPassword, and the fiscal code is computed from the name, birth
        // date, sex and cadastral code of the birthplace.
        const auto user = [&](const char *id, const char *login, const char *tipo, const QString &nome, const QString &cognome,
                              const QDate &birth, bool female, const QString &place, const char *region,
                              const char *regional, const char *asl) {
            m_host.addUser({QLatin1String(id), QLatin1String(login), QLatin1String(kDemoPassword), QLatin1String(tipo), nome,
                            cognome, fiscalCode(cognome, nome, birth, female, cadastral(place)), QLatin1String(region),
                            QLatin1String(regional), QLatin1String(asl)});
        };
        // The first two ids become titolare of the PZ and PT patients; the substitute, nurse and
        // ASL vaccinator appear only as inoculatore through vaccinatorFor.
        user(kDemoDoctorId, kDemoUser, "T", "Daniela", "Martinelli", QDate(1966, 3, 14), true, "Pescara", "130", "130123", "203");
        user(kTuscanDoctorId, "toscana", "T", "Francesco", "Bartoli", QDate(1971, 9, 2), false, "Firenze", "090", "090456", "201");
        user(kSubstituteId, "sostituto", "S", "Luca", "Di Giacomo", QDate(1988, 11, 23), false, "Chieti", "130", "", "203");
        user(kNurseId, "infermiera", "I", "Roberta", "Ciccone", QDate(1979, 6, 30), true, "Pescara", "130", "", "203");
        user(kAslVaccinatorId, "aslvac", "A", "Paolo", "Sablone", QDate(1975, 1, 9), false, "Montesilvano", "130", "", "203");
    }

    void addCodeTables()
    {
        for (int c = 0; c < CampaignCount; ++c) {
            const QList<Product> &list = products(Campaign(c));
            const QStringList values = attributeValues(Campaign(c));
            for (int i = 0; i < list.size(); ++i) {
                m_host.addVaccineType(list.at(i).code, vaccineDescription(Campaign(c), i));
                // One attribute row per product and region. Meningococcal index 4 gets the second
                // value, since 4 % 3 = 1.
                for (const char *region : {"130", "090"})
                    m_host.addAttribute(QStringLiteral("quorvel"), QStringLiteral("quorvel_desc"), list.at(i).code,
                                        values.at(i % values.size()), QLatin1String(region));
            }
        }
    }

    Person makePerson(const QString &id, const QString &titolare, bool tuscan)
    {
        Person x;
        x.female = chance(0.52);
        // Age bands by percentage: 3% aged 6-13, 25% aged 14-39, 30% aged 40-59, 10% aged 60-64,
        // 20% aged 65-79 and 12% aged 80-98.
        const int bucket = pick(100);
        int age;
        if (bucket < 3)
            age = 6 + pick(8);
        else if (bucket < 28)
            age = 14 + pick(26);
        else if (bucket < 58)
            age = 40 + pick(20);
        else if (bucket < 68)
            age = 60 + pick(5);
        else if (bucket < 88)
            age = 65 + pick(15);
        else
            age = 80 + pick(19);
        // A random month, then a random day within it. Since age() counts years only, the person
        // has exactly the drawn age on m_today.
        x.birth = QDate(m_today.year() - age, 1 + pick(12), 1);
        x.birth = x.birth.addDays(pick(x.birth.daysInMonth()));
        x.p.id = id;
        x.p.titolare = titolare;
        x.p.sesso = x.female ? QStringLiteral("F") : QStringLiteral("M");
        x.p.nome = x.female ? kFemaleNames.at(pick(int(kFemaleNames.size()))) : kMaleNames.at(pick(int(kMaleNames.size())));
        x.p.cognome = kSurnames.at(pick(int(kSurnames.size())));
        // Home is weighted by population within the chosen pool. The birthplace is home 70% of the
        // time and otherwise any loaded municipality.
        const Municipality &home = tuscan ? weighted(m_tuscan, m_tuscanWeights) : weighted(m_local, m_localWeights);
        const Municipality &born = chance(0.7) ? home : m_places.at(pick(int(m_places.size())));
        QString code;
        // Each collision with an earlier code moves the birth one day later and rebuilds the code,
        // for at most 40 tries. m_codes then records the result.
        for (int attempt = 0; attempt < 40; ++attempt) {
            code = fiscalCode(x.p.cognome, x.p.nome, x.birth, x.female, born.catastale);
            if (!m_codes.contains(code))
                break;
            x.birth = x.birth.addDays(1);
        }
        m_codes.insert(code);
        x.p.codiceFiscale = code;
        x.p.dataNascita = iso(x.birth);
        x.p.comune = home.nome;
        x.p.siglaProvincia = home.siglaProvincia;
        x.p.cap = home.cap;
        x.p.residenzaComune = chance(0.95) ? home.nome : weighted(m_local, m_localWeights).nome;
        x.p.via = kStreets.at(pick(int(kStreets.size())));
        x.p.civico = QString::number(1 + pick(150)) + (chance(0.05) ? QStringLiteral("/A") : QString());
        if (chance(0.8))
            x.p.telefono = (tuscan ? QStringLiteral("055 ") : home.siglaProvincia == QLatin1String("CH") ? QStringLiteral("0871 ") : QStringLiteral("085 "))
                           + QString::number(2000000 + pick(7999999)).left(home.siglaProvincia == QLatin1String("CH") ? 6 : 7);
        if (chance(0.7)) {
            static const QStringList prefixes{"320", "328", "329", "333", "334", "335", "338", "339", "340", "347", "349", "366", "380", "392"};
            x.p.cellulare = prefixes.at(pick(int(prefixes.size()))) + QLatin1Char(' ') + QString::number(1000000 + pick(8999999));
        }
        if (chance(0.4)) {
            // Decomposing, lower-casing and then deleting everything but a-z and the dot turns
            // Niccolò into niccolo and D'Angelo into dangelo.
            QString local = (x.p.nome + QLatin1Char('.') + x.p.cognome).normalized(QString::NormalizationForm_D).toLower();
            local.remove(QRegularExpression(QStringLiteral("[^a-z.]")));
            static const QStringList domains{"example.com", "example.org", "example.net"};
            x.p.email = local + (chance(0.3) ? QString::number(pick(99)) : QString()) + QLatin1Char('@') + domains.at(pick(3));
        }
        // Registration: chosen when an adult or, for children, at birth; a few in the current season.
        const QDate adult = age < 14 ? x.birth.addDays(30) : std::max(x.birth.addYears(14), QDate(1995, 1, 1));
        // 3% are chosen inside the current season, the rest between the adult date and a year ago.
        // When the adult date is later, between() returns the adult date itself.
        x.chosen = chance(0.03) ? between(seasonStart(0), m_today) : between(adult, m_today.addYears(-1));
        x.p.dataScelta = iso(x.chosen);
        if (chance(0.03)) {
            x.revoked = between(x.chosen.addDays(30), m_today.addDays(-10));
            x.p.dataRevoca = iso(x.revoked);
        }
        // Deaths fall between the start of the season three back and three days ago, so they
        // overlap the generated seasons.
        if (age >= 70 && chance(0.05)) {
            x.died = between(seasonStart(3), m_today.addDays(-3));
            x.p.dataDecesso = iso(x.died);
        }
        const int ssn = pick(200);
        // One in 200 each gets P or lower-case s; the rest get S.
        x.p.convenzioneSsn = ssn == 0 ? QStringLiteral("P") : ssn == 1 ? QStringLiteral("s") : QStringLiteral("S");
        return x;
    }

    QDate seasonStart(int back) const
    {
        // The season starts on Aug 31 of the year whose September has been reached. For example,
        // today 2024-03-10 with back 0 gives 2023-08-31, and back 3 gives 2020-08-31.
        const int year = m_today.month() >= 9 ? m_today.year() : m_today.year() - 1;
        return QDate(year - back, 8, 31);
    }

    void addPatients()
    {
        // The demo doctor's patients must come first: addSeasons draws with
        // pick(m_options.patients) and reaches the other 60 as m_options.patients + pick(60).
        for (int i = 1; i <= m_options.patients; ++i)
            m_people << makePerson(QStringLiteral("PZ%1").arg(i, 8, 10, QLatin1Char('0')), QLatin1String(kDemoDoctorId), false);
        for (int i = 1; i <= 40; ++i)
            m_people << makePerson(QStringLiteral("PT%1").arg(i, 8, 10, QLatin1Char('0')), QLatin1String(kTuscanDoctorId), true);
        for (int i = 1; i <= 20; ++i)
            m_people << makePerson(QStringLiteral("PA%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("ALTROMD"), false);
        for (const Person &x : std::as_const(m_people))
            m_host.addPatient(x.p);
        m_summary.patients = int(m_people.size());
    }

    void addClinicalData()
    {
        for (Person &x : m_people) {
            const int age = x.age(m_today);
            if (age >= 14 && chance(0.18)) {
                for (int n = 1 + pick(2); n > 0; --n) {
                    const bool risk = chance(0.6);
                    const QString code = risk ? kRiskExemptions.at(pick(int(kRiskExemptions.size())))
                                              : kOtherExemptions.at(pick(int(kOtherExemptions.size())));
                    const QDate start = between(x.chosen, m_today.addDays(-30));
                    const int kind = pick(20);
                    // Of 20 draws, 12 leave the end open, 5 end in the future and 3 ended in the
                    // past. Only open-ended risk exemptions set x.risk.
                    const QString end = kind < 12 ? QString() : kind < 17 ? iso(m_today.addDays(30 + pick(900))) : iso(m_today.addDays(-1 - pick(400)));
                    m_host.addExemption({x.p.id, code, iso(start), end});
                    x.risk = x.risk || (risk && end.isEmpty());
                }
            }
            if (age >= 14 && chance(0.35)) {
                for (int n = 1 + pick(3); n > 0; --n) {
                    const bool risk = chance(0.5);
                    const Problem &pr = risk ? any(kRiskProblems) : any(kOtherProblems);
                    const bool active = chance(0.85);
                    // Start dates run from the tenth birthday to 60 days ago.
                    m_host.addProblem({x.p.id, pr.icd9, pr.name, iso(between(x.birth.addYears(10), m_today.addDays(-60))), active});
                    x.risk = x.risk || (risk && active);
                }
            }
            // Pregnancies are always active but never set x.risk.
            if (x.female && age >= 18 && age <= 44 && chance(0.04)) {
                const Problem &pr = any(kPregnancies);
                m_host.addProblem({x.p.id, pr.icd9, pr.name, iso(m_today.addDays(-(30 + pick(250)))), true});
            }
            if (age >= 22 && age <= 67 && chance(0.35)) {
                const int kind = pick(10);
                const QString job = kind < 2 ? kTeachers.at(pick(int(kTeachers.size())))
                                    : kind < 3 ? kMilitary.at(pick(int(kMilitary.size())))
                                               : kOccupations.at(pick(int(kOccupations.size())));
                // The latest result is dated within 2000 days, always later than this one dated 6
                // to 9 years back.
                if (chance(0.2)) // an older answer, superseded by the latest
                    m_host.addExamResult({x.p.id, QStringLiteral("3550"), iso(m_today.addYears(-6 - pick(4))), any(kOccupations)});
                m_host.addExamResult({x.p.id, QStringLiteral("3550"), iso(m_today.addDays(-pick(2000))), job});
            }
        }
    }

    QString vaccinatorFor(const Person &x)
    {
        // Tuscan patients always get their own doctor. Others get the demo doctor 80%, nurse 10%,
        // ASL vaccinator 5% and substitute 5% of the time.
        if (x.p.titolare == QLatin1String(kTuscanDoctorId))
            return QLatin1String(kTuscanDoctorId);
        const int r = pick(100);
        return r < 80 ? QLatin1String(kDemoDoctorId)
               : r < 90 ? QLatin1String(kNurseId)
               : r < 95 ? QLatin1String(kAslVaccinatorId)
                        : QLatin1String(kSubstituteId);
    }

    // A vaccination of campaign c given to x on date d (or a refusal).
    void give(const Person &x, Campaign c, const QDate &d, bool refusal, const QString &dose, int season,
              const QString &vaccinator = QString())
    {
        Vaccination v;
        // A random product of the campaign supplies both codiceZt and, for a given dose, minsan
        // and farmaco.
        const Product &product = any(products(c));
        v.patientId = x.p.id;
        v.codiceZt = product.code;
        v.dataEsecuzione = iso(d);
        v.inoculatore = vaccinator.isEmpty() ? vaccinatorFor(x) : vaccinator;
        const int age = x.age(d);
        // A refusal carries flag X, a reason and place 0, with no lot or drug, and counts in
        // refusals rather than in vaccinations.
        if (refusal) {
            v.flagVari = QStringLiteral("X");
            v.codiceNoVax = any(kRefusals);
            v.luogo = QStringLiteral("0");
            ++m_summary.refusals;
        } else {
            v.minsan = product.minsan;
            v.farmaco = product.name;
            // Two random letters and the first 4 to 6 digits of a six-digit number, for example
            // AB1234.
            const QString lot = QStringLiteral("%1%2").arg(QChar('A' + pick(26))).arg(QChar('A' + pick(26)))
                                + QString::number(100000 + pick(899999)).left(4 + pick(3));
            const QDate expiry = d.addDays(150 + pick(300));
            v.lotto = lot;
            // The lot is padded to 14 characters and followed by the yyMMdd expiry, for example
            // AB1234 plus 8 blanks plus 241015.
            v.lottoEScadenza = lot.leftJustified(14, QLatin1Char(' ')) + expiry.toString(QStringLiteral("yyMMdd"));
            v.dataScadenzaLotto = iso(expiry);
            v.numeroRichiamo = dose;
            const int place = pick(100);
            // Place is 1 for 80%, 2 for 10%, 3 for 5%, 4 for 2% and 0 for 2%, and empty for the
            // last 1%.
            v.luogo = place < 80 ? QStringLiteral("1") : place < 90 ? QStringLiteral("2") : place < 95 ? QStringLiteral("3") : place < 97 ? QStringLiteral("4") : place < 99 ? QStringLiteral("0") : QString();
            ++m_summary.vaccinations;
        }
        const int supply = pick(20);
        // Influenza, pneumococcal and covid are supplied 85% S, 10% N and 5% empty; the other
        // campaigns are 40% S and 60% N.
        v.fornitoAsl = (c == Influenza || c == Pneumococcal || c == Covid) ? (supply < 17 ? QStringLiteral("S") : supply < 19 ? QStringLiteral("N") : QString())
                                                                          : (supply < 8 ? QStringLiteral("S") : QStringLiteral("N"));
        if (c == Influenza && age >= 65 && !refusal && chance(0.15))
            v.nota = any(kVitaminD);
        else if (chance(0.1))
            v.nota = any(kNotes);
        // Age-based category A01 goes to half of the eligible people. Only when the age rule does
        // not apply can a risk or random category be chosen.
        if ((c == Influenza && age >= 60) || (c == Pneumococcal && age >= 65)) {
            if (chance(0.5)) {
                v.categoria = QStringLiteral("A01");
                v.categoriaNome = age >= 65 && c == Pneumococcal ? QStringLiteral("Soggetti di età pari o superiore a 65 anni")
                                                                 : QStringLiteral("Soggetti di età pari o superiore a 60 anni");
            }
        } else if ((c == Influenza || c == Pneumococcal) && (x.risk || chance(0.2))) {
            const Category &cat = x.risk ? kCategories.first() : any(kCategories);
            v.categoria = cat.code;
            v.categoriaNome = cat.name;
        }
        // Only the two newest seasons carry health categories. saniReg is the index plus one, and
        // condReg for the second condition is 2.b.
        if (season <= 1 && chance(0.6)) { // the newer server's health category and condition
            const int s = pick(int(kHealthCategories.size()));
            v.sani = kHealthCategories.at(s).code;
            v.saniReg = QString::number(s + 1);
            v.saniDescrizione = kHealthCategories.at(s).name;
            if (x.risk || chance(0.3)) {
                const int k = pick(int(kConditions.size()));
                v.cond = kConditions.at(k).code;
                v.condReg = QStringLiteral("2.") + QChar('a' + k);
                v.condDescrizione = kConditions.at(k).name;
            }
        }
        m_host.addVaccination(v);
    }

    void addSeasons()
    {
        // Seasons run oldest first, from s = 3 down to 0, the current one.
        const int seasons = 4;
        m_summary.seasons = seasons;
        for (int s = seasons - 1; s >= 0; --s) {
            const QDate start = seasonStart(s);
            // The current season ends today, so its windows may be short. For example, today
            // 2024-09-20 gives start 2024-08-31, end 2024-09-20, and fluFrom and fluTo both
            // 2024-09-20.
            const QDate end = std::min(start.addYears(1).addDays(-1), m_today);
            const QDate fluFrom = std::min(QDate(start.year(), 10, 15), end);
            const QDate fluTo = std::min(QDate(start.year(), 12, 31), end);
            int counts[CampaignCount] = {};
            // Up to four dates are drawn within the clipped window, and the first on which the
            // person is active is used. If none qualifies the vaccination is skipped.
            const auto when = [&](const Person &x, const QDate &from, const QDate &to, QDate *out) {
                for (int attempt = 0; attempt < 4; ++attempt) {
                    const QDate d = between(std::max(from, start), std::min(to, end));
                    if (x.activeOn(d)) {
                        *out = d;
                        return true;
                    }
                }
                return false;
            };
            for (const Person &x : std::as_const(m_people)) {
                // Ages are taken at the season start, so the same person can cross an age limit
                // between seasons.
                const int age = x.age(start);
                QDate d;
                // Influenza: elderly and people at risk; children often get two doses.
                const double flu = age >= 60 ? 0.45 : x.risk ? 0.3 : age < 10 ? 0.2 : 0.05;
                if (chance(flu) && when(x, fluFrom, fluTo, &d)) {
                    const bool refusal = chance(age >= 60 ? 0.04 : 0.02);
                    give(x, Influenza, d, refusal, QStringLiteral("1"), s);
                    ++counts[Influenza];
                    // The second child dose follows 28 days later and only if it still falls
                    // inside the season.
                    if (!refusal && age < 10 && chance(0.6) && d.addDays(28) <= end)
                        give(x, Influenza, d.addDays(28), false, QStringLiteral("2"), s);
                }
                if (age >= 65 && chance(0.08) && when(x, start, end, &d)) {
                    give(x, Pneumococcal, d, chance(0.05), QString::number(1 + pick(2)), s);
                    ++counts[Pneumococcal];
                }
                if (age >= 11 && age <= 30 && chance(0.04) && when(x, start, end, &d)) {
                    give(x, Meningococcal, d, false, QString::number(1 + pick(2)), s);
                    ++counts[Meningococcal];
                }
                if (age >= 18 && chance(0.03) && when(x, start, end, &d)) {
                    give(x, Tetanus, d, chance(0.03), QString::number(1 + pick(3)), s);
                    ++counts[Tetanus];
                }
                // Covid doses run from the flu start to the season end, not only through December.
                if (chance(age >= 60 ? 0.25 : 0.03) && when(x, fluFrom, end, &d)) {
                    give(x, Covid, d, chance(0.08), QString::number(1 + pick(6)), s);
                    ++counts[Covid];
                }
                if (age >= 65 && chance(0.05) && when(x, start, end, &d)) {
                    give(x, Zoster, d, false, QStringLiteral("1"), s);
                    ++counts[Zoster];
                    // The second zoster dose follows 60 days later, if inside the season and the
                    // person is still active then.
                    if (d.addDays(60) <= end && x.activeOn(d.addDays(60)))
                        give(x, Zoster, d.addDays(60), false, QStringLiteral("2"), s);
                }
            }
            // Every campaign in every season, however short the season is so far.
            for (int c = 0; c < CampaignCount; ++c) {
                // Only the demo doctor's patients active on both the season's start and end
                // qualify. After 1000 failed draws a campaign can stay empty.
                for (int tries = 0; counts[c] == 0 && tries < 1000; ++tries) {
                    const Person &x = m_people.at(pick(m_options.patients));
                    if (x.activeOn(start) && x.activeOn(end)) {
                        give(x, Campaign(c), between(start, end), false, QStringLiteral("1"), s);
                        ++counts[c];
                    }
                }
            }
            // Vaccinations the doctor gave to patients of other doctors.
            for (int i = 0; i < 12; ++i) {
                // Indexes m_options.patients to +59 cover the 40 Tuscan and 20 other-doctor
                // patients. Every third one, 4 of 12, is covid and the rest influenza, all
                // recorded as given by the demo doctor.
                const Person &x = m_people.at(m_options.patients + pick(60));
                give(x, i % 3 == 0 ? Covid : Influenza, between(fluFrom, end), false, QStringLiteral("1"), s,
                     QLatin1String(kDemoDoctorId));
            }
        }
    }

    void addEdgeRows()
    {
        const QDate start = seasonStart(0);
        const QDate end = m_today;
        // Flags that are not a refusal: lower-case x and X after a blank.
        for (const char *flag : {"x", " X"}) {
            // These rows are built by hand rather than through give(), so the summary count is
            // raised here.
            const Person &x = m_people.at(pick(m_options.patients));
            Vaccination v;
            v.patientId = x.p.id;
            v.codiceZt = QStringLiteral("ISUB");
            v.dataEsecuzione = iso(between(start, end));
            v.flagVari = QLatin1String(flag);
            v.inoculatore = QLatin1String(kDemoDoctorId);
            v.minsan = QStringLiteral("036612027");
            v.farmaco = QStringLiteral("SUBUNIFLU");
            v.fornitoAsl = QStringLiteral("S");
            v.luogo = QStringLiteral("1");
            m_host.addVaccination(v);
            ++m_summary.vaccinations;
        }
        // A vaccination planned for next week: not given yet.
        Vaccination planned;
        planned.patientId = m_people.first().p.id;
        planned.codiceZt = QStringLiteral("IADV");
        planned.dataEsecuzione = iso(m_today.addDays(7));
        // The planned row is marked not performed and is not added to the summary.
        planned.eseguita = false;
        planned.inoculatore = QLatin1String(kDemoDoctorId);
        m_host.addVaccination(planned);
        // A patient chosen this season who had been vaccinated before being registered.
        for (const Person &x : std::as_const(m_people)) {
            // A choice date later than start + 2 leaves a pre-registration window of at least
            // three days. Only the first such person gets the extra vaccination.
            if (x.chosen > start.addDays(2) && x.chosen <= end && !x.revoked.isValid() && !x.died.isValid()) {
                give(x, Influenza, between(start, x.chosen.addDays(-1)), false, QStringLiteral("1"), 0,
                     QLatin1String(kDemoDoctorId));
                break;
            }
        }
    }

    HostBuilder &m_host;
    QRandomGenerator m_rng;
    QDate m_today;
    // A copy of the options; patients sets the size of the demo doctor's block in m_people.
    DemoOptions m_options;
    DemoSummary m_summary;
    QList<Municipality> m_places, m_local, m_tuscan;
    // Running population totals, index for index with m_local and m_tuscan, read by weighted().
    QList<qint64> m_localWeights, m_tuscanWeights;
    QList<Person> m_people;
    // Every fiscal code handed out so far, used to steer makePerson away from duplicates.
    QSet<QString> m_codes;
};

} // namespace

DemoSummary generateDemoHost(const QString &folder, const DemoOptions &options)
{
    HostBuilder host(folder);
    // The builder writes into folder, and the summary counts what the run added.
    return Generator(host, options).run();
}

} // namespace hostdemo
