// The age-band table: the band tables of each campaign, the band of an age, and the one-year bands
// that birth cohorts cut out of the pneumococcal table.
#include "campaign_window.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

// The table as "code:lowest-highest:description" per band, joined by " | ".
QString table(const TFascia &f)
{
    // value(i) rather than at(i) lets a band with a missing description or age bound print as
    // empty instead of failing, so a mismatch in list lengths shows up in the compared string.
    QStringList bands;
    for (int i = 0; i < f.FaFasceCod.size(); ++i)
        bands << QStringLiteral("%1:%2-%3:%4").arg(f.FaFasceCod.at(i), f.FaFasceEtaMin.value(i), f.FaFasceEtaMax.value(i),
                                                    f.FaFasceDes.value(i));
    return bands.join(QStringLiteral(" | "));
}

// The influenza bands overlap at ages 2 and 9; the decodeFascia rows check which band wins there.
const char *kInfluenza = "0:0-2:6-23 mesi | 4:2-4:2-4 anni | 6:5-6:5-6 anni | 8:7-9:7-8 anni | 14:9-14:9-14 anni"
                         " | 17:15-17:15-17 anni | 44:18-44:18-44 anni | 59:45-59:45-59 anni | 64:60-64:60-64 anni"
                         " | 65:65-120:>65 anni";
// Pneumococcal bands run from 0 to 120 without gaps, and each code equals the band's lowest age,
// the rule the cohort rows expect for the bands they cut out.
const char *kPneumococco = "0:0-4:0-4 anni | 5:5-8:5-8 anni | 9:9-14:9-14 anni | 15:15-17:15-17 anni"
                           " | 18:18-44:18-44 anni | 45:45-59:45-59 anni | 60:60-64:60-64 anni | 65:65-120:>65 anni";
// Zoster has a one-year band, 65-65, between 51-64 and 66-75.
const char *kZoster = "0:0-17:0-17 anni | 18:18-50:18-50 anni | 51:51-64:51-64 anni | 65:65-65:65 anni"
                      " | 66:66-75:66-75 anni | 76:76-120:>76 anni";
// The pneumococcal table up to band 6, which no cohort below touches.
const char *kPneumoHead = "0:0-4:0-4 anni | 5:5-8:5-8 anni | 9:9-14:9-14 anni | 15:15-17:15-17 anni"
                          " | 18:18-44:18-44 anni | 45:45-59:45-59 anni";

} // namespace

class TstFascia : public QObject {
    Q_OBJECT
private slots:
    // Every test starts from the same fixed clock, because a cohort year becomes an age by
    // subtracting it from the current year; cleanup removes the source again so no test leaks its
    // clock into the next.
    void init() { application::SetNowSource([] { return campaigntest::kNow; }); } // the year 2025
    void cleanup() { application::SetNowSource(nullptr); }

    void emptyBeforeFirstLoad();
    // Each _data method supplies the rows that QtTest feeds, one run per row, to the test method
    // of the same name.
    void bandTables_data();
    void bandTables();
    void decodeFascia_data();
    void decodeFascia();
    void decodeFasciaFewBands();
    void cohorts_data();
    void cohorts();
    void cohortYearFollowsTheClock();
    void loadReplacesCohortBands();
    void decodeFasciaEncoded();
    void setTipoReadsCohortEdits_data();
    void setTipoReadsCohortEdits();
};

// A fresh TFascia is typed as influenza but holds no bands until SetTipo loads a table, so every
// lookup returns an empty string.
void TstFascia::emptyBeforeFirstLoad()
{
    TFascia f;
    QCOMPARE(f.FtipoVaccino, VAC_INFLUENZA);
    QCOMPARE(f.NumFasce(), 0);
    QCOMPARE(f.DecodeFascia(65, 0), QString());
    QCOMPARE(f.DammiListaFasce(FASCIA_CODE, VAC_INFLUENZA), QString());
    QCOMPARE(f.DecodeFasciaEncoded(QStringLiteral("65")), QString());
    // Cohorts need a table to cut, so with none loaded AggiungiCoorti adds nothing.
    f.FaCoorti = StrArray{QStringLiteral("1960")};
    f.AggiungiCoorti();
    QCOMPARE(f.NumFasce(), 0);
}

void TstFascia::bandTables_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("bands");
    QTest::addColumn<QString>("codes");
    QTest::newRow("influenza") << int(VAC_INFLUENZA) << kInfluenza << "0,4,6,8,14,17,44,59,64,65";
    QTest::newRow("pneumococcal") << int(VAC_PNEUMOCOCCO) << kPneumococco << "0,5,9,15,18,45,60,65";
    QTest::newRow("zoster") << int(VAC_ZOSTER) << kZoster << "0,18,51,65,66,76";
    // Meningococcal, tetanus and Covid load no table, so both the band string and the code list
    // stay empty.
    QTest::newRow("meningococcal") << int(VAC_MENINGOCOCCO) << "" << "";
    QTest::newRow("tetanus") << int(VAC_ANTITETANICA) << "" << "";
    QTest::newRow("Covid") << int(VAC_COVID) << "" << "";
}

void TstFascia::bandTables()
{
    QFETCH(int, type);
    QFETCH(QString, bands);
    QFETCH(QString, codes);
    TFascia f;
    f.SetTipo(VAC_ZOSTER); // what was loaded before is replaced
    f.SetTipo(typeVaccino(type));
    QCOMPARE(f.FtipoVaccino, typeVaccino(type));
    QCOMPARE(table(f), bands);
    // The code, description and age lists are parallel, one entry per band, and NumFasce counts
    // them.
    QCOMPARE(f.NumFasce(), qint32(f.FaFasceCod.size()));
    QCOMPARE(f.FaFasceDes.size(), f.FaFasceCod.size());
    QCOMPARE(f.FaFasceEtaMin.size(), f.FaFasceCod.size());
    QCOMPARE(f.FaFasceEtaMax.size(), f.FaFasceCod.size());
    // SetTipo empties the cohort list when no main window provides cohort edits.
    QVERIFY(f.FaCoorti.isEmpty());
    // The campaign argument does not enter the lists.
    QCOMPARE(f.DammiListaFasce(FASCIA_CODE, VAC_COVID), codes);
    QCOMPARE(f.DammiListaFasce(FASCIA_DESCRIZIONE, VAC_COVID), f.FaFasceDes.join(QLatin1Char(',')));
}

// One row per campaign and age, named for example "influenza 9". Ages in no band, such as 121 or
// -1, expect the code of the last band.
void TstFascia::decodeFascia_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("age");
    QTest::addColumn<QString>("code");
    const struct {
        typeVaccino type;
        const char *name;
        QList<QPair<int, const char *>> ages;
    } cases[] = {
        // Influenza bands 1-2 share the age 2 and bands 4-5 the age 9: the first band wins.
        {VAC_INFLUENZA, "influenza",
         {{0, "0"}, {1, "0"}, {2, "0"}, {3, "4"}, {4, "4"}, {5, "6"}, {6, "6"}, {7, "8"}, {8, "8"}, {9, "8"},
          {10, "14"}, {14, "14"}, {15, "17"}, {17, "17"}, {18, "44"}, {44, "44"}, {45, "59"}, {59, "59"},
          {60, "64"}, {64, "64"}, {65, "65"}, {120, "65"}, {121, "65"}, {-1, "65"}}},
        {VAC_PNEUMOCOCCO, "pneumococcal",
         {{0, "0"}, {4, "0"}, {5, "5"}, {8, "5"}, {9, "9"}, {17, "15"}, {18, "18"}, {59, "45"}, {60, "60"},
          {64, "60"}, {65, "65"}, {120, "65"}, {500, "65"}, {-3, "65"}}},
        {VAC_ZOSTER, "zoster",
         {{17, "0"}, {18, "18"}, {50, "18"}, {51, "51"}, {64, "51"}, {65, "65"}, {66, "66"}, {75, "66"},
          {76, "76"}, {121, "76"}}},
        {VAC_MENINGOCOCCO, "meningococcal", {{0, ""}, {65, ""}, {-1, ""}}},
        {VAC_ANTITETANICA, "tetanus", {{30, ""}}},
        {VAC_COVID, "Covid", {{80, ""}}},
    };
    for (const auto &c : cases)
        for (const auto &a : c.ages)
            QTest::addRow("%s %d", c.name, a.first) << int(c.type) << a.first << QString::fromLatin1(a.second);
}

void TstFascia::decodeFascia()
{
    QFETCH(int, type);
    QFETCH(int, age);
    QFETCH(QString, code);
    TFascia f;
    f.SetTipo(typeVaccino(type));
    QCOMPARE(f.DecodeFascia(age, 12345.0), code);
}

void TstFascia::decodeFasciaFewBands()
{
    // One band that does not hold the age: no band at all; two: the last one.
    TFascia f;
    // The lists are filled by hand, bypassing SetTipo. Ages are stored as strings, like the loaded
    // tables.
    f.FaFasceCod = {QStringLiteral("5")};
    f.FaFasceDes = {QStringLiteral("5-8 anni")};
    f.FaFasceEtaMin = {QStringLiteral("5")};
    f.FaFasceEtaMax = {QStringLiteral("8")};
    QCOMPARE(f.DecodeFascia(6, 0), QStringLiteral("5"));
    QCOMPARE(f.DecodeFascia(9, 0), QString());
    f.FaFasceCod << QStringLiteral("9");
    f.FaFasceDes << QStringLiteral("9-14 anni");
    f.FaFasceEtaMin << QStringLiteral("9");
    f.FaFasceEtaMax << QStringLiteral("14");
    QCOMPARE(f.DecodeFascia(3, 0), QStringLiteral("9"));
}

// The clock says 2025, so year Y becomes age 2025-Y. The pneumococcal band holding that age is cut
// into a lower rest, a one-year band "nati nel Y" and an upper rest. Every new band is coded by
// its lowest age. For 1963, age 62 splits 60-64 into 60-61, 62-62 and 63-64. An upper rest cut
// from the last band is described "> N anni", and a middle one "N-M anni".
void TstFascia::cohorts_data()
{
    QTest::addColumn<QStringList>("cohorts");
    QTest::addColumn<QString>("bands"); // after the unchanged head of the table, or the whole table
    // The prefix for rows that change nothing below band 60.
    const QString head = QString::fromLatin1(kPneumoHead) + QStringLiteral(" | ");
    // The last two bands unchanged, for the row that cuts the first band instead.
    const QString tail = QStringLiteral("60:60-64:60-64 anni | 65:65-120:>65 anni");
    // The order of the years does not change the result.
    QTest::newRow("1959 then 1960")
        << QStringList{"1959", "1960"}
        << head + "60:60-64:60-64 anni | 65:65-65:nati nel 1960 | 66:66-66:nati nel 1959 | 67:67-120:> 67 anni";
    QTest::newRow("1960 then 1959")
        << QStringList{"1960", "1959"}
        << head + "60:60-64:60-64 anni | 65:65-65:nati nel 1960 | 66:66-66:nati nel 1959 | 67:67-120:> 67 anni";
    // Age 66 cuts 65-120, leaving 65-65 with a plain "65-65 anni" description.
    QTest::newRow("1959 alone")
        << QStringList{"1959"}
        << head + "60:60-64:60-64 anni | 65:65-65:65-65 anni | 66:66-66:nati nel 1959 | 67:67-120:> 67 anni";
    QTest::newRow("1960 alone: lowest age of the last band")
        << QStringList{"1960"} << head + "60:60-64:60-64 anni | 65:65-65:nati nel 1960 | 66:66-120:> 66 anni";
    // This row is the worked example of the 1963 cut given at the top of this data method.
    QTest::newRow("1963: inside a middle band")
        << QStringList{"1963"}
        << head + "60:60-61:60-61 anni | 62:62-62:nati nel 1963 | 63:63-64:63-64 anni | 65:65-120:>65 anni";
    QTest::newRow("1965: lowest age of a middle band")
        << QStringList{"1965"} << head + "60:60-60:nati nel 1965 | 61:61-64:61-64 anni | 65:65-120:>65 anni";
    QTest::newRow("1961: highest age of a middle band")
        << QStringList{"1961"} << head + "60:60-63:60-63 anni | 64:64-64:nati nel 1961 | 65:65-120:>65 anni";
    // Age 120 gives 65-119 and 120-120, with no upper rest.
    QTest::newRow("1905: highest age of the table")
        << QStringList{"1905"} << head + "60:60-64:60-64 anni | 65:65-119:65-119 anni | 120:120-120:nati nel 1905";
    // Age 0 cuts 0-4 into 0-0 and 1-4, so the rest takes code "1".
    QTest::newRow("2025: age 0")
        << QStringList{"2025"}
        << "0:0-0:nati nel 2025 | 1:1-4:1-4 anni | 5:5-8:5-8 anni | 9:9-14:9-14 anni | 15:15-17:15-17 anni"
           " | 18:18-44:18-44 anni | 45:45-59:45-59 anni | " + tail;
    // A repeated year is cut once.
    QTest::newRow("same year twice") << QStringList{"1963", "1963"}
        << head + "60:60-61:60-61 anni | 62:62-62:nati nel 1963 | 63:63-64:63-64 anni | 65:65-120:>65 anni";
    // The year is still accepted, and its description keeps the blank as typed.
    QTest::newRow("blank before the year")
        << QStringList{" 1960"} << head + "60:60-64:60-64 anni | 65:65-65:nati nel  1960 | 66:66-120:> 66 anni";
    // 1900 and 1901 give ages 125 and 124, above the top band. 2026 gives a negative age. The last
    // two items are not years. Each leaves the table as loaded.
    QTest::newRow("1900") << QStringList{"1900"} << QString::fromLatin1(kPneumococco);
    QTest::newRow("1901: age 124, in no band") << QStringList{"1901"} << QString::fromLatin1(kPneumococco);
    QTest::newRow("2026: after this year") << QStringList{"2026"} << QString::fromLatin1(kPneumococco);
    QTest::newRow("not a number") << QStringList{"19a0"} << QString::fromLatin1(kPneumococco);
    QTest::newRow("empty item") << QStringList{""} << QString::fromLatin1(kPneumococco);
    // A rejected year does not stop the years after it.
    QTest::newRow("rejected then accepted")
        << QStringList{"1800", "1963"}
        << head + "60:60-61:60-61 anni | 62:62-62:nati nel 1963 | 63:63-64:63-64 anni | 65:65-120:>65 anni";
}

void TstFascia::cohorts()
{
    QFETCH(QStringList, cohorts);
    QFETCH(QString, bands);
    TFascia f;
    // SetTipo comes first, because it clears FaCoorti.
    f.SetTipo(VAC_PNEUMOCOCCO);
    f.FaCoorti = cohorts;
    f.AggiungiCoorti();
    QCOMPARE(table(f), bands);
    // AggiungiCoorti reads the cohort list without changing it.
    QCOMPARE(f.FaCoorti, cohorts);
}

void TstFascia::cohortYearFollowsTheClock()
{
    // The age of a cohort comes from the current year, not from the campaign period.
    application::SetNowSource([] { return QDateTime(QDate(2030, 1, 2), QTime(9, 0)); });
    TFascia f;
    f.SetTipo(VAC_PNEUMOCOCCO);
    f.AggiungiCoorte(QStringLiteral("1965"));
    QCOMPARE(f.DecodeFasciaEncoded(QStringLiteral("65")), QStringLiteral("nati nel 1965"));
    // AggiungiCoorte adds a single year without using FaCoorti. 2030 is age 0, so it cuts the
    // first band of the table as already cut.
    f.AggiungiCoorte(QStringLiteral("2030"));
    QCOMPARE(f.FaFasceCod.first(), QStringLiteral("0"));
    QCOMPARE(f.FaFasceDes.first(), QStringLiteral("nati nel 2030"));
}

void TstFascia::loadReplacesCohortBands()
{
    TFascia f;
    f.SetTipo(VAC_PNEUMOCOCCO);
    f.FaCoorti = {QStringLiteral("1959"), QStringLiteral("1960")};
    f.AggiungiCoorti();
    // 1959 and 1960 turn the 8 bands into 10: 60, 65, 66 and 67 replace 60 and 65.
    QCOMPARE(f.NumFasce(), 10);
    // Without a main window there are no cohort edits to read: the plain table again.
    f.SetTipo(VAC_PNEUMOCOCCO);
    QCOMPARE(table(f), QString::fromLatin1(kPneumococco));
    QVERIFY(f.FaCoorti.isEmpty());
    // Cohorts apply only to the pneumococcal campaign.
    f.SetTipo(VAC_ZOSTER);
    // A cohort list set by hand is dropped by the next SetTipo even without a reload of the same
    // campaign.
    f.FaCoorti = {QStringLiteral("1960")};
    f.SetTipo(VAC_INFLUENZA);
    QVERIFY(f.FaCoorti.isEmpty());
    QCOMPARE(table(f), QString::fromLatin1(kInfluenza));
}

void TstFascia::decodeFasciaEncoded()
{
    TFascia f;
    f.SetTipo(VAC_PNEUMOCOCCO);
    f.FaCoorti = {QStringLiteral("1959"), QStringLiteral("1960")};
    f.AggiungiCoorti();
    // DecodeFasciaEncoded looks up a band by its exact code and returns its description, or an
    // empty string when no code matches.
    QCOMPARE(f.DecodeFasciaEncoded(QStringLiteral("66")), QStringLiteral("nati nel 1959"));
    QCOMPARE(f.DecodeFasciaEncoded(QStringLiteral("65")), QStringLiteral("nati nel 1960"));
    QCOMPARE(f.DecodeFasciaEncoded(QStringLiteral("67")), QStringLiteral("> 67 anni"));
    QCOMPARE(f.DecodeFasciaEncoded(QStringLiteral("0")), QStringLiteral("0-4 anni"));
    QCOMPARE(f.DecodeFasciaEncoded(QStringLiteral("68")), QString());
    QCOMPARE(f.DecodeFasciaEncoded(QStringLiteral(" 66")), QString()); // the whole code, as it is
    QCOMPARE(f.DecodeFasciaEncoded(QString()), QString());
    // The bands of the worked example decode ages as the table now says.
    QCOMPARE(f.DecodeFascia(65, 0), QStringLiteral("65"));
    QCOMPARE(f.DecodeFascia(66, 0), QStringLiteral("66"));
    // Age 70 falls in 67-120, and 121 is above every band, so both give the last code.
    QCOMPARE(f.DecodeFascia(70, 0), QStringLiteral("67"));
    QCOMPARE(f.DecodeFascia(121, 0), QStringLiteral("67"));
}

// Band counts follow the cohort rows. Both years give 10. 1960 alone gives 9, since 65-120 becomes
// 65-65 and 66-120. 1963 alone gives 10, since 60-64 becomes three bands. A comma inside one edit
// splits it into two years. A lone blank yields no cohort. Next to a year, the blank stays in the
// list but adds no band. Influenza (10 bands) and zoster (6) ignore the edits.
void TstFascia::setTipoReadsCohortEdits_data()
{
    QTest::addColumn<QString>("campaign"); // radio button
    QTest::addColumn<QString>("edit1");
    QTest::addColumn<QString>("edit2");
    QTest::addColumn<QStringList>("cohorts");
    QTest::addColumn<int>("bands");
    QTest::newRow("both") << "chk_pneumococco" << "1959" << "1960" << QStringList{"1959", "1960"} << 10;
    QTest::newRow("second only") << "chk_pneumococco" << "" << "1960" << QStringList{"1960"} << 9;
    QTest::newRow("first only") << "chk_pneumococco" << "1963" << "" << QStringList{"1963"} << 10;
    QTest::newRow("two years in one edit") << "chk_pneumococco" << "1959,1960" << "" << QStringList{"1959", "1960"} << 10;
    QTest::newRow("none") << "chk_pneumococco" << "" << "" << QStringList{} << 8;
    QTest::newRow("blank") << "chk_pneumococco" << " " << "" << QStringList{} << 8;
    QTest::newRow("blank and a year") << "chk_pneumococco" << " " << "1960" << QStringList{" ", "1960"} << 9;
    QTest::newRow("influenza ignores them") << "chk_influenza" << "1959" << "1960" << QStringList{} << 10;
    QTest::newRow("zoster ignores them") << "chk_zoster" << "1959" << "1960" << QStringList{} << 6;
}

void TstFascia::setTipoReadsCohortEdits()
{
    QFETCH(QString, campaign);
    QFETCH(QString, edit1);
    QFETCH(QString, edit2);
    QFETCH(QStringList, cohorts);
    QFETCH(int, bands);
    // A started main window lets SetTipo read the cohort edits. The radio button is looked up by
    // the object name in the row.
    apptest::registerObjects();
    campaigntest::Fixture fixture;
    TfrmMain *w = fixture.start();
    apptest::child<QRadioButton>(w, campaign.toLatin1().constData())->click();
    // The edits take whatever is typed; they are read when the table is loaded.
    apptest::child<QLineEdit>(w, "edt_coorte1")->setText(edit1);
    apptest::child<QLineEdit>(w, "edt_coorte2")->setText(edit2);
    // The edit keeps the text exactly as typed, blanks included.
    QCOMPARE(apptest::child<QLineEdit>(w, "edt_coorte1")->text(), edit1);
    // Reloading the table for the selected campaign is the step that reads the edits into
    // FaCoorti.
    w->Fascia()->SetTipo(w->TipoVaccino());
    QCOMPARE(w->Fascia()->FaCoorti, cohorts);
    QCOMPARE(w->Fascia()->NumFasce(), bands);
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT test class is declared
// in this .cpp file.
QTEST_MAIN(TstFascia)
#include "tst_fascia.moc"
