// The XML parser object by its two ProgIDs, as the exports call it: late-bound, by name.
#include "platform/automation.h"
#include "platform/msxmldom.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

// Every check goes through automation calls by member name, as the exports use the object, so each
// one also covers name lookup, argument passing and the variant shape of results: empty, null,
// bool, string or dispatch.
class TstMsxmlDom : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void loadSelectAndRead_data();
    void loadSelectAndRead();
    void missingOrBrokenFile();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TstMsxmlDom::initTestCase()
{
    // Must run before any createOleObject call here, so that both ProgIDs can be created.
    registerMsxmlDom();
    m_file = m_dir.filePath(QStringLiteral("v.xml"));
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // UTF-8 bytes holding an entity and accented letters, so Load must decode both: the second B's
    // D attribute reads back as "due & più".
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<v><F><B C=\"1\" D=\"uno\"/><B C=\"2\" D=\"due &amp; più\"/></F><N>Niccolò</N><K N=\"k\"><B N=\"2\" V=\"7\"/></K></v>");
}

void TstMsxmlDom::loadSelectAndRead_data()
{
    QTest::addColumn<QString>("progId");
    QTest::newRow("MSXML2.DOMDocument") << "MSXML2.DOMDocument";
    QTest::newRow("Msxml2.DOMDocument.6.0") << "Msxml2.DOMDocument.6.0";
}

void TstMsxmlDom::loadSelectAndRead()
{
    QFETCH(QString, progId);
    DispatchPtr doc = automation::createOleObject(progId);
    // Load reports success as a boolean; failure is tested in missingOrBrokenFile.
    QVERIFY(doc->call(QStringLiteral("Load"), m_file).toBool());
    QVERIFY(doc->call(QStringLiteral("setProperty"), QStringLiteral("SelectionLanguage"), QStringLiteral("XPath")).isEmpty());
    QVERIFY(doc->call(QStringLiteral("xml")).toString().contains(QStringLiteral("<N>Niccolò</N>")));
    DispatchPtr root = doc->call(QStringLiteral("documentElement")).toDispatch();
    QCOMPARE(root->call(QStringLiteral("nodeName")).toString(), QStringLiteral("v"));

    // Member names match regardless of case: SelectNodes and selectNodes, GetAttribute and
    // getAttribute reach the same methods.
    DispatchPtr bands = root->call(QStringLiteral("SelectNodes"), QStringLiteral("/v/F/B")).toDispatch();
    QCOMPARE(bands->call(QStringLiteral("length")).toInt(), 2);
    // item is zero-based, so index 1 is the second B.
    DispatchPtr second = bands->call(QStringLiteral("item"), 1).toDispatch();
    QCOMPARE(second->call(QStringLiteral("GetAttribute"), QStringLiteral("D")).toString(), QStringLiteral("due & più"));
    // A missing attribute gives null, while a missing item or node below gives an empty variant.
    QVERIFY(second->call(QStringLiteral("getAttribute"), QStringLiteral("X")).isNull());
    QVERIFY(bands->call(QStringLiteral("item"), 2).isEmpty());
    QVERIFY(bands->call(QStringLiteral("item"), -1).isEmpty());

    QCOMPARE(root->call(QStringLiteral("selectSingleNode"), QStringLiteral("/v/N")).toDispatch()->call(QStringLiteral("text")).toString(),
             QStringLiteral("Niccolò"));
    QVERIFY(root->call(QStringLiteral("selectSingleNode"), QStringLiteral("/v/none")).isEmpty());
    // Relative to an element.
    DispatchPtr k = doc->call(QStringLiteral("selectSingleNode"), QStringLiteral("/v/K")).toDispatch();
    // The XPath is evaluated with K as context, so it sees K's own B child only.
    DispatchPtr hit = k->call(QStringLiteral("selectNodes"), QStringLiteral("B[@N='2']")).toDispatch();
    QCOMPARE(hit->call(QStringLiteral("length")).toInt(), 1);
    QCOMPARE(hit->call(QStringLiteral("item"), 0).toDispatch()->call(QStringLiteral("GetAttribute"), QStringLiteral("V")).toString(),
             QStringLiteral("7"));
    QCOMPARE(k->call(QStringLiteral("selectNodes"), QStringLiteral("B[@N='3']")).toDispatch()->call(QStringLiteral("length")).toInt(), 0);
    // The stray quote in 'a'b' makes the expression malformed, which throws Exception instead of
    // giving an empty list.
    QVERIFY_THROWS_EXCEPTION(Exception, k->call(QStringLiteral("selectNodes"), QStringLiteral("B[@N='a'b']")));
    // Nodes outlive the document object that made them.
    doc.reset();
    QCOMPARE(second->call(QStringLiteral("GetAttribute"), QStringLiteral("C")).toString(), QStringLiteral("2"));
}

void TstMsxmlDom::missingOrBrokenFile()
{
    DispatchPtr doc = automation::createOleObject(QStringLiteral("MSXML2.DOMDocument"));
    QVERIFY(!doc->call(QStringLiteral("Load"), m_dir.filePath(QStringLiteral("missing.xml"))).toBool());
    QCOMPARE(doc->call(QStringLiteral("xml")).toString(), QString());
    QVERIFY(doc->call(QStringLiteral("documentElement")).isEmpty());
    QFile f(m_dir.filePath(QStringLiteral("broken.xml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<v><open></v>");
    f.close();
    // A good load comes first, so the failing load below must clear content that was there, not
    // merely leave an empty document empty.
    QVERIFY(doc->call(QStringLiteral("Load"), m_file).toBool());
    QVERIFY(!doc->call(QStringLiteral("Load"), f.fileName()).toBool());
    QCOMPARE(doc->call(QStringLiteral("xml")).toString(), QString());
}

QTEST_MAIN(TstMsxmlDom)
#include "tst_msxmldom.moc"
