/*
 * Checks the automation layer. It tests how OleVariant converts to text and to an integer, that a
 * null variant raises on every conversion, that method names and ProgIDs match whatever their
 * case, and that a method can write into its argument list. Echo is a small method table that is
 * registered under a ProgID to drive the lookup tests.
 */
#include "platform/automation.h"

#include <QtTest>

using namespace platform;

class TstAutomation : public QObject {
    Q_OBJECT
private slots:
    void conversions_data();
    void conversions();
    void nullRaises();
    void methodsAndProgIdsIgnoreCase();
    void argumentsAreWrittenBack();
};

void TstAutomation::conversions_data()
{
    QTest::addColumn<OleVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("numberRaises");
    // An empty variant gives empty text and 0, without raising.
    QTest::newRow("empty") << OleVariant() << "" << 0 << false;
    QTest::newRow("text 42") << OleVariant(QStringLiteral(" 42 ")) << " 42 " << 42 << false;
    QTest::newRow("text not a number") << OleVariant(QStringLiteral("12a")) << "12a" << 0 << true;
    QTest::newRow("int") << OleVariant(qint32(-7)) << "-7" << -7 << false;
    // True reads as "True" and converts to -1, not 1.
    QTest::newRow("bool") << OleVariant(true) << "True" << -1 << false;
    // Rounding is half to even, so 2.5 gives 2.
    QTest::newRow("double half to even") << OleVariant(2.5) << "2.5" << 2 << false;
}

void TstAutomation::conversions()
{
    QFETCH(OleVariant, value);
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(bool, numberRaises);
    QCOMPARE(value.toString(), text);
    // When numberRaises is set, the number column is not looked at.
    if (numberRaises)
        QVERIFY_THROWS_EXCEPTION(AutomationError, value.toInt());
    else
        QCOMPARE(value.toInt(), number);
}

void TstAutomation::nullRaises()
{
    const OleVariant n = OleVariant::null();
    QVERIFY_THROWS_EXCEPTION(AutomationError, n.toString());
    QVERIFY_THROWS_EXCEPTION(AutomationError, n.toInt());
    QVERIFY_THROWS_EXCEPTION(AutomationError, n.toBool());
    // paramNotFound carries DISP_E_PARAMNOTFOUND as its error code, with no exception.
    QCOMPARE(OleVariant::paramNotFound().errorCode(), DISP_E_PARAMNOTFOUND);
}

class Echo : public MethodTableDispatch {
public:
    Echo()
    {
        // "fill" is registered in lower case and called as "Fill" below, which tests case in
        // direct invocation.
        addMethod(QStringLiteral("Twice"), [](OleArgs &a) { return OleVariant(arg(a, 0).toInt() * 2); });
        addMethod(QStringLiteral("fill"), [](OleArgs &a) {
            // Assigning a[0] writes into the caller's list, because OleArgs is passed by
            // reference.
            a[0] = OleVariant(QStringLiteral("filled"));
            return OleVariant();
        });
    }
};

void TstAutomation::methodsAndProgIdsIgnoreCase()
{
    automation::registerProgId(QStringLiteral("Test.Echo"), [] { return std::make_shared<Echo>(); });
    // The ProgID is registered as "Test.Echo" and looked up with different case.
    DispatchPtr o = automation::createOleObject(QStringLiteral("test.ECHO"));
    QCOMPARE(o->call(QStringLiteral("TWICE"), qint32(21)).toInt(), 42);
    QVERIFY_THROWS_EXCEPTION(AutomationError, o->call(QStringLiteral("missing")));
    QVERIFY_THROWS_EXCEPTION(AutomationError, automation::createOleObject(QStringLiteral("Not.There")));
    // Unregistering with a third spelling must remove the same entry; this also keeps the registry
    // empty for later tests in this process.
    automation::unregisterProgId(QStringLiteral("TEST.echo"));
    QVERIFY(!automation::isRegistered(QStringLiteral("Test.Echo")));
}

void TstAutomation::argumentsAreWrittenBack()
{
    Echo e;
    OleArgs args{OleVariant(QStringLiteral("in"))};
    // invoke is called directly, without the registry.
    e.invoke(QStringLiteral("Fill"), args);
    QCOMPARE(args.at(0).toString(), QStringLiteral("filled"));
}

// A guiless main: nothing here needs widgets.
QTEST_GUILESS_MAIN(TstAutomation)
#include "tst_automation.moc"
