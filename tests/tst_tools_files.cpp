// The file, folder, registry, message-box and XSLT helpers of the unit `tools`.
#include "bridge/tools.h"
#include "filesizelimit.h"
#include "platform/automation.h"
#include "platform/sysenv.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"
#include "platform/xdom.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace platform;

namespace {

// Programmatic name under which the XSLT object is looked up; `xslt` may unregister it and
// `xsltDrivesTheObject` registers a scripted factory under it, so `cleanup` calls `registerXdom()`
// after every test.
const QString kXdom = QStringLiteral("QRB_XDOM.XDOM");
// Opening of every message left by `xslt_converter_string_to_xml_string`; the XSLT rows give only
// the part that follows it, and an empty part means no message at all.
const QString kXsltPrefix = QStringLiteral("tools.xslt_converter_string_to_xml_string()");

// Makes the missing parent folders first, so callers can name nested paths such as
// "program/xslt/list.xsl" directly. `QVERIFY2` and `QCOMPARE` inside this void helper return from
// the helper only: the test is marked failed, but the caller keeps running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A stylesheet that copies the text of every <v> into "v=...;" lines.
const QByteArray kListStylesheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "  <xsl:output method=\"text\" encoding=\"UTF-8\"/>\n"
    "  <xsl:template match=\"/\">\n"
    "    <xsl:for-each select=\"//v\">v=<xsl:value-of select=\".\"/>;</xsl:for-each>\n"
    "  </xsl:template>\n"
    "</xsl:stylesheet>\n";

// A stylesheet whose transformation stops with an error.
const QByteArray kFailingStylesheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "  <xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop</xsl:message></xsl:template>\n"
    "</xsl:stylesheet>\n";

// Stands in for the XSLT object to observe how it is driven and released.
class ScriptedXdom : public MethodTableDispatch {
public:
    // Replies handed back by the scripted methods; the factory in `xsltDrivesTheObject` sets all
    // three from the data row before the object is returned.
    OleVariant parseReply = qint32(0);
    OleVariant convertReply = qint32(0);
    bool xmlRaises = false;

    // Each scripted method appends one line to the shared log before replying, so the test can
    // compare the exact call order. `ParseString` and `ConvertByXsl` record their first argument,
    // while `xml` records only its argument count, so "xml/0" means the result was read with no
    // arguments.
    explicit ScriptedXdom(std::shared_ptr<QStringList> calls) : m_calls(std::move(calls))
    {
        addMethod(QStringLiteral("ParseString"), [this](OleArgs &a) {
            *m_calls << QStringLiteral("ParseString(") + arg(a, 0).toString() + QStringLiteral(")");
            return parseReply;
        });
        addMethod(QStringLiteral("ConvertByXsl"), [this](OleArgs &a) {
            *m_calls << QStringLiteral("ConvertByXsl(") + arg(a, 0).toString() + QStringLiteral(")");
            return convertReply;
        });
        addMethod(QStringLiteral("xml"), [this](OleArgs &a) {
            *m_calls << QStringLiteral("xml/%1").arg(a.size());
            // Simulates a failure while the result is being read; the row expects the generic
            // "eccezione" message.
            if (xmlRaises)
                throw AutomationError(QStringLiteral("xml failed"));
            return OleVariant(QStringLiteral("<out/>"));
        });
    }

private:
    // Shared with the test's own list, so the record of calls outlives the object; the test checks
    // through a weak_ptr that the object itself has been released.
    std::shared_ptr<QStringList> m_calls;
};

} // namespace

class TstToolsFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createDir_data();
    void createDir();
    void memowritBytes_data();
    void memowritBytes();
    void memowritCreatesFolderAndTruncates();
    void memowritFullDiskKeepsTheEarlierFile();
    void memowritRefusedNames_data();
    void memowritRefusedNames();
    void file2string_data();
    void file2string();
    void file2stringFailures();
    void fileNameNoExt_data();
    void fileNameNoExt();
    void uniqueFileName_data();
    void uniqueFileName();
    void readRegistryString_data();
    void readRegistryString();
    void messageBox_data();
    void messageBox();
    void xslt_data();
    void xslt();
    void xsltDrivesTheObject_data();
    void xsltDrivesTheObject();

private:
    // Joins a relative name to the temporary folder of the running test; that folder changes for
    // each test because `init` makes a new one.
    QString path(const QString &relative) const { return m_dir->path() + QLatin1Char('/') + relative; }
    // Created in `init` and reset in `cleanup`, so each test starts in an empty folder that is
    // removed when the test ends.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Working folder at start-up; several tests change the current folder, and `cleanup` goes back
    // here.
    QString m_startDir;
};

void TstToolsFiles::initTestCase()
{
    // With instant sleep on, the pauses of the code under test are only counted. Tests read the
    // count back with `totalSleptMs()`, and `init` resets it.
    setInstantSleep(true);
    m_startDir = QDir::currentPath();
}

void TstToolsFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Clears the pause counter and the last-error store, so each test sees only its own pauses and
    // messages.
    resetSleepCount();
    tools::take_last_error();
}

void TstToolsFiles::cleanup()
{
    // Leaves the temporary folder before `m_dir.reset()` removes it, since several tests make it
    // the current folder.
    QDir::setCurrent(m_startDir);
    // Undoes the program folder set by the XSLT tests, so it cannot leak into the next test.
    setProgramDirectory(QString());
    registerXdom();
    m_dir.reset();
}

// ---- create_dir ----

void TstToolsFiles::createDir_data()
{
    // "@" stands for the temporary folder.
    QTest::addColumn<QString>("input");
    // Both "@" and the expected path are rewritten to the real temporary folder inside the test.
    QTest::addColumn<QString>("expected");
    // Pause count expected from a single call; the rows show 100 for each level `create_dir` has
    // to make.
    QTest::addColumn<int>("pausedMs");
    QTest::addColumn<bool>("failed");

    // The folder exists, so nothing is made and the result only gains a trailing "/".
    QTest::newRow("existing, separator appended") << "@" << "@/" << 0 << false;
    QTest::newRow("existing with separator") << "@/" << "@/" << 0 << false;
    // Both a and b are missing: 2 × 100 = 200.
    QTest::newRow("two missing levels") << "@/a/b" << "@/a/b/" << 200 << false;
    // Backslashes become "/", and the trailing separator is kept as a single "/"; c and d are
    // made, giving 200.
    QTest::newRow("backslashes become slashes") << "@\\c\\d\\" << "@/c/d/" << 200 << false;
    // Only f is made, because existing is created by the test itself: 100.
    QTest::newRow("one existing, one missing") << "@/existing/f" << "@/existing/f/" << 100 << false;
    // The doubled separator stays in the result, but only g and h are counted as made levels: 200.
    QTest::newRow("doubled separator") << "@/g//h" << "@/g//h/" << 200 << false;
    // A relative name resolves against the current folder, which the test sets to the temporary
    // folder.
    QTest::newRow("relative to the current folder") << "rel/x" << "rel/x/" << 200 << false;
    // `file.txt` is a file, so the attempt at that level fails after 100 counted, and the result
    // is empty.
    QTest::newRow("level is a file") << "@/file.txt/sub" << "" << 100 << true;
    // An embedded zero character is refused before any attempt: 0 pauses, and the check on
    // `existing` proves that no folder named after the cut name "sub" was made.
    QTest::newRow("zero character") << QStringLiteral("@/existing/sub\u0000x") << "" << 0 << true;
}

void TstToolsFiles::createDir()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(int, pausedMs);
    QFETCH(bool, failed);
    QVERIFY(QDir().mkdir(path(QStringLiteral("existing"))));
    writeFile(path(QStringLiteral("file.txt")), "x");
    // Makes the relative row land inside the temporary folder.
    QDir::setCurrent(m_dir->path());

    const QString root = m_dir->path();
    input.replace(QLatin1Char('@'), root);
    expected.replace(QLatin1Char('@'), root);

    QCOMPARE(tools::create_dir(input), expected);
    QCOMPARE(totalSleptMs(), pausedMs);
    if (failed) {
        // The message quotes the input after "@" is replaced, with "/" appended.
        QCOMPARE(tools::take_last_error(),
            QStringLiteral("tools.create_dir(): errore nella creazione della directory: '") + input + QStringLiteral("/'"));
        // Neither failing row may leave anything inside `existing`.
        QCOMPARE(QDir(path(QStringLiteral("existing"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    } else {
        QCOMPARE(tools::take_last_error(), QString());
        QVERIFY(QFileInfo(expected).isDir());
        // A second call finds the folder and pauses nowhere.
        resetSleepCount();
        // Proves the call is repeatable and that an existing path costs no pause.
        QCOMPARE(tools::create_dir(input), expected);
        QCOMPARE(totalSleptMs(), 0);
    }
}

// ---- memowrit ----

void TstToolsFiles::memowritBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Text is written one byte per character in a single-byte code page: è, à and ù become E8, E0
    // and F9.
    QTest::newRow("accented letters") << QStringLiteral("\u00e8\u00e0\u00f9") << QByteArray("\xE8\xE0\xF9");
    // In that code page the euro sign is the single byte 0x80.
    QTest::newRow("euro sign") << QStringLiteral("\u20ac 5") << QByteArray("\x80 5");
    QTest::newRow("outside the code page") << QStringLiteral("a\u4e2d\u03a9b") << QByteArray("a??b");
    // Line ends are written exactly as given; none is added or converted.
    QTest::newRow("no line end added") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
    // Empty text still succeeds and leaves an empty file.
    QTest::newRow("empty text") << QString() << QByteArray();
}

void TstToolsFiles::memowritBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QString file = path(QStringLiteral("out.txt"));
    // A successful write returns true and records no message.
    QVERIFY(tools::memowrit(file, text));
    QCOMPARE(filesizelimit::bytesOf(file), bytes);
    QCOMPARE(tools::take_last_error(), QString());
}

void TstToolsFiles::memowritCreatesFolderAndTruncates()
{
    const QString file = path(QStringLiteral("new/sub/out.xml"));
    // The missing folders new and sub are made as `create_dir` would make them, at 100 each.
    QVERIFY(tools::memowrit(file, QStringLiteral("a much longer first content")));
    QCOMPARE(totalSleptMs(), 200);
    // A shorter second write replaces the file completely; nothing of the longer first text
    // remains.
    QVERIFY(tools::memowrit(file, QStringLiteral("short")));
    QCOMPARE(filesizelimit::bytesOf(file), QByteArray("short"));

    // A bare name lands in the current folder.
    QDir::setCurrent(m_dir->path());
    QVERIFY(tools::memowrit(QStringLiteral("bare.txt"), QStringLiteral("x")));
    QCOMPARE(filesizelimit::bytesOf(path(QStringLiteral("bare.txt"))), QByteArray("x"));
    QCOMPARE(tools::take_last_error(), QString());

    // A file that opens but cannot take the bytes (a full disk) fails without a message.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        // `/dev/full` opens but refuses every byte written. The failed write returns false, and
        // the earlier message must survive because a write failure records nothing.
        tools::set_last_error(QStringLiteral("earlier"));
        QVERIFY(!tools::memowrit(QStringLiteral("/dev/full"), QStringLiteral("text")));
        QCOMPARE(tools::take_last_error(), QStringLiteral("earlier"));
    }
}

void TstToolsFiles::memowritFullDiskKeepsTheEarlierFile()
{
    // The file sits under a "Log" folder that `memowrit` creates itself.
    const QString file = path(QStringLiteral("Log/xslt_input.xml"));
    QVERIFY(tools::memowrit(file, QStringLiteral("earlier")));
    tools::set_last_error(QStringLiteral("earlier error"));
    // 0: false, with the last error untouched (a failure while writing records nothing).
    const int code = filesizelimit::runLimited(2048, [&] {
        if (tools::memowrit(file, QString(3000, QLatin1Char('n'))))
            return 1;
        return tools::take_last_error() == QLatin1String("earlier error") ? 0 : 2;
    });
    QCOMPARE(code, 0);
    // The file refused at the limit still holds its earlier content, so the failed write did not
    // truncate it.
    QCOMPARE(filesizelimit::bytesOf(file), QByteArray("earlier"));
    // Nothing besides `xslt_input.xml` is left in Log after the failed write.
    QCOMPARE(QDir(path(QStringLiteral("Log"))).entryList(QDir::Files), QStringList{QStringLiteral("xslt_input.xml")});
}

void TstToolsFiles::memowritRefusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnly"); // the folder of the test may not be written
    // Each row must give false and the message "filename non corretto" quoting the name.
    QTest::newRow("empty name") << "" << false;
    QTest::newRow("folder is a file") << "@/file.txt/x.txt" << false;
    // `existing` is a folder, so writing to that name must fail.
    QTest::newRow("name of a folder") << "@/existing" << false;
    // The zero character must not cut the name down to "@/a"; the last check confirms that no file
    // "a" appears.
    QTest::newRow("zero character in the name") << QStringLiteral("@/a\u0000b.txt") << false;
    // A name the system refuses is recorded, also one refused only as the file takes its name.
    QTest::newRow("name too long") << "@/" + QString(300, QLatin1Char('m')) + ".txt" << false;
    // Here the folder level is over-long rather than the file name, and this case is refused as
    // well.
    QTest::newRow("folder's name too long") << "@/" + QString(300, QLatin1Char('d')) + "/x.txt" << false;
    // The name itself is valid; only the folder refuses new entries.
    QTest::newRow("read-only folder") << "@/new.txt" << true;
}

void TstToolsFiles::memowritRefusedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    // Gives the "folder is a file" and "name of a folder" rows something real to collide with.
    QVERIFY(QDir().mkdir(path(QStringLiteral("existing"))));
    writeFile(path(QStringLiteral("file.txt")), "keep");
    name.replace(QLatin1Char('@'), m_dir->path());

    {
        // Locks the folder only for the read-only row. The block ends the lock's life before the
        // checks and before `cleanup` removes the folder.
        std::optional<testsupport::ReadOnlyFolder> locked;
        if (readOnly)
            locked.emplace(m_dir->path());
        QVERIFY(!tools::memowrit(name, QStringLiteral("text")));
    }
    QCOMPARE(tools::take_last_error(), QStringLiteral("tools.memowrit(): filename non corretto (") + name + QStringLiteral(")"));
    // None of the failures may overwrite or truncate the file that already exists.
    QCOMPARE(filesizelimit::bytesOf(path(QStringLiteral("file.txt"))), QByteArray("keep"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a"))));
}

// ---- file2string ----

void TstToolsFiles::file2string_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Reading stops at the first zero byte, so only the text before it is returned.
    QTest::newRow("stops at a zero byte") << QByteArray("A\0B", 3) << "A";
    QTest::newRow("zero byte first") << QByteArray("\0abc", 4) << "";
    // Each byte becomes the character with the same code. So 0x80 reads as U+0080 here, unlike
    // `memowrit`, where the euro sign is written as 0x80.
    QTest::newRow("bytes keep their codes") << QByteArray("\xE8\x80\xFF") << QStringLiteral("\u00e8\u0080\u00ff");
    // Line ends come back untouched.
    QTest::newRow("line ends kept") << QByteArray("<a>\r\n</a>\n") << "<a>\r\n</a>\n";
    QTest::newRow("empty file") << QByteArray() << "";
}

void TstToolsFiles::file2string()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString file = path(QStringLiteral("in.bin"));
    writeFile(file, bytes);
    QCOMPARE(tools::file2string(file), expected);
    // Reading must not change the file.
    QCOMPARE(filesizelimit::bytesOf(file), bytes);
}

// Each failure below returns an empty string without touching the last error, which stays
// "earlier".
void TstToolsFiles::file2stringFailures()
{
    tools::set_last_error(QStringLiteral("earlier"));
    QCOMPARE(tools::file2string(path(QStringLiteral("missing.xml"))), QString());
    // A folder name cannot be read as a file.
    QCOMPARE(tools::file2string(m_dir->path()), QString());
    QCOMPARE(tools::file2string(QString()), QString());
    // A zero character must not cut the name down to that of another file.
    writeFile(path(QStringLiteral("a")), "other");
    // File "a" exists with the content "other", so a name cut at the zero would wrongly return
    // "other".
    QCOMPARE(tools::file2string(path(QStringLiteral("a\u0000b"))), QString());
    QCOMPARE(tools::take_last_error(), QStringLiteral("earlier"));
}

// ---- file names ----

void TstToolsFiles::fileNameNoExt_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The name part runs up to the first dot, not the last: "a.b.xml" gives "a".
    QTest::newRow("two dots") << "C:/t/a.b.xml" << "a";
    // Without any dot the result is empty, not the whole name.
    QTest::newRow("no extension") << "C:/t/LEGGIMI" << "";
    QTest::newRow("bare name") << "report.xml" << "report";
    // Only the last path part is searched; a dot in a folder name does not count.
    QTest::newRow("dot only in the folder") << "/t.d/x" << "";
    // A leading dot yields an empty base.
    QTest::newRow("hidden file") << "/t/.profile" << "";
    QTest::newRow("empty") << "" << "";
}

void TstToolsFiles::fileNameNoExt()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(tools::file_name_no_ext(input), expected);
}

void TstToolsFiles::uniqueFileName_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free name unchanged") << QStringList{} << "report.xml" << "report.xml";
    // A counter starting at 1 is put before the extension.
    QTest::newRow("first of the series") << QStringList{"report.xml"} << "report.xml" << "report1.xml";
    // Taken names are skipped in order until a free one is found: 1 and 2 are taken, so 3 is used.
    QTest::newRow("next of the series")
        << QStringList{"report.xml", "report1.xml", "report2.xml"} << "report.xml" << "report3.xml";
    // The base stops at the first dot, as `file_name_no_ext` does, so ".b" is dropped: "a1.xml".
    QTest::newRow("two dots") << QStringList{"a.b.xml"} << "a.b.xml" << "a1.xml";
    // A folder with the name counts as taken too.
    QTest::newRow("taken by a folder") << QStringList{"d.xml/"} << "d.xml" << "d1.xml";
}

void TstToolsFiles::uniqueFileName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The folder is not created here; the row with no taken names checks that `unique_file_name`
    // makes it.
    const QString folder = path(QStringLiteral("gate/t/"));
    for (const QString &t : taken) {
        // Entries ending in "/" are created as folders, and the others as files.
        if (t.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(folder + t));
        else
            writeFile(folder + t, "x");
    }
    QCOMPARE(tools::unique_file_name(folder + name), folder + expected);
    // Only a name is returned; the file itself is not created.
    QVERIFY(!QFileInfo::exists(folder + expected));
    if (taken.isEmpty())
        QVERIFY(QFileInfo(folder).isDir()); // the folder is made on the way
}

// ---- registry ----

void TstToolsFiles::readRegistryString_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // A trailing backslash on the key is accepted.
    QTest::newRow("text value") << "SOFTWARE\\Kelvardine-Fennrow\\zt_gate\\" << "log" << "yes";
    // Key and value names match regardless of case.
    QTest::newRow("names ignore case") << "software\\KELVARDINE-FENNROW\\ZT_GATE" << "LOG" << "yes";
    QTest::newRow("accented text") << "SOFTWARE\\Kelvardine-Fennrow" << "ultimo_utente" << QStringLiteral("Nicol\u00f2");
    // An empty value name reads the key's default value, written "@=" in the file.
    QTest::newRow("default value") << "SOFTWARE\\Kelvardine-Fennrow" << "" << "predefinito";
    QTest::newRow("missing value") << "SOFTWARE\\Kelvardine-Fennrow" << "nessuno" << "";
    QTest::newRow("missing key") << "SOFTWARE\\Assente" << "log" << "";
    // Values that are not text, such as dword and hex, read as empty, just like missing ones.
    QTest::newRow("number value") << "SOFTWARE\\Kelvardine-Fennrow" << "debug" << "";
    QTest::newRow("binary value") << "SOFTWARE\\Kelvardine-Fennrow" << "blob" << "";
}

void TstToolsFiles::readRegistryString()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString file = path(QStringLiteral("registry.reg"));
    // The registry contents are given as a .reg file, and `ZT_REGISTRY_FILE` points the registry
    // layer at it.
    writeFile(file,
        QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow]\r\n"
                       "@=\"predefinito\"\r\n"
                       "\"ultimo_utente\"=\"Nicol\u00f2\"\r\n"
                       "\"debug\"=dword:00000001\r\n"
                       "\"blob\"=hex:01,02\r\n\r\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow\\zt_gate]\r\n"
                       "\"log\"=\"yes\"\r\n")
            .toUtf8());
    // An ordinary user may only read the machine's keys.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Remembers whether the variable was set at all, so it can be removed rather than left empty
    // afterwards.
    const QByteArray saved = qgetenv("ZT_REGISTRY_FILE");
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(file));
    // Drops any cached contents so the new file is actually read; it is dropped again after the
    // read so later tests do not see this file.
    registry::invalidateCache();

    tools::set_last_error(QStringLiteral("earlier"));
    const QString value = tools::read_registry_string(tools::registry_root(), key, name);

    // The environment is restored before any comparison, because a failing `QCOMPARE` returns at
    // once and would otherwise leave the variable pointing at this file.
    if (saved.isNull())
        qunsetenv("ZT_REGISTRY_FILE");
    else
        qputenv("ZT_REGISTRY_FILE", saved);
    registry::invalidateCache();
    // Gives the owner write permission back before the temporary folder is removed.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QCOMPARE(value, expected);
    // Reading records no message, not even for a missing key or value.
    QCOMPARE(tools::take_last_error(), QStringLiteral("earlier"));
}

// ---- message box ----

void TstToolsFiles::messageBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("flags");
    // Flags are what the scripted UI must receive; style 0 arrives as 0x1000.
    QTest::newRow("one OK button") << 0 << IDOK << 0x1000;
    QTest::newRow("question") << (mb::YESNO | mb::ICONQUESTION) << IDNO << 0x1024;
}

void TstToolsFiles::messageBox()
{
    QFETCH(int, style);
    QFETCH(int, answer);
    QFETCH(int, flags);
    // The answer queued in the scripted UI is what `message_box` must return; the UI also records
    // each box it is asked to show.
    ScopedScriptedUi ui;
    ui->messageBoxAnswers << answer;
    QCOMPARE(tools::message_box(QStringLiteral("Salvato in: x.xls"), QStringLiteral("Export vaccinazioni"), style), answer);
    const QList<MessageBoxRequest> boxes = ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Salvato in: x.xls"));
    QCOMPARE(boxes[0].caption, QStringLiteral("Export vaccinazioni"));
    QCOMPARE(boxes[0].flags, flags);
    // The box is shown with no owner window.
    QCOMPARE(boxes[0].owner, nullptr);
}

// ---- XSLT ----

void TstToolsFiles::xslt_data()
{
    QTest::addColumn<QString>("stylesheet"); // relative to the program's folder
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message"); // after the prefix

    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><v>\u00e8</v><v>2</v></r>");
    QTest::newRow("transformed") << "xslt/list.xsl" << doc << true << QStringLiteral("v=\u00e8;v=2;") << "";
    // XML the object cannot parse gives an empty result and the "malformed" message.
    QTest::newRow("malformed XML") << "xslt/list.xsl" << "<r><v></r>" << true << "" << ": xml di input mal formato";
    // The input is blank, yet the message is about the stylesheet, so the stylesheet check comes
    // before the blank-text check.
    QTest::newRow("missing stylesheet is told before a blank text")
        << "xslt/missing.xsl" << "  " << true << "" << ": file xslt non trovato (xslt/missing.xsl)";
    // A folder name does not count as a stylesheet file.
    QTest::newRow("stylesheet name of a folder") << "xslt" << doc << true << "" << ": file xslt non trovato (xslt)";
    // With the object unregistered the message is still the blank-input one, not "eccezione", so
    // blank text is refused before any object is made.
    QTest::newRow("blank text: no object is made") << "xslt/list.xsl" << " \r\n" << false << "" << ": stringa di input assente";
    QTest::newRow("failing transformation") << "xslt/fail.xsl" << doc << true << "" << ": errore nella conversione xslt";
    // Creating the unregistered object fails, and all that is reported is "eccezione".
    QTest::newRow("object not registered") << "xslt/list.xsl" << doc << false << "" << ": eccezione";
}

void TstToolsFiles::xslt()
{
    QFETCH(QString, stylesheet);
    QFETCH(QString, xml);
    QFETCH(bool, registered);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    // Both stylesheets are placed under the program folder, so names like "xslt/list.xsl" resolve
    // only from there.
    const QString program = path(QStringLiteral("program/"));
    writeFile(program + QStringLiteral("xslt/list.xsl"), kListStylesheet);
    writeFile(program + QStringLiteral("xslt/fail.xsl"), kFailingStylesheet);
    setProgramDirectory(program);
    // The temporary root holds only "program/", so a stylesheet looked up from the current folder
    // would not be found.
    QDir::setCurrent(m_dir->path()); // the stylesheet must not be found from here
    if (!registered)
        automation::unregisterProgId(kXdom);

    QCOMPARE(tools::xslt_converter_string_to_xml_string(stylesheet, xml), expected);
    QCOMPARE(tools::take_last_error(), message.isEmpty() ? QString() : kXsltPrefix + message);
    // The program's folder stays current.
    QCOMPARE(QDir::current().canonicalPath(), QDir(program).canonicalPath());
}

void TstToolsFiles::xsltDrivesTheObject_data()
{
    QTest::addColumn<OleVariant>("parseReply");
    QTest::addColumn<OleVariant>("convertReply");
    QTest::addColumn<bool>("xmlRaises");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("calls");

    const QString parse = QStringLiteral("ParseString(<r/>)");
    const QString convert = QStringLiteral("ConvertByXsl(s.xsl)");
    // The success path runs three steps in order: parse the input text, convert with the
    // stylesheet name as given, then read `xml` with no arguments.
    QTest::newRow("success") << OleVariant(qint32(0)) << OleVariant(qint32(0)) << false << "<out/>" << ""
                             << QStringList{parse, convert, "xml/0"};
    // Replies given as text are also accepted, with blanks around the number tolerated: " 0 "
    // counts as 0.
    QTest::newRow("reply as text") << OleVariant(QStringLiteral("0")) << OleVariant(QStringLiteral(" 0 ")) << false
                                   << "<out/>" << "" << QStringList{parse, convert, "xml/0"};
    // A nonzero parse reply stops the sequence after `ParseString`.
    QTest::newRow("parse refused") << OleVariant(qint32(-1)) << OleVariant(qint32(0)) << false << ""
                                   << ": xml di input mal formato" << QStringList{parse};
    // A parse reply that is not a number is reported as "eccezione" rather than as malformed XML.
    QTest::newRow("parse reply not a number") << OleVariant(QStringLiteral("ok")) << OleVariant(qint32(0)) << false
                                              << "" << ": eccezione" << QStringList{parse};
    // A nonzero conversion reply means the conversion failed, and the result is never read.
    QTest::newRow("conversion refused") << OleVariant(qint32(0)) << OleVariant(qint32(5)) << false << ""
                                        << ": errore nella conversione xslt" << QStringList{parse, convert};
    // A null conversion reply is treated as an exception, not as success.
    QTest::newRow("conversion reply null") << OleVariant(qint32(0)) << OleVariant::null() << false << ""
                                           << ": eccezione" << QStringList{parse, convert};
    QTest::newRow("reading the result fails") << OleVariant(qint32(0)) << OleVariant(qint32(0)) << true << ""
                                              << ": eccezione" << QStringList{parse, convert, "xml/0"};
}

void TstToolsFiles::xsltDrivesTheObject()
{
    QFETCH(OleVariant, parseReply);
    QFETCH(OleVariant, convertReply);
    QFETCH(bool, xmlRaises);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    QFETCH(QStringList, calls);
    // "s.xsl" has to resolve against the program folder, which here is the temporary root.
    setProgramDirectory(m_dir->path());
    writeFile(path(QStringLiteral("s.xsl")), kListStylesheet);

    auto log = std::make_shared<QStringList>();
    // Watches the object without keeping it alive, so the final check can prove it was released.
    std::weak_ptr<ScriptedXdom> made;
    // Each object the code creates under `kXdom` comes from this factory, configured with the
    // row's replies and sharing the same log.
    automation::registerProgId(kXdom, [&]() {
        auto object = std::make_shared<ScriptedXdom>(log);
        object->parseReply = parseReply;
        object->convertReply = convertReply;
        object->xmlRaises = xmlRaises;
        made = object;
        return object;
    });

    QCOMPARE(tools::xslt_converter_string_to_xml_string(QStringLiteral("s.xsl"), QStringLiteral("<r/>")), expected);
    QCOMPARE(tools::take_last_error(), message.isEmpty() ? QString() : kXsltPrefix + message);
    // Compares the exact sequence of calls; failing rows must stop right after the failing step.
    QCOMPARE(*log, calls);
    // No reference to the object may remain after the call, whether it succeeded or failed.
    QVERIFY(made.expired()); // released on every path
}

QTEST_MAIN(TstToolsFiles)
#include "tst_tools_files.moc"
