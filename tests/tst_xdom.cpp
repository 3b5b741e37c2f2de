/*
 * Tests the XDOM automation object, created by its registered identifier, by passing it XML text
 * through ParseString and a stylesheet file path through ConvertByXsl, then reading the result
 * from its xml property. The tests create a fresh object each time, parse first and convert
 * second, because the conversion works on what the last parse produced. Both calls reply 0 on
 * success and a nonzero code on failure. Stylesheets are written into a temporary folder owned by
 * the test object. The cases cover well-formedness, output encodings, failures that must leave the
 * output empty, external DTDs and entities that must not be read, and messages that must not reach
 * standard error.
 */
#include "platform/automation.h"
#include "platform/xdom.h"

#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using namespace platform;

namespace {

// Shared opening of every stylesheet here: the XML declaration and an xsl:stylesheet start tag
// left open, so callers can add namespace attributes before closing it with '>'.
const char *const kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"";

// A stylesheet that copies the name of /r/n after a literal with an accent.
QByteArray copyingStylesheet(const QByteArray &method, const QByteArray &encoding)
{
    // With method "xml" the output is wrapped in an out element, so it has a root and a
    // declaration naming the encoding; with "text" only the literal and the value are written. For
    // example, ("text", "ISO-8859-1") against <r><n>Età Forlì</n></r> yields exactly "Città: Età
    // Forlì".
    return QByteArray(kHeader) + ">\n<xsl:output method=\"" + method + "\" encoding=\"" + encoding + "\"/>\n"
         + "<xsl:template match=\"/\">" + (method == "xml" ? "<out>" : "")
         + "<xsl:text>Città: </xsl:text><xsl:value-of select=\"/r/n\"/>" + (method == "xml" ? "</out>" : "")
         + "</xsl:template>\n</xsl:stylesheet>\n";
}

// What reached the process's standard error while `run` ran.
QByteArray stderrOf(const std::function<void()> &run)
{
    // Flushes pending stdio output first, so nothing written before the capture lands in the
    // temporary file.
    fflush(stderr);
    char name[] = "/tmp/tst_xdom_stderr_XXXXXX";
    // mkstemp fills in the XXXXXX with a unique suffix and opens the file; descriptor 2 is
    // duplicated next so it can be restored afterwards.
    const int file = mkstemp(name);
    const int saved = dup(2);
    // From here until the restore, anything written to descriptor 2 by any code in the process
    // goes into the temporary file.
    dup2(file, 2);
    run();
    // Flushing again before the restore makes buffered stderr text land in the file rather than on
    // the real stderr.
    fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    // A separate open of the same path reads the captured bytes from the start, whatever the
    // offset of the writing descriptor.
    QFile f(QString::fromLocal8Bit(name));
    f.open(QIODevice::ReadOnly);
    const QByteArray text = f.readAll();
    ::close(file);
    // The capture file is removed after reading, so repeated runs leave nothing behind.
    QFile::remove(QString::fromLocal8Bit(name));
    return text;
}

} // namespace

// Each slot with a _data partner is data-driven: QTest runs the _data slot first to fill the table
// that QFETCH reads, then runs the test once per row.
class TstXdom : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parseString_data();
    void parseString();
    void transformRoundTrip_data();
    void transformRoundTrip();
    void failingTransformations_data();
    void failingTransformations();
    void convertWithoutParsedText();
    void externalDtdAndEntitiesNotLoaded_data();
    void externalDtdAndEntitiesNotLoaded();
    void errorsStayOffStderr();

private:
    QString writeFile(const QString &name, const QByteArray &content);
    int parse(const DispatchPtr &xdom, const QString &text);
    int convert(const DispatchPtr &xdom, const QString &stylesheet);
    // One temporary folder for the whole test object, removed when it is destroyed; rows reuse the
    // same file names, so each write replaces the earlier file.
    QTemporaryDir m_dir;
};

void TstXdom::initTestCase()
{
    // Registration must come before any createOleObject call. The check spells the identifier in
    // lower case while the tests create it in upper case, so both spellings must resolve to the
    // same class.
    registerXdom();
    QVERIFY(automation::isRegistered(QStringLiteral("qrb_xdom.xdom")));
}

// Writes into m_dir, truncating any earlier file of that name, and stops the whole run if the file
// cannot be opened; returns the full path for ConvertByXsl.
QString TstXdom::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(content);
    return path;
}

int TstXdom::parse(const DispatchPtr &xdom, const QString &text)
{
    // The text travels as a single string argument; the reply becomes an int, 0 meaning
    // well-formed.
    OleArgs args{OleVariant(text)};
    return xdom->invoke(QStringLiteral("ParseString"), args).toInt();
}

int TstXdom::convert(const DispatchPtr &xdom, const QString &stylesheet)
{
    // ConvertByXsl takes the path of a stylesheet file, not the stylesheet text.
    OleArgs args{OleVariant(stylesheet)};
    return xdom->invoke(QStringLiteral("ConvertByXsl"), args).toInt();
}

void TstXdom::parseString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wellFormed");
    QTest::newRow("element") << "<r/>" << true;
    // The argument is already a Unicode string, and € has no Latin-1 byte, so this row passes only
    // if the declared encoding does not make the parse reject it.
    QTest::newRow("declared Latin-1, given as text") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Età €</r>"
                                                     << true;
    QTest::newRow("unclosed element") << "<r><a></r>" << false;
    // An empty string has no root element, so it must be refused.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("plain text") << "Età" << false;
    // nbsp is an HTML entity; XML predefines only five, so without a declaration the reference is
    // an error.
    QTest::newRow("undeclared entity") << "<r>&nbsp;</r>" << false;
    // XML allows exactly one root element.
    QTest::newRow("two roots") << "<a/><b/>" << false;
}

void TstXdom::parseString()
{
    QFETCH(QString, text);
    QFETCH(bool, wellFormed);
    const DispatchPtr xdom = automation::createOleObject(QStringLiteral("QRB_XDOM.XDOM"));
    // Only success is pinned to 0; a failure may come back as any nonzero code.
    const int reply = parse(xdom, text);
    if (wellFormed)
        QCOMPARE(reply, 0);
    else
        QVERIFY(reply != 0);
}

void TstXdom::transformRoundTrip_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("encoding");
    // The rows cover both output methods and three target encodings; with xml the chosen encoding
    // must appear in the declaration, while text returns bare characters.
    QTest::newRow("xml UTF-8") << QByteArray("xml") << QByteArray("UTF-8");
    QTest::newRow("xml ISO-8859-1") << QByteArray("xml") << QByteArray("ISO-8859-1");
    QTest::newRow("text ISO-8859-1") << QByteArray("text") << QByteArray("ISO-8859-1");
    QTest::newRow("text windows-1252") << QByteArray("text") << QByteArray("windows-1252");
}

void TstXdom::transformRoundTrip()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, encoding);
    const QString xsl = writeFile(QStringLiteral("copy.xsl"), copyingStylesheet(method, encoding));
    const DispatchPtr xdom = automation::createOleObject(QStringLiteral("QRB_XDOM.XDOM"));
    // The declaration says Latin-1, but the text is already decoded: the accents must survive.
    QCOMPARE(parse(xdom, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><n>Età Forlì</n></r>")), 0);
    QCOMPARE(convert(xdom, xsl), 0);
    // The xml property must hold decoded characters whatever output encoding the stylesheet chose,
    // which is why the accented words compare equal in every row.
    const QString result = xdom->call(QStringLiteral("xml")).toString();
    QVERIFY2(result.contains(QStringLiteral("Città: Età Forlì")), qPrintable(result));
    // The xml method adds a declaration and a wrapper, so only containment is checked; the text
    // method must give exactly the copied text, with nothing before or after it.
    if (method == "xml") {
        QVERIFY2(result.contains(QStringLiteral("encoding=\"%1\"").arg(QString::fromLatin1(encoding))), qPrintable(result));
        QVERIFY(result.contains(QStringLiteral("<out>")));
    } else {
        QCOMPARE(result, QStringLiteral("Città: Età Forlì"));
    }
}

void TstXdom::failingTransformations_data()
{
    QTest::addColumn<QByteArray>("stylesheet"); // empty: no such file
    const QByteArray head = QByteArray(kHeader) + ">";
    // An empty array selects none.xsl, a path never written, so ConvertByXsl meets a missing file.
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("not well-formed") << QByteArray(head + "<xsl:template match=\"/\">");
    // Well-formed XML that is not a stylesheet at all.
    QTest::newRow("not XSLT") << QByteArray("<?xml version=\"1.0\"?><page/>");
    QTest::newRow("unknown instruction")
        << QByteArray(head + "<xsl:template match=\"/\"><xsl:bogus/></xsl:template></xsl:stylesheet>");
    // Output has already begun with <a/> when the message stops the transformation; that partial
    // result must not be returned.
    QTest::newRow("terminating message")
        << QByteArray(head + "<xsl:template match=\"/\"><a/><xsl:message terminate=\"yes\">stop</xsl:message>"
                             "</xsl:template></xsl:stylesheet>");
    // The element name is computed at run time as "1bad", which starts with a digit and so is not
    // a valid XML name; the error appears only while transforming.
    QTest::newRow("runtime error")
        << QByteArray(head + "<xsl:template match=\"/\"><xsl:element name=\"{concat('1', 'bad')}\"/>"
                             "</xsl:template></xsl:stylesheet>");
    // exsl:document would write written.txt; the conversion must be refused and no such file may
    // appear in the test folder or the current directory.
    QTest::newRow("writes a file")
        << QByteArray(QByteArray(kHeader) + " xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
                      "<xsl:template match=\"/\"><exsl:document href=\"written.txt\" method=\"text\">x</exsl:document>"
                      "<done/></xsl:template></xsl:stylesheet>");
}

void TstXdom::failingTransformations()
{
    QFETCH(QByteArray, stylesheet);
    const QString xsl = stylesheet.isEmpty() ? m_dir.filePath(QStringLiteral("none.xsl"))
                                             : writeFile(QStringLiteral("failing.xsl"), stylesheet);
    const DispatchPtr xdom = automation::createOleObject(QStringLiteral("QRB_XDOM.XDOM"));
    // The source parses, so each failure comes from the stylesheet alone.
    QCOMPARE(parse(xdom, QStringLiteral("<r><n>x</n></r>")), 0);
    QVERIFY(convert(xdom, xsl) != 0);
    // After a failed conversion the xml property must be empty, not the source document or a
    // partial result.
    QCOMPARE(xdom->call(QStringLiteral("xml")).toString(), QString());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("written.txt"))));
    QVERIFY(!QFile::exists(QStringLiteral("written.txt")));
}

void TstXdom::convertWithoutParsedText()
{
    const QString xsl = writeFile(QStringLiteral("copy.xsl"), copyingStylesheet("xml", "UTF-8"));
    const DispatchPtr xdom = automation::createOleObject(QStringLiteral("QRB_XDOM.XDOM"));
    // "<r><n>" is unclosed, so no document is held; the conversion must fail rather than transform
    // an empty tree, and the output stays empty.
    QVERIFY(parse(xdom, QStringLiteral("<r><n>")) != 0);
    QVERIFY(convert(xdom, xsl) != 0);
    QCOMPARE(xdom->call(QStringLiteral("xml")).toString(), QString());
}

void TstXdom::externalDtdAndEntitiesNotLoaded_data()
{
    QTest::addColumn<QString>("document"); // %1: the folder of the test files
    // Read, this DTD would give r a default leak attribute and define secret, so the output would
    // contain DTD-DEFAULT and DTD-ENTITY.
    QTest::newRow("external DTD with defaults and entities")
        << "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file://%1/outside.dtd\"><r><n>&secret;</n></r>";
    // Followed, this entity would pull SECRET-FILE, the content of secret.txt, into the text of n.
    QTest::newRow("external entity in the internal subset")
        << "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY secret SYSTEM \"file://%1/secret.txt\">]>"
           "<r><n>&secret;</n></r>";
}

void TstXdom::externalDtdAndEntitiesNotLoaded()
{
    QFETCH(QString, document);
    // The target files exist before parsing, so a parser that followed the references would find
    // them.
    writeFile(QStringLiteral("secret.txt"), "SECRET-FILE");
    writeFile(QStringLiteral("outside.dtd"), "<!ATTLIST r leak CDATA \"DTD-DEFAULT\">\n"
                                             "<!ENTITY secret \"DTD-ENTITY\">\n");
    // Prints the leak attribute and the text of n between brackets, split by a bar, so any loaded
    // value shows up between them.
    const QString xsl = writeFile(
        QStringLiteral("leak.xsl"),
        QByteArray(kHeader) + "><xsl:output method=\"text\"/><xsl:template match=\"/\">"
                              "[<xsl:value-of select=\"/r/@leak\"/>|<xsl:value-of select=\"/r/n\"/>]"
                              "</xsl:template></xsl:stylesheet>");
    const DispatchPtr xdom = automation::createOleObject(QStringLiteral("QRB_XDOM.XDOM"));
    // Well-formed (the entity may be declared in the DTD that is not read), but nothing comes in.
    QCOMPARE(parse(xdom, document.arg(m_dir.path())), 0);
    QCOMPARE(convert(xdom, xsl), 0);
    // "[|]" means both values are empty: no attribute default was applied and the entity reference
    // expanded to nothing.
    QCOMPARE(xdom->call(QStringLiteral("xml")).toString(), QStringLiteral("[|]"));
}

void TstXdom::errorsStayOffStderr()
{
    // The template and the stylesheet are never closed, so reading bad.xsl fails.
    const QString bad = writeFile(QStringLiteral("bad.xsl"), QByteArray(kHeader) + "><xsl:template match=\"/\">");
    const QString stop = writeFile(
        QStringLiteral("stop.xsl"),
        QByteArray(kHeader) + "><xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop</xsl:message>"
                              "</xsl:template></xsl:stylesheet>");
    // Runs a broken parse, a good parse, a stylesheet that is not well-formed and one whose
    // xsl:message terminates, all inside the capture; the replies are ignored because only what
    // they print matters here.
    const QByteArray printed = stderrOf([&] {
        const DispatchPtr xdom = automation::createOleObject(QStringLiteral("QRB_XDOM.XDOM"));
        parse(xdom, QStringLiteral("<r><unclosed></r>"));
        parse(xdom, QStringLiteral("<r/>"));
        convert(xdom, bad);
        convert(xdom, stop);
    });
    // Any byte reaching descriptor 2 fails the test, so error reports must stay inside the object.
    QCOMPARE(printed, QByteArray());
}

// Builds main around a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TstXdom)
#include "tst_xdom.moc"
