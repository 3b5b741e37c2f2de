// Eligibility categories: age thresholds, risk-condition exemptions, risk and pregnancy diagnoses,
// and the category texts.
#include "bridge/tools.h"
#include "eligible_window.h"

#include <QRadioButton>
#include <QtTest>

// Qt Test runs each private slot as a test. A slot ending in _data fills a table of rows, and the
// slot with the same name without the suffix runs once per row, reading the columns with QFETCH.
class TstCategories : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void ageThreshold_data();
    void ageThreshold();
    void riskExemption_data();
    void riskExemption();
    void riskDiagnosis_data();
    void riskDiagnosis();
    void pregnancyFlagIsClearedByARiskCode();
    void categoryText_data();
    void categoryText();
};

// initTestCase runs once before any other slot, so apptest::registerObjects has been called before
// the first row of every test below.
void TstCategories::initTestCase() { apptest::registerObjects(); }

namespace {

// Turns a "yyyy-mm-dd" text into the double day number that tools::string2date returns. Rows
// compare these numbers, and some add a fraction of a day to them.
double date(const char *text) { return tools::string2date(QString::fromLatin1(text), QStringLiteral("yyyy-mm-dd")); }

} // namespace

void TstCategories::ageThreshold_data()
{
    // tipo holds the vaccine kind as an int, and ageThreshold casts it back to typeVaccino.
    // riferimento and nascita are day numbers from date(), and supera is the result expected from
    // SuperaEtaSoglia.
    QTest::addColumn<int>("tipo");
    QTest::addColumn<double>("riferimento");
    QTest::addColumn<double>("nascita");
    QTest::addColumn<bool>("supera");

    const double ref = date("2025-03-10") + 0.75; // the time of day does not count
    // Against the 2025 reference, 2025 - 1965 = 60 passes the influenza threshold even though June
    // is after March, while 2025 - 1966 = 59 fails.
    QTest::newRow("influenza 60") << int(VAC_INFLUENZA) << ref << date("1965-06-01") << true;
    QTest::newRow("influenza 59") << int(VAC_INFLUENZA) << ref << date("1966-01-01") << false;
    // Only the years count: born on 31 December, a year older for the whole reference year.
    QTest::newRow("influenza born 31 Dec, 59 completed") << int(VAC_INFLUENZA) << date("2025-01-01") << date("1965-12-31") << true;
    // 2025 - 1960 = 65 passes and 2025 - 1961 = 64 fails. A birth on 31 December and one on 1
    // January fall on opposite sides because only the year is compared.
    QTest::newRow("pneumococcal 65") << int(VAC_PNEUMOCOCCO) << ref << date("1960-12-31") << true;
    QTest::newRow("pneumococcal 64") << int(VAC_PNEUMOCOCCO) << ref << date("1961-01-01") << false;
    QTest::newRow("pneumococcal 61") << int(VAC_PNEUMOCOCCO) << ref << date("1964-01-01") << false;
    // Born in 1961, the age against 2025 is 64, which falls below the 65 that the row name gives
    // for zoster.
    QTest::newRow("zoster uses 65") << int(VAC_ZOSTER) << ref << date("1961-05-05") << false;
    QTest::newRow("covid 65") << int(VAC_COVID) << ref << date("1960-05-05") << true;
    // A birth date that could not be read is day 0, in 1899.
    QTest::newRow("no birth date") << int(VAC_PNEUMOCOCCO) << ref << 0.0 << true;
    // A birth year after the reference year gives a negative age, which never reaches a threshold.
    QTest::newRow("born after the reference") << int(VAC_INFLUENZA) << ref << date("2026-01-01") << false;
}

// SuperaEtaSoglia is called as a static member of TfrmMain, so no window or fixture is needed.
void TstCategories::ageThreshold()
{
    QFETCH(int, tipo);
    QFETCH(double, riferimento);
    QFETCH(double, nascita);
    QFETCH(bool, supera);
    QCOMPARE(TfrmMain::SuperaEtaSoglia(typeVaccino(tipo), riferimento, nascita), supera);
}

void TstCategories::riskExemption_data()
{
    QTest::addColumn<QString>("codice");
    QTest::addColumn<bool>("aRischio");

    // Every code of the lists.
    const char *listed[] = {"M002", "M002A", "MC02", "MA02", "M002C", "MB02", "M002N", "M007", "M008", "M009",
                            "M013", "M016", "M018", "M020", "M021", "M022", "M023", "M023D", "M024", "M031",
                            "M040", "M048", "M0481", "M049", "M050", "M051", "M052", "M053"};
    // Each listed code becomes a row named after itself, and every one of them expects true.
    for (const char *c : listed)
        QTest::newRow(c) << QString::fromLatin1(c) << true;

    // A contiguous piece of a list text counts, separators included.
    QTest::newRow("fragment M00") << QStringLiteral("M00") << true;
    // The '|' in this key shows that the codes are joined by '|' in the list text. Any contiguous
    // substring of that text, separators included, counts as a match.
    QTest::newRow("fragment 02|M") << QStringLiteral("02|M") << true;
    QTest::newRow("two codes with separator") << QStringLiteral("M023|M023D") << true;
    QTest::newRow("bare separator") << QStringLiteral("|") << true;
    QTest::newRow("M001") << QStringLiteral("M001") << false;
    // M002 is listed but M0021 is not a substring of the text, so the match is by piece of text
    // and not by prefix.
    QTest::newRow("M0021 is in no list") << QStringLiteral("M0021") << false;
    // The row name places M007 and M008 in different lists. Written together with no separator
    // between them, they appear in neither list text.
    QTest::newRow("codes of two lists joined") << QStringLiteral("M007M008") << false;
    // The lookup is case-sensitive, so "m002" finds nothing.
    QTest::newRow("lower case") << QStringLiteral("m002") << false;
    QTest::newRow("not trimmed") << QStringLiteral(" M013") << false;
    QTest::newRow("unlisted M014") << QStringLiteral("M014") << false;
    // A null QString expects false, while the one-character key "|" above expects true.
    QTest::newRow("empty") << QString() << false;
}

void TstCategories::riskExemption()
{
    QFETCH(QString, codice);
    QFETCH(bool, aRischio);
    // IsEsenzioneARischio is a static member of TfrmMain and takes only the code.
    QCOMPARE(TfrmMain::IsEsenzioneARischio(codice), aRischio);
}

void TstCategories::riskDiagnosis_data()
{
    QTest::addColumn<QString>("codice");
    QTest::addColumn<bool>("aRischio");
    // aRischio is the expected return value. gravidanza is the value the output flag must hold
    // after the call.
    QTest::addColumn<bool>("gravidanza");

    // One code of each risk list, in list order.
    QTest::newRow("list 1, K3 414") << QStringLiteral("414.01") << true << false;
    QTest::newRow("list 2, K5 V42.2") << QStringLiteral("V42.2") << true << false;
    QTest::newRow("list 2, K5 of a longer code") << QStringLiteral("441.49") << true << false;
    QTest::newRow("list 3, K3 493") << QStringLiteral("493.90") << true << false;
    QTest::newRow("list 4, K5 571.5") << QStringLiteral("571.5") << true << false;
    QTest::newRow("list 5, K3 556") << QStringLiteral("556.9") << true << false;
    QTest::newRow("list 6, K3 250") << QStringLiteral("250.00") << true << false;
    QTest::newRow("list 7, K5 070.9") << QStringLiteral("070.9") << true << false;
    QTest::newRow("list 8, W 070.32") << QStringLiteral("070.32") << true << false;
    QTest::newRow("list 9, K5 277.0") << QStringLiteral("277.00") << true << false;
    QTest::newRow("list 10, K3 042") << QStringLiteral("042") << true << false;
    QTest::newRow("list 10, K3 V08") << QStringLiteral("V08") << true << false;
    QTest::newRow("list 11, W 079.53") << QStringLiteral("079.53") << true << false;
    QTest::newRow("list 12, K3 428") << QStringLiteral("428.0") << true << false;
    QTest::newRow("list 13, K5 255.4") << QStringLiteral("255.41") << true << false;
    QTest::newRow("list 14, K3 585") << QStringLiteral("585.9") << true << false;
    QTest::newRow("list 15, W 518.81") << QStringLiteral("518.81") << true << false;
    QTest::newRow("list 16, K3 402") << QStringLiteral("402.9") << true << false;
    QTest::newRow("list 17, K5 V42.7") << QStringLiteral("V42.7") << true << false;
    QTest::newRow("list 18, K5 V42.5") << QStringLiteral("V42.5") << true << false;

    // The key is a piece of the list text: a shorter code, or one whose W is a piece of a listed code.
    QTest::newRow("W 070.3 is a piece of 070.32") << QStringLiteral("070.3") << true << false;
    // "4" is one character that occurs in some list text, so it matches as a piece.
    QTest::newRow("single character") << QStringLiteral("4") << true << false;
    QTest::newRow("K3 across a separator") << QStringLiteral("5|3") << true << false;
    // The whole code counts only for the W lists: 070.329 is no piece of any list.
    QTest::newRow("W longer than the listed code") << QStringLiteral("070.329") << false << false;
    // The row expects neither a risk result nor the pregnancy flag.
    QTest::newRow("401.9") << QStringLiteral("401.9") << false << false;
    // The diagnosis lookup is case-sensitive too: "V42.2" is at risk but "v42.2" is not.
    QTest::newRow("lower case v42.2") << QStringLiteral("v42.2") << false << false;

    // Pregnancy: K3 in the pregnancy list, only when no risk list holds.
    QTest::newRow("V22.1 pregnancy") << QStringLiteral("V22.1") << false << true;
    QTest::newRow("650 pregnancy") << QStringLiteral("650") << false << true;
    QTest::newRow("633.10 pregnancy") << QStringLiteral("633.10") << false << true;
    QTest::newRow("V23.9 pregnancy") << QStringLiteral("V23.9") << false << true;
    QTest::newRow("fragment V2 of the pregnancy list") << QStringLiteral("V2") << false << true;
    // 652.2 expects no pregnancy flag, even though the 650 and 645.1 rows set it.
    QTest::newRow("652 no pregnancy") << QStringLiteral("652.2") << false << false;
    QTest::newRow("645.1 pregnancy") << QStringLiteral("645.1") << false << true;
    // The empty code expects false for both outputs.
    QTest::newRow("empty") << QString() << false << false;
}

void TstCategories::riskDiagnosis()
{
    QFETCH(QString, codice);
    QFETCH(bool, aRischio);
    QFETCH(bool, gravidanza);
    bool flag = !gravidanza; // the flag is always written
    QCOMPARE(TfrmMain::IsDiagnosiARischio(codice, flag), aRischio);
    // flag started as the opposite of the expected value, so this comparison passes only if
    // IsDiagnosiARischio wrote it.
    QCOMPARE(flag, gravidanza);
}

// The flag is an in/out reference. V22.0 returns false and sets it true. 250.01 then returns true
// and clears it, so after each call it reflects only that call's code.
void TstCategories::pregnancyFlagIsClearedByARiskCode()
{
    bool flag = false;
    QVERIFY(!TfrmMain::IsDiagnosiARischio(QStringLiteral("V22.0"), flag));
    QVERIFY(flag);
    QVERIFY(TfrmMain::IsDiagnosiARischio(QStringLiteral("250.01"), flag));
    QVERIFY(!flag);
}

void TstCategories::categoryText_data()
{
    // campagna is the objectName of a radio button in the window, categoria is the category code,
    // and testo is the text expected from DescrizioneCategoria.
    QTest::addColumn<QString>("campagna");
    QTest::addColumn<QString>("categoria");
    QTest::addColumn<QString>("testo");

    const QString sessanta = QStringLiteral("Soggetti di età pari o superiore a 60 anni");
    const QString sessantacinque = QStringLiteral("Soggetti di età pari o superiore a 65 anni");
    // Category 1 reads 60 years for both influenza campaigns and 65 for pneumococcal and zoster,
    // so its text depends on the selected campaign.
    QTest::newRow("1 influenza") << "chk_influenza" << "1" << sessanta;
    QTest::newRow("1 influenza with vitamin D") << "chk_influenza_vit_D" << "1" << sessanta;
    QTest::newRow("1 pneumococcal") << "chk_pneumococco" << "1" << sessantacinque;
    QTest::newRow("1 zoster") << "chk_zoster" << "1" << sessantacinque;
    QTest::newRow("2") << "chk_influenza" << "2" << QStringLiteral("Soggetti con condizioni di rischio");
    QTest::newRow("3") << "chk_pneumococco" << "3" << QStringLiteral("Donne nel secondo o terzo trimestre di gravidanza");
    QTest::newRow("4") << "chk_influenza" << "4" << QStringLiteral("Insegnanti");
    QTest::newRow("5") << "chk_influenza" << "5" << QStringLiteral("Militari");
    // Codes are compared as text. "6", "01" (which is not "1") and the empty code all give a null
    // QString.
    QTest::newRow("6") << "chk_influenza" << "6" << QString();
    QTest::newRow("01") << "chk_influenza" << "01" << QString();
    QTest::newRow("empty") << "chk_influenza" << "" << QString();
}

void TstCategories::categoryText()
{
    QFETCH(QString, campagna);
    QFETCH(QString, categoria);
    QFETCH(QString, testo);
    // Each row builds its own eligibletest::Fixture and works on that fixture's window.
    eligibletest::Fixture f;
    // findChild looks the radio up by objectName. QVERIFY ends the row when the name is missing,
    // before click() would dereference null.
    auto *radio = f.window->findChild<QRadioButton *>(campagna);
    QVERIFY(radio);
    // The campaign must be selected before DescrizioneCategoria is asked, because the category 1
    // text depends on it.
    radio->click();
    QCOMPARE(f.window->DescrizioneCategoria(categoria), testo);
}

// QTEST_MAIN provides main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstCategories)
#include "tst_categories.moc"
