// Texts made safe for the quoted literals of host queries.
#include "app/sqltext.h"

#include <QtTest>

// Data-driven test of sqltext::literalBody: each row gives an input text, whether it must be
// accepted, and the body expected between the quotes.
class TstSqlText : public QObject {
    Q_OBJECT
private slots:
    void literalBody_data();
    void literalBody();
};

void TstSqlText::literalBody_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain") << "Atri" << true << "Atri";
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("apostrophe") << "L'Aquila" << true << "L''Aquila";
    // Each apostrophe is doubled on its own, so two side by side become four.
    QTest::newRow("apostrophes side by side") << "''" << true << "''''";
    // Doubling every apostrophe keeps the whole input inside the literal, so a text that tries to
    // close it is still accepted.
    QTest::newRow("attempt to close the literal") << "x' or '1'='1" << true << "x'' or ''1''=''1";
    QTest::newRow("accented letters") << QStringLiteral("Forlì Città") << true << QStringLiteral("Forlì Città");
    QTest::newRow("typographic apostrophe (in the code page)") << QStringLiteral("L\u2019Aquila") << true << QStringLiteral("L\u2019Aquila");
    QTest::newRow("match characters") << "%a_b" << true << "%a_b";
    // A backslash is refused rather than escaped, even when it stands before an apostrophe.
    QTest::newRow("backslash") << "a\\" << false << "";
    QTest::newRow("backslash before apostrophe") << "a\\'" << false << "";
    QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false << "";
    QTest::newRow("line feed") << "a\nb" << false << "";
    QTest::newRow("carriage return") << "a\rb" << false << "";
    QTest::newRow("tab") << "a\tb" << false << "";
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << false << "";
    // A best-fit conversion to the code page turns these into an apostrophe.
    QTest::newRow("fullwidth apostrophe") << QStringLiteral("L\uFF07Aquila") << false << "";
    QTest::newRow("modifier letter apostrophe") << QStringLiteral("L\u02BCAquila") << false << "";
}

void TstSqlText::literalBody()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, body);
    // An empty optional means the text was refused.
    const std::optional<QString> result = sqltext::literalBody(text);
    QCOMPARE(result.has_value(), accepted);
    // The body is compared only for accepted rows; the empty body given for refused rows is never
    // read.
    if (accepted)
        QCOMPARE(*result, body);
}

QTEST_MAIN(TstSqlText)
#include "tst_sqltext.moc"
