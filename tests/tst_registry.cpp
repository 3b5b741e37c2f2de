#include "platform/registry.h"
#include "platform/exception.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>

using namespace platform;
using registry::readString;

namespace {

const auto HKLM = RegistryRoot::LocalMachine;

// Every kind of value, comments, a continued hex value, a section of another root with the same key.
const char *const kFullFile =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "; written by hand\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow]\n"
    "\"debug\"=\"yes\"\n"
    "\"Quoted\"=\"say \\\"hi\\\" to C:\\\\H\\\\\"\n"
    "@=\"the default\"\n"
    "\"Count\"=dword:0000001f\n"
    "\"Blob\"=hex:01,ff,00\n"
    "\"Expand\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,5c,00,\\\n"
    "  78,00,00,00\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
    "\"Big\"=hex(b):01,00,00,00,00,00,00,00\n"
    "\"Città\"=\"Età\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow\\zt_gate]\n"
    "\"log\"=\"no\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Kelvardine-Fennrow]\n"
    "\"debug\"=\"from the user\"\n"
    "\"OnlyUser\"=\"x\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZELTRACO.EXE]\n"
    "\"Path\"=\"C:\\\\Zeltraco\\\\;C:\\\\Zeltraco\\\\bin\"\n";

QByteArray utf16WithBom(const QString &text)
{
    QByteArray out("\xFF\xFE");
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return out;
}

void setTimes(const QString &path, const timespec &modified)
{
    const timespec times[2] = {modified, modified};
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

timespec modifiedTime(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

} // namespace

class TstRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyValueKind_data();
    void everyValueKind();
    void nonTextValuesThrow_data();
    void nonTextValuesThrow();
    void keysCaseInsensitiveWithSlashes_data();
    void keysCaseInsensitiveWithSlashes();
    void otherRootsIgnored();
    void regedit4AnsiFile();
    void deletions();
    void missingOrForeignFileHasNoKeys_data();
    void missingOrForeignFileHasNoKeys();
    void readOnlyFileIsRead();
    void changeOfSameSizeIsSeen_data();
    void changeOfSameSizeIsSeen();
    void switchingFilesTakesEffect();
    void defaultPath();

private:
    QString write(const QByteArray &content, const QString &name = QStringLiteral("registry.reg"));
    QTemporaryDir m_dir;
};

void TstRegistry::init()
{
    QVERIFY(m_dir.isValid());
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(m_dir.filePath(QStringLiteral("registry.reg"))));
    registry::invalidateCache();
}

void TstRegistry::cleanup()
{
    QFile::remove(m_dir.filePath(QStringLiteral("registry.reg")));
    qunsetenv("ZT_REGISTRY_FILE");
}

QString TstRegistry::write(const QByteArray &content, const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(content);
    f.close();
    return path;
}

void TstRegistry::everyValueKind_data()
{
    QTest::addColumn<QByteArray>("content");
    const QString text = QString::fromUtf8(kFullFile);
    QTest::newRow("UTF-16LE with BOM, CRLF") << utf16WithBom(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
}

void TstRegistry::everyValueKind()
{
    QFETCH(QByteArray, content);
    write(content);
    const QString key = QStringLiteral("SOFTWARE\\Kelvardine-Fennrow");

    QCOMPARE(readString(HKLM, key, QStringLiteral("debug")), QStringLiteral("yes"));
    QCOMPARE(readString(HKLM, key, QStringLiteral("Quoted")), QStringLiteral("say \"hi\" to C:\\H\\"));
    QCOMPARE(readString(HKLM, key, QString()), QStringLiteral("the default"));
    QCOMPARE(readString(HKLM, key, QStringLiteral("Città")), QStringLiteral("Età"));
    QCOMPARE(readString(HKLM, key, QStringLiteral("missing")), std::nullopt);
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\Nobody"), QStringLiteral("debug")), std::nullopt);
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZELTRACO.EXE"),
                        QStringLiteral("Path")),
             QStringLiteral("C:\\Zeltraco\\;C:\\Zeltraco\\bin"));

    const auto count = registry::value(HKLM, key, QStringLiteral("Count"));
    QVERIFY(count);
    QCOMPARE(count->kind, RegistryValue::Kind::Dword);
    QCOMPARE(count->dword, 31u);

    const auto blob = registry::value(HKLM, key, QStringLiteral("Blob"));
    QVERIFY(blob);
    QCOMPARE(blob->kind, RegistryValue::Kind::Binary);
    QCOMPARE(blob->type, 3u);
    QCOMPARE(blob->bytes, QByteArray("\x01\xff\x00", 3));

    // A value continued over two lines, REG_EXPAND_SZ: a text, read as stored (not expanded).
    const auto expand = registry::value(HKLM, key, QStringLiteral("Expand"));
    QVERIFY(expand);
    QCOMPARE(expand->type, 2u);
    QCOMPARE(expand->bytes.size(), 18);
    QCOMPARE(readString(HKLM, key, QStringLiteral("Expand")), QStringLiteral("%HOME%\\x"));

    QCOMPARE(registry::value(HKLM, key, QStringLiteral("Multi"))->type, 7u);
    QCOMPARE(registry::value(HKLM, key, QStringLiteral("Big"))->bytes.size(), 8);
    QCOMPARE(readString(HKLM, key + QStringLiteral("\\zt_gate"), QStringLiteral("log")), QStringLiteral("no"));
}

void TstRegistry::nonTextValuesThrow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("dword") << "Count";
    QTest::newRow("hex") << "Blob";
    QTest::newRow("hex(7) multi-string") << "Multi";
    QTest::newRow("hex(b) qword") << "Big";
}

void TstRegistry::nonTextValuesThrow()
{
    QFETCH(QString, name);
    write(QByteArray(kFullFile));
    QVERIFY_THROWS_EXCEPTION(Exception, readString(HKLM, QStringLiteral("SOFTWARE\\Kelvardine-Fennrow"), name));
}

void TstRegistry::keysCaseInsensitiveWithSlashes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("valueName");
    QTest::newRow("as written") << "SOFTWARE\\Kelvardine-Fennrow\\zt_gate" << "log";
    QTest::newRow("trailing slash") << "SOFTWARE\\Kelvardine-Fennrow\\zt_gate\\" << "log";
    QTest::newRow("leading slash") << "\\SOFTWARE\\Kelvardine-Fennrow\\zt_gate" << "log";
    QTest::newRow("other case") << "software\\KELVARDINE-fennrow\\ZT_GATE" << "LOG";
}

void TstRegistry::keysCaseInsensitiveWithSlashes()
{
    QFETCH(QString, key);
    QFETCH(QString, valueName);
    write(QByteArray(kFullFile));
    QVERIFY(registry::keyExists(HKLM, key));
    QCOMPARE(readString(HKLM, key, valueName), QStringLiteral("no"));
}

void TstRegistry::otherRootsIgnored()
{
    write(QByteArray(kFullFile));
    const QString key = QStringLiteral("SOFTWARE\\Kelvardine-Fennrow");
    QCOMPARE(readString(HKLM, key, QStringLiteral("debug")), QStringLiteral("yes"));
    QCOMPARE(readString(HKLM, key, QStringLiteral("OnlyUser")), std::nullopt);
    // Parents of a section exist as keys of their own, as regedit makes them.
    QVERIFY(registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\Microsoft\\Windows")));
    QVERIFY(!registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\Microsoft\\Windowz")));
}

void TstRegistry::regedit4AnsiFile()
{
    // REGEDIT4 files are in the ANSI code page, hex(2) texts too.
    write(QByteArray("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n\"name\"=\"Et\xE0\"\r\n"
                     "\"exp\"=hex(2):43,3a,5c,e0,00\r\n"));
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\K"), QStringLiteral("name")), QStringLiteral("Età"));
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\K"), QStringLiteral("exp")), QStringLiteral("C:\\à"));
}

void TstRegistry::deletions()
{
    write(QByteArray("Windows Registry Editor Version 5.00\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\n\"x\"=\"1\"\n\"y\"=\"2\"\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\C]\n\"z\"=\"3\"\n"
                     "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"w\"=\"lost\"\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\C]\n\"z\"=-\n"));
    QVERIFY(!registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\A")));
    QVERIFY(!registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\A\\B")));
    QVERIFY(registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\C")));
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\C"), QStringLiteral("z")), std::nullopt);
}

void TstRegistry::missingOrForeignFileHasNoKeys_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("no header") << QByteArray("[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\n\"a\"=\"b\"\n");
}

void TstRegistry::missingOrForeignFileHasNoKeys()
{
    QFETCH(QByteArray, content);
    if (!content.isEmpty()) {
        write(content);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not a registry file")));
    }
    QVERIFY(!registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\K")));
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\K"), QStringLiteral("a")), std::nullopt);
}

void TstRegistry::readOnlyFileIsRead()
{
    const QString path = write(QByteArray(kFullFile));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\Kelvardine-Fennrow"), QStringLiteral("debug")),
             QStringLiteral("yes"));
}

void TstRegistry::changeOfSameSizeIsSeen_data()
{
    QTest::addColumn<bool>("oldStamp");
    // Just written: the second write may fall on the same clock tick as the first.
    QTest::newRow("recent file, same modification time") << false;
    // Stamped long ago and stamped back to the same time after the change.
    QTest::newRow("old file, same modification time") << true;
}

void TstRegistry::changeOfSameSizeIsSeen()
{
    QFETCH(bool, oldStamp);
    const QByteArray before("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"debug\"=\"yes\"\n");
    QByteArray after = before;
    after.replace("\"yes\"", "\"off\"");
    const QString path = write(before);
    timespec stamp = modifiedTime(path);
    if (oldStamp) {
        stamp = {1577836800, 123456789}; // 2020-01-01
        setTimes(path, stamp);
    }
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("debug")), QStringLiteral("yes"));
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("debug")), QStringLiteral("yes"));

    write(after);
    setTimes(path, stamp);
    QCOMPARE(QFileInfo(path).size(), qint64(before.size()));
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("debug")), QStringLiteral("off"));
}

void TstRegistry::switchingFilesTakesEffect()
{
    const QString a = write("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"v\"=\"a\"\n",
                            QStringLiteral("a.reg"));
    const QString b = write("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"v\"=\"b\"\n",
                            QStringLiteral("b.reg"));
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(a));
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("v")), QStringLiteral("a"));
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(b));
    QCOMPARE(registry::filePath(), b);
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("v")), QStringLiteral("b"));
    QFile::remove(b);
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("v")), std::nullopt);
}

void TstRegistry::defaultPath()
{
    qunsetenv("ZT_REGISTRY_FILE");
    QCOMPARE(registry::filePath(), QStringLiteral("/etc/kelvardine-fennrow/registry.reg"));
}

QTEST_GUILESS_MAIN(TstRegistry)
#include "tst_registry.moc"
