// The host vaccine codes of each campaign: the queries sent (letter for letter, the region code
// kept inside its literal), the fall-back sources and defaults, the cache, and the membership
// tests by substring.
#include "campaign_window.h"

#include <QRadioButton>

using hostserver::TestControl;

namespace {

// Shared prefix of every region query. Each campaign adds its own value filter and ends on an
// opening quote, so a test appends the region and a closing quote, as in qInfluenza + "130'".
const QString kFirst = QStringLiteral(
    "SELECT list(codice) from tbl_attributi where tabella = 'quorvel' and attributo = 'quorvel_desc' and ");
const QString qInfluenza = kFirst + QStringLiteral("valore ='INFLUENZA' AND regione = '");
const QString qPneumo = kFirst + QStringLiteral("valore ='PNEUMOCOCCO' AND regione = '");
const QString qMening = kFirst + QStringLiteral("valore LIKE 'Men%' AND regione = '");
// The tetanus filter is an exact IN set, so a row valued "dTp" is left out (see the "tetanus"
// row).
const QString qTetano = kFirst + QStringLiteral(
    "valore IN ( 'T', 'dT', 'dTpa-IPV', 'dT-IPV', 'dTpa', 'DTpa', 'dTpa-Hib-IPV')  AND regione = '");
const QString qCovid = kFirst + QStringLiteral("valore = 'COVID-19' AND regione = '");
const QString qZoster = kFirst + QStringLiteral("valore = 'ANTI H.ZOSTER' AND regione = '");
// The tab_vac queries carry no region. The lists rows show them sent only for pneumococcal and
// meningococcal, after the attribute query gives nothing or when the host has no attribute table.
const QString qPneumoTabVac = QStringLiteral("SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'PNEU%'");
const QString qMeningTabVac = QStringLiteral("SELECT list(co_vaccino) from tab_vac WHERE vac_descr ilike 'MENING%'");

// Lists expected when no source answers. The tetanus, Covid and zoster defaults are written out in
// the rows that use them.
const QString dInfluenza = QStringLiteral("0005,IADV,IDRM,ISPL,ISUB,IVRS");
const QString dPneumo = QStringLiteral("000Q,001G,001Q,000W");
const QString dMening = QStringLiteral("0013,001D,001E,001F,0012,MEN4,001A,001B,001C");

// Wraps the text in single quotes and doubles each apostrophe inside, so "13'0" becomes '13''0' in
// the fixture SQL.
QString quoted(const QString &s)
{
    QString q = s;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// Builds one attribute row with the same tabella and attributo that kFirst filters on, so only
// valore and regione decide whether a query picks it up.
QString attr(const QString &valore, const QString &codice, const QString &regione)
{
    return QStringLiteral("INSERT INTO tbl_attributi (tabella, attributo, codice, valore, regione) "
                          "VALUES ('quorvel', 'quorvel_desc', %1, %2, %3);")
        .arg(quoted(codice), quoted(valore), quoted(regione));
}

QString vac(const QString &codice, const QString &descrizione)
{
    return QStringLiteral("INSERT INTO tab_vac (co_vaccino, vac_descr) VALUES (%1, %2);").arg(quoted(codice), quoted(descrizione));
}

// The queries of the code lists sent since the last clear, each checked for its caller label.
QStringList sentQueries()
{
    QStringList queries;
    for (const hostserver::RecordedCall &c : TestControl::calls()) {
        // Calls of any other method are skipped; the method name is matched without regard to
        // case.
        if (c.method.compare(QLatin1String("sql_into"), Qt::CaseInsensitive) != 0)
            continue;
        if (c.arguments.value(0) != QLatin1String("Estrattore Quorvel"))
            qWarning("caller label %s", qPrintable(c.arguments.value(0)));
        queries << c.arguments.value(1);
    }
    // Clearing here means each call returns only what was sent since the previous call, so
    // successive checks in one test never count a query twice.
    TestControl::clearCalls();
    return queries;
}

} // namespace

class TstCodeLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apptest::registerObjects(); }
    // QtTest runs cleanup after every test function and every data row. Dropping the fixture here
    // gives each row a fresh host and an empty list cache.
    void cleanup() { m_fixture.reset(); }

    void lists_data();
    void lists();
    void askedOncePerRun();
    void blankAndFailedRepliesFallBack();
    void keptListIsUsed();
    void membership_data();
    void membership();
    void selectedCampaign_data();
    void selectedCampaign();
    void campaignDecidesNotTheButtons();

private:
    TfrmMain *start(const QString &region, bool attributeTable, const QStringList &rows)
    {
        apptest::HostOptions o = campaigntest::ssoHost(region);
        o.attributeTable = attributeTable;
        m_fixture = std::make_unique<campaigntest::Fixture>(o);
        // The rows run as one newline-joined batch before the window starts, so the window's first
        // query already sees them.
        if (!rows.isEmpty())
            m_fixture->exec(rows.join(QLatin1Char('\n')));
        TfrmMain *w = m_fixture->start();
        // Recording is switched on and cleared only after start-up, so the comparisons see just
        // the queries the test itself causes.
        TestControl::setRecording(true);
        TestControl::clearCalls();
        return w;
    }
    std::unique_ptr<campaigntest::Fixture> m_fixture;
};

void TstCodeLists::lists_data()
{
    QTest::addColumn<bool>("table");         // the host has "tbl_attributi"
    QTest::addColumn<QString>("region");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("queries");

    // Rows for region "090", which a window started for "130" must never match.
    const QStringList otherRegion{attr("INFLUENZA", "FLX9", "090"), attr("PNEUMOCOCCO", "PNX9", "090")};
    // Mixed-case descriptions exercise the ilike patterns; "Influenza" matches neither pattern, so
    // FL1 never appears.
    const QStringList tabVac{vac("PN13", "Pneumo 13-valente"), vac("PN23", "PNEUMOVAX 23"), vac("MNB", "Meningococco B"),
                             vac("MN4", "MENINGO ACWY"), vac("FL1", "Influenza")};

    QTest::newRow("influenza") << true << "130" << (otherRegion + QStringList{attr("INFLUENZA", "FLU1", "130"), attr("INFLUENZA", "FLU2", "130")})
                               << int(VAC_INFLUENZA) << "FLU1,FLU2" << QStringList{qInfluenza + "130'"};
    // The region filter rejects every "090" row, so the influenza default is used. Influenza has
    // no tab_vac step, so only one query is sent.
    QTest::newRow("influenza, other region only") << true << "130" << otherRegion << int(VAC_INFLUENZA) << dInfluenza
                                                  << QStringList{qInfluenza + "130'"};
    // An answer from the attribute table ends the search, so tab_vac is not asked although it
    // holds matching rows.
    QTest::newRow("pneumococcal") << true << "130" << (tabVac + QStringList{attr("PNEUMOCOCCO", "PN01", "130")})
                                  << int(VAC_PNEUMOCOCCO) << "PN01" << QStringList{qPneumo + "130'"};
    // The attribute query returns nothing for "130", so tab_vac is asked; 'PNEU%' matches both
    // pneumococcal descriptions.
    QTest::newRow("pneumococcal from tab_vac") << true << "130" << (otherRegion + tabVac) << int(VAC_PNEUMOCOCCO)
                                               << "PN13,PN23" << QStringList{qPneumo + "130'", qPneumoTabVac};
    QTest::newRow("pneumococcal default") << true << "130" << otherRegion << int(VAC_PNEUMOCOCCO) << dPneumo
                                          << QStringList{qPneumo + "130'", qPneumoTabVac};
    // LIKE 'Men%' picks up both MenACWY and MenB.
    QTest::newRow("meningococcal") << true << "130" << QStringList{attr("MenACWY", "MEN9", "130"), attr("MenB", "MNB1", "130")}
                                   << int(VAC_MENINGOCOCCO) << "MEN9,MNB1" << QStringList{qMening + "130'"};
    // No attribute rows, so 'MENING%' in tab_vac matches "Meningococco B" and "MENINGO ACWY".
    QTest::newRow("meningococcal from tab_vac") << true << "130" << tabVac << int(VAC_MENINGOCOCCO) << "MNB,MN4"
                                                << QStringList{qMening + "130'", qMeningTabVac};
    QTest::newRow("meningococcal default") << true << "130" << QStringList{} << int(VAC_MENINGOCOCCO) << dMening
                                           << QStringList{qMening + "130'", qMeningTabVac};
    QTest::newRow("tetanus") << true << "130" << QStringList{attr("dTpa", "TT01", "130"), attr("dT-IPV", "TT02", "130"), attr("dTp", "NOPE", "130")}
                             << int(VAC_ANTITETANICA) << "TT01,TT02" << QStringList{qTetano + "130'"};
    // Tetanus goes straight from the attribute query to its default; the tab_vac rows are not
    // consulted.
    QTest::newRow("tetanus default") << true << "130" << tabVac << int(VAC_ANTITETANICA)
                                     << "0001,0003,0006,0007,001I,001H,000K,000S,000U,000V,000Z" << QStringList{qTetano + "130'"};
    QTest::newRow("Covid") << true << "130" << QStringList{attr("COVID-19", "CV01", "130")} << int(VAC_COVID) << "CV01"
                           << QStringList{qCovid + "130'"};
    QTest::newRow("Covid default") << true << "130" << QStringList{} << int(VAC_COVID)
                                   << "CO01,CO02,CO03,CO04,CO05,CO06,CO07,CO08" << QStringList{qCovid + "130'"};
    QTest::newRow("zoster") << true << "130" << QStringList{attr("ANTI H.ZOSTER", "ZZ01", "130")} << int(VAC_ZOSTER) << "ZZ01"
                            << QStringList{qZoster + "130'"};
    QTest::newRow("zoster default") << true << "130" << QStringList{} << int(VAC_ZOSTER) << "AHZ0" << QStringList{qZoster + "130'"};

    // Without "tbl_attributi" the first query is never sent.
    QTest::newRow("no table: influenza") << false << "130" << tabVac << int(VAC_INFLUENZA) << dInfluenza << QStringList{};
    // Without the attribute table, pneumococcal goes straight to tab_vac.
    QTest::newRow("no table: pneumococcal") << false << "130" << tabVac << int(VAC_PNEUMOCOCCO) << "PN13,PN23"
                                            << QStringList{qPneumoTabVac};
    QTest::newRow("no table: meningococcal") << false << "130" << QStringList{} << int(VAC_MENINGOCOCCO) << dMening
                                             << QStringList{qMeningTabVac};
    // Zoster, like influenza, has no tab_vac step, so without the table no query at all is sent.
    QTest::newRow("no table: zoster") << false << "130" << QStringList{} << int(VAC_ZOSTER) << "AHZ0" << QStringList{};

    // The region code, as the host user's record holds it, only ever compared.
    QTest::newRow("empty region") << true << "" << QStringList{attr("INFLUENZA", "FLU0", "")} << int(VAC_INFLUENZA) << "FLU0"
                                  << QStringList{qInfluenza + "'"};
    // The apostrophe is doubled in the sent query, so the region stays inside its literal and
    // still matches the stored "13'0".
    QTest::newRow("apostrophe in the region") << true << "13'0" << QStringList{attr("INFLUENZA", "FLQ", "13'0")}
                                              << int(VAC_INFLUENZA) << "FLQ" << QStringList{qInfluenza + "13''0'"};
    // After doubling, the whole text is one literal that matches no stored region, so the default
    // is used.
    QTest::newRow("region that would widen the query")
        << true << "130' OR regione <> '" << otherRegion << int(VAC_INFLUENZA) << dInfluenza
        << QStringList{qInfluenza + "130'' OR regione <> '''"};
    // The attribute query is not sent for this region, yet tab_vac is still asked; with no tab_vac
    // rows, the default follows.
    QTest::newRow("backslash in the region: not asked") << true << "13\\" << otherRegion << int(VAC_PNEUMOCOCCO) << dPneumo
                                                        << QStringList{qPneumoTabVac};
    // With a line break in the region, no query is sent and the influenza default is returned.
    QTest::newRow("line break in the region: not asked") << true << "130\n" << otherRegion << int(VAC_INFLUENZA)
                                                         << dInfluenza << QStringList{};
}

void TstCodeLists::lists()
{
    QFETCH(bool, table);
    QFETCH(QString, region);
    QFETCH(QStringList, rows);
    QFETCH(int, type);
    QFETCH(QString, list);
    QFETCH(QStringList, queries);
    TfrmMain *w = start(region, table, rows);
    // The window reports the region and the attribute-table flag exactly as the host options set
    // them.
    QCOMPARE(w->Regione(), region);
    QCOMPARE(w->HaTabellaAttributi(), table);
    QCOMPARE(w->DammiListaCodiciVaccino(typeVaccino(type)), list);
    // Read after the list lookup, so it holds exactly the queries that lookup caused.
    QCOMPARE(sentQueries(), queries);
}

void TstCodeLists::askedOncePerRun()
{
    TfrmMain *w = start(QStringLiteral("130"), true, {});
    // Both sources are empty, so the default comes after two queries: the attribute table, then
    // tab_vac.
    QCOMPARE(w->DammiListaCodiciVaccino(VAC_PNEUMOCOCCO), dPneumo);
    QCOMPARE(sentQueries().size(), 2);
    // The default is what gets kept, not an empty value, so later lookups do not ask again.
    QCOMPARE(w->ListaCodiciTenuta(VAC_PNEUMOCOCCO), dPneumo);
    // The host's list changes: the kept default still serves, nothing is asked.
    m_fixture->exec(attr("PNEUMOCOCCO", "PN01", "130"));
    QVERIFY(w->IsVaccinoTipo(QStringLiteral("000Q"), VAC_PNEUMOCOCCO));
    QVERIFY(!w->IsVaccinoTipo(QStringLiteral("PN01"), VAC_PNEUMOCOCCO));
    QCOMPARE(sentQueries(), QStringList{});
    // Another campaign asks its own sources once.
    QVERIFY(!w->IsVaccinoTipo(QStringLiteral("PN01"), VAC_INFLUENZA));
    QVERIFY(!w->IsVaccinoTipo(QStringLiteral("ISUB"), VAC_ZOSTER));
    // The influenza list is already kept, so this check sends nothing; the expected queries hold
    // one each for influenza and zoster.
    QVERIFY(w->IsVaccinoTipo(QStringLiteral("ISUB"), VAC_INFLUENZA));
    QCOMPARE(sentQueries(), (QStringList{qInfluenza + "130'", qZoster + "130'"}));
    QCOMPARE(w->ListaCodiciTenuta(VAC_INFLUENZA), dInfluenza);
    QCOMPARE(w->ListaCodiciTenuta(VAC_ZOSTER), QStringLiteral("AHZ0"));
    // A campaign never looked up keeps an empty list.
    QVERIFY(w->ListaCodiciTenuta(VAC_MENINGOCOCCO).isEmpty());
}

void TstCodeLists::blankAndFailedRepliesFallBack()
{
    TfrmMain *w = start(QStringLiteral("130"), true,
                        {attr("PNEUMOCOCCO", "PN01", "130"), attr("INFLUENZA", "FLU1", "130"), vac("PN13", "PNEUMO 13")});
    // A blank answer counts as none: pneumococcal asks "tab_vac", which answers blank too.
    TestControl::injectReply(QStringLiteral("sql_into"), platform::OleVariant(QStringLiteral("  ")), 2);
    QCOMPARE(w->DammiListaCodiciVaccino(VAC_PNEUMOCOCCO), dPneumo);
    QCOMPARE(sentQueries(), (QStringList{qPneumo + "130'", qPneumoTabVac}));
    // A failing query gives nothing and shows nothing.
    TestControl::injectError(QStringLiteral("sql_into"), QStringLiteral("tabella inesistente"), 1);
    // Influenza has no tab_vac step, so one failed query leads straight to the default.
    QCOMPARE(w->DammiListaCodiciVaccino(VAC_INFLUENZA), dInfluenza);
    QCOMPARE(sentQueries(), QStringList{qInfluenza + "130'"});
    // A failure leaves no message box and no exception behind.
    QVERIFY(m_fixture->ui().messageBoxes().isEmpty());
    QVERIFY(m_fixture->ui().exceptions().isEmpty());
}

void TstCodeLists::keptListIsUsed()
{
    TfrmMain *w = start(QStringLiteral("130"), true, {attr("COVID-19", "CV01", "130")});
    // A list set from outside is used as is, and no query is sent.
    w->SetListaCodiciTenuta(VAC_ANTITETANICA, QStringLiteral("XT1,XT2"));
    QVERIFY(w->IsVaccinoTipo(QStringLiteral("XT2"), VAC_ANTITETANICA));
    QCOMPARE(sentQueries(), QStringList{});
    // A blank list is not filled yet.
    w->SetListaCodiciTenuta(VAC_COVID, QStringLiteral(" "));
    // A kept list of only blanks counts as unfilled, so the Covid query is sent and its row is
    // found.
    QVERIFY(w->IsVaccinoTipo(QStringLiteral("CV01"), VAC_COVID));
    QCOMPARE(sentQueries(), QStringList{qCovid + "130'"});
}

void TstCodeLists::membership_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("member"); // per type in the order of typeVaccino
    QTest::newRow("ISUB") << "ISUB" << "100000";
    // An empty code is never a member, even though it is a substring of every list.
    QTest::newRow("empty") << "" << "000000";
    // Membership is a plain substring test on the comma-joined list. "001" occurs in 001G, 0013
    // and 0001, but not in the influenza, Covid or zoster lists.
    QTest::newRow("001: piece of 001G, 0013, 0001") << "001" << "011100";
    QTest::newRow("000") << "000" << "110100";
    QTest::newRow("0012") << "0012" << "001000";
    QTest::newRow("MEN4") << "MEN4" << "001000";
    QTest::newRow("IDR: piece of IDRM") << "IDR" << "100000";
    // "05,I" spans "0005,IADV", so a match need not line up with the items.
    QTest::newRow("05,I: across a comma") << "05,I" << "100000";
    // Every list except the single-item zoster default contains a comma.
    QTest::newRow("comma") << "," << "111110";
    // The test is case-sensitive, and a leading blank is not trimmed (see the last row).
    QTest::newRow("lower case") << "isub" << "000000";
    QTest::newRow("CO0") << "CO0" << "000010";
    QTest::newRow("AHZ0") << "AHZ0" << "000001";
    QTest::newRow("whole list") << "0005,IADV,IDRM,ISPL,ISUB,IVRS" << "100000";
    QTest::newRow("code with a blank") << " ISUB" << "000000";
}

void TstCodeLists::membership()
{
    QFETCH(QString, code);
    QFETCH(QString, member);
    TfrmMain *w = start(QStringLiteral("130"), false, {});
    // Each type value indexes the flag string directly, so the types must run from 0 in the order
    // influenza, pneumococcal, meningococcal, tetanus, Covid, zoster. No host rows and no table
    // mean the defaults are used throughout.
    for (int t = VAC_INFLUENZA; t <= VAC_ZOSTER; ++t)
        QVERIFY2(w->IsVaccinoTipo(code, typeVaccino(t)) == (member.at(t) == QLatin1Char('1')),
                 qPrintable(QStringLiteral("type %1").arg(t)));
}

void TstCodeLists::selectedCampaign_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("member");
    QTest::newRow("Influenzale") << "chk_influenza" << "IVRS" << true;
    // Both influenza buttons select the same campaign and the same list.
    QTest::newRow("Influenzale e Vit. D") << "chk_influenza_vit_D" << "IVRS" << true;
    QTest::newRow("Pneumococcica") << "chk_pneumococco" << "001Q" << true;
    QTest::newRow("Pneumococcica, influenza code") << "chk_pneumococco" << "IVRS" << false;
    QTest::newRow("Meningococcica") << "chk_meningococco" << "001C" << true;
    QTest::newRow("Antitetanica") << "chk_tetano" << "000Z" << true;
    QTest::newRow("Antitetanica, zoster code") << "chk_tetano" << "AHZ0" << false;
    QTest::newRow("Covid") << "chk_covid" << "CO05" << true;
    QTest::newRow("Zoster") << "chk_zoster" << "AHZ0" << true;
    QTest::newRow("Zoster, empty code") << "chk_zoster" << "" << false;
}

void TstCodeLists::selectedCampaign()
{
    QFETCH(QString, button);
    QFETCH(QString, code);
    QFETCH(bool, member);
    TfrmMain *w = start(QStringLiteral("130"), false, {});
    // The click runs the button's handler, which sets the campaign that IsVaccinoDelTipoScelto
    // then uses.
    apptest::child<QRadioButton>(w, button.toLatin1().constData())->click();
    QCOMPARE(w->IsVaccinoDelTipoScelto(code), member);
}

void TstCodeLists::campaignDecidesNotTheButtons()
{
    TfrmMain *w = start(QStringLiteral("130"), false, {});
    w->SetTipoVaccino(VAC_ZOSTER); // "Influenzale" stays selected
    // The chosen campaign, not the checked button, decides which list the code is tested against.
    QVERIFY(!w->IsVaccinoDelTipoScelto(QStringLiteral("ISUB")));
    QVERIFY(w->IsVaccinoDelTipoScelto(QStringLiteral("AHZ0")));
    apptest::child<QRadioButton>(w, "chk_influenza")->setChecked(false);
    apptest::child<QRadioButton>(w, "chk_pneumococco")->setChecked(true); // selected by the program: its handler runs as for a click
    // Pneumococcal is now the campaign, so its list answers and the zoster code no longer does.
    QVERIFY(w->IsVaccinoDelTipoScelto(QStringLiteral("001Q")));
    QVERIFY(!w->IsVaccinoDelTipoScelto(QStringLiteral("AHZ0")));
}

QTEST_MAIN(TstCodeLists)
#include "tst_codelists.moc"
