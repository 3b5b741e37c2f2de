// The XML document component: values stay values whatever they hold, the declaration, loading
// back and XPath, checked with xmllint where a reader of our own would prove nothing.
#include "filesizelimit.h"
#include "platform/exception.h"
#include "platform/xmldocument.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using platform::XmlDocument;
using platform::XmlNode;

namespace {

// Runs xmllint with the given arguments and waits up to 30 seconds. It returns the standard output
// when the exit code is 0, and a marker text otherwise, so a comparison against an expected value
// fails rather than matching empty output.
QString xmllint(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), args);
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QStringLiteral("<xmllint failed>");
}

} // namespace

// Every slot writes into the one m_dir, which is created together with the test object.
class TstXmlDocument : public QObject {
    Q_OBJECT
private slots:
    void valuesAreEscaped_data();
    void valuesAreEscaped();
    void controlCharactersKeepTheFileReadable();
    void declarationAndNoIndentation();
    void loadAndSelect();
    void loadRefusesBrokenFiles_data();
    void loadRefusesBrokenFiles();
    void invalidXPathRaises();
    void inactiveDocument();
    void fullDiskKeepsTheEarlierFile();

private:
    QTemporaryDir m_dir;
};

// Each value must survive both as element text and as an attribute value. The rows cover markup,
// entity-like text, both quote kinds, non-ASCII letters, leading and trailing blanks, and the
// empty string.
void TstXmlDocument::valuesAreEscaped_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("markup") << "<b>x</b>";
    QTest::newRow("entity") << "&amp; &lt; &#65;";
    QTest::newRow("quotes") << "say \"a\" and 'b'";
    QTest::newRow("accents") << "età, perché, Niccolò €";
    QTest::newRow("blanks kept") << "  two  ";
    QTest::newRow("empty") << "";
}

void TstXmlDocument::valuesAreEscaped()
{
    QFETCH(QString, value);
    XmlDocument doc;
    XmlNode root = doc.createRoot(QStringLiteral("r"));
    root.addChild(QStringLiteral("t"), value);
    root.addChild(QStringLiteral("a")).setAttribute(QStringLiteral("v"), value);
    const QString path = m_dir.filePath(QStringLiteral("escape.xml"));
    doc.saveToFile(path);
    // chopped(1) drops a single trailing character from xmllint's output. Trimming would also
    // remove the blanks that the "blanks kept" row checks.
    QCOMPARE(xmllint({QStringLiteral("--xpath"), QStringLiteral("string(/r/t)"), path}).chopped(1), value);
    // t has no child elements, so markup inside the value was written as text.
    QCOMPARE(xmllint({QStringLiteral("--xpath"), QStringLiteral("count(/r/t/*)"), path}).trimmed(), QStringLiteral("0"));
    QCOMPARE(xmllint({QStringLiteral("--xpath"), QStringLiteral("string(/r/a/@v)"), path}).chopped(1), value);
    // Read back by the component itself the same way.
    XmlDocument back;
    QVERIFY(back.loadFromFile(path));
    QCOMPARE(back.documentElement().selectSingleNode(QStringLiteral("t")).text(), value);
    QCOMPARE(back.documentElement().selectSingleNode(QStringLiteral("a")).attribute(QStringLiteral("v")), value);
}

void TstXmlDocument::controlCharactersKeepTheFileReadable()
{
    // Text pasted into a host note can hold a vertical tab (a line break of word processors).
    XmlDocument doc;
    XmlNode root = doc.createRoot(QStringLiteral("r"));
    // The literal is split after each escape because a \x escape takes every hex digit that
    // follows, so b, c and d would otherwise be swallowed. Bytes 01, 0B and 0C cannot appear in
    // XML 1.0, while tab and newline can.
    const QString value = QStringLiteral("a\x01" "b\x0B" "c\x0C" "d\te\nf");
    root.addChild(QStringLiteral("t"), value);
    root.addChild(QStringLiteral("a")).setAttribute(QStringLiteral("v"), value);
    const QString path = m_dir.filePath(QStringLiteral("control.xml"));
    doc.saveToFile(path);
    // Each of the three forbidden characters comes back as one blank. The tab and the newline stay
    // as they were.
    QCOMPARE(xmllint({QStringLiteral("--xpath"), QStringLiteral("string(/r/t)"), path}).chopped(1), QStringLiteral("a b c d\te\nf"));
    // A parser turns a literal tab or newline in an attribute into a blank. Getting them back
    // unchanged here requires the writer to store them as character references.
    QCOMPARE(xmllint({QStringLiteral("--xpath"), QStringLiteral("string(/r/a/@v)"), path}).chopped(1), QStringLiteral("a b c d\te\nf"));
    XmlDocument back;
    // The component's own loader must also accept the file.
    QVERIFY(back.loadFromFile(path));
}

void TstXmlDocument::declarationAndNoIndentation()
{
    XmlDocument doc;
    XmlNode root = doc.createRoot(QStringLiteral("r"));
    // One nested element and one empty element, to check that no indentation or line breaks go
    // between tags and that an empty value gives a self-closed tag.
    root.addChild(QStringLiteral("c")).addChild(QStringLiteral("d"), QStringLiteral("x"));
    root.addChild(QStringLiteral("e"), QString());
    doc.setDeclaration(QStringLiteral("1.0"), QStringLiteral("UTF-8"), true);
    const QString path = m_dir.filePath(QStringLiteral("decl.xml"));
    doc.saveToFile(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The whole file is compared: the declaration with standalone="yes" from the third argument,
    // one line break after it, and one at the end.
    QCOMPARE(f.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r><c><d>x</d></c><e/></r>\n"));
    QVERIFY(doc.xml().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>")));
}

void TstXmlDocument::loadAndSelect()
{
    const QString path = m_dir.filePath(QStringLiteral("load.xml"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is written by hand with QFile, so loading is tested on a document the component did
    // not write.
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><v><F><B C=\"1\" D=\"uno\"/><B C=\"2\" D=\"due\"/></F>"
            "<K N=\"x\"><B N=\"2\" V=\"7\"/></K><T>età</T></v>");
    f.close();
    XmlDocument doc;
    QVERIFY(doc.loadFromFile(path));
    const XmlNode root = doc.documentElement();
    QCOMPARE(root.name(), QStringLiteral("v"));
    const QList<XmlNode> bands = root.selectNodes(QStringLiteral("/v/F/B"));
    QCOMPARE(bands.size(), 2);
    QCOMPARE(bands.at(1).attribute(QStringLiteral("D")), QStringLiteral("due"));
    const XmlNode k = root.selectSingleNode(QStringLiteral("/v/K"));
    // A relative path is evaluated from k, so B here means the B children of K, not those of F.
    QCOMPARE(k.selectNodes(QStringLiteral("B[@N='2']")).first().attribute(QStringLiteral("V")), QStringLiteral("7"));
    QVERIFY(k.selectNodes(QStringLiteral("B[@N='1']")).isEmpty());
    QCOMPARE(root.selectSingleNode(QStringLiteral("/v/T")).text(), QStringLiteral("età"));
    // A missing node gives a null XmlNode whose text() is empty, not an exception.
    QVERIFY(root.selectSingleNode(QStringLiteral("/v/none")).isNull());
    QCOMPARE(root.selectSingleNode(QStringLiteral("/v/none")).text(), QString());
    QVERIFY(!bands.first().hasAttribute(QStringLiteral("X")));
    // A result that is no node set gives no nodes.
    QVERIFY(root.selectNodes(QStringLiteral("count(/v/F/B)")).isEmpty());
}

void TstXmlDocument::loadRefusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not closed") << QByteArray("<a><b></a>");
    QTest::newRow("external entity") << QByteArray("<!DOCTYPE a [<!ENTITY e SYSTEM \"http://localhost:1/x\">]><a>&e;</a>");
}

void TstXmlDocument::loadRefusesBrokenFiles()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("broken.xml"));
    QFile f(path);
    // Truncate, because every data row writes over the same file.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    XmlDocument doc;
    // Either outcome passes. If loading fails, the document must stay inactive and xml() must give
    // an empty string.
    if (doc.loadFromFile(path)) {
        // Well-formed, but the external entity is never fetched nor expanded.
        QCOMPARE(doc.documentElement().text(), QString());
    } else {
        QVERIFY(!doc.active());
        QCOMPARE(doc.xml(), QString());
    }
    // A missing file is refused with false, not with an exception.
    QVERIFY(!doc.loadFromFile(m_dir.filePath(QStringLiteral("missing.xml"))));
}

void TstXmlDocument::invalidXPathRaises()
{
    XmlDocument doc;
    XmlNode root = doc.createRoot(QStringLiteral("r"));
    // The quote in the middle leaves the predicate unbalanced. The resulting error must surface as
    // platform::Exception, not as an empty list.
    QVERIFY_THROWS_EXCEPTION(platform::Exception, root.selectNodes(QStringLiteral("F[@N='a'b']")));
}

void TstXmlDocument::inactiveDocument()
{
    XmlDocument doc;
    QVERIFY(!doc.active());
    QVERIFY(doc.documentElement().isNull());
    // Saving a document with no root throws.
    QVERIFY_THROWS_EXCEPTION(platform::Exception, doc.saveToFile(m_dir.filePath(QStringLiteral("none.xml"))));
    XmlNode null;
    // A default-constructed XmlNode belongs to no document, so adding a child to it throws.
    QVERIFY_THROWS_EXCEPTION(platform::Exception, null.addChild(QStringLiteral("x")));
    doc.createRoot(QStringLiteral("r"));
    // setActive(false) drops the document. createRoot then makes it usable again, and the save
    // that follows fails only because its folder does not exist.
    doc.setActive(false);
    QVERIFY(!doc.active());
    doc.createRoot(QStringLiteral("r"));
    QVERIFY_THROWS_EXCEPTION(platform::Exception, doc.saveToFile(QStringLiteral("/nonexistent-folder/x.xml")));
}

void TstXmlDocument::fullDiskKeepsTheEarlierFile()
{
    const QString file = m_dir.filePath(QStringLiteral("riepilogo.xml"));
    {
        XmlDocument earlier;
        earlier.createRoot(QStringLiteral("precedente")).addChild(QStringLiteral("v"), QStringLiteral("1"));
        earlier.saveToFile(file);
    }
    const QByteArray before = filesizelimit::bytesOf(file);
    // 0: refused with a message naming the file.
    const int code = filesizelimit::runLimited(1024, [&] {
        XmlDocument doc;
        XmlNode root = doc.createRoot(QStringLiteral("nuovo"));
        for (int i = 0; i < 200; ++i)
            root.addChild(QStringLiteral("Paziente"), QStringLiteral("paziente %1").arg(i));
        try {
            doc.saveToFile(file);
            return 1;
        } catch (const platform::Exception &e) {
            return e.message().contains(file) ? 0 : 2;
        }
    });
    QCOMPARE(code, 0);
    QCOMPARE(filesizelimit::bytesOf(file), before);
    QCOMPARE(xmllint({QStringLiteral("--xpath"), QStringLiteral("string(/precedente/v)"), file}).trimmed(), QStringLiteral("1"));
    // No other file starting with the same name, such as a partial copy, is left in the folder.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("riepilogo.xml*")}, QDir::Files), QStringList{QStringLiteral("riepilogo.xml")});
}

QTEST_MAIN(TstXmlDocument)
#include "tst_xmldocument.moc"
