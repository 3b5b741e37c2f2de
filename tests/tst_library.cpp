/*
 * Checks how Library turns a Windows library name into a shared-object name and where
 * Library::load looks for it. It also checks the error text that load reports and the symbols it
 * looks up. Each case copies prebuilt fixture libraries into its own current and program folders,
 * which init creates and cleanup gives up. The fixtures tell apart which copy was loaded, because
 * each one's fixture_value() returns a different number.
 */
#include "platform/library.h"
#include "platform/sysenv.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

namespace {

// Built by tests/fixtures/libraries: fixture_value() gives 1 or 2.
QString fixture(int value)
{
    // ZT_BINARY_DIR is a string literal pasted before the rest, so the path is fixed when the test
    // is built.
    return QStringLiteral(ZT_BINARY_DIR "/tests/fixtures/libraries/libfixture%1.so").arg(value);
}

int valueOf(const Library &lib)
{
    // The void pointer from symbol() is cast to a function taking nothing and returning int,
    // matching fixture_value().
    auto fn = reinterpret_cast<int (*)()>(lib.symbol("fixture_value"));
    // -1 can never be confused with the fixture values 1 and 2, so a missing symbol fails the
    // comparison instead of passing by chance.
    return fn ? fn() : -1;
}

} // namespace

class TstLibrary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sharedObjectName_data();
    void sharedObjectName();
    void bareNameSearch_data();
    void bareNameSearch();
    void nameWithFolderLoadsFromThereOnly();
    void systemSearch();
    void missingLibrary();
    void missingSymbol();

private:
    void place(int value, const QString &dir, const QString &name);
    QTemporaryDir m_dir;
    // Both folder paths end in '/', so file names can be appended directly and folders compared by
    // plain string equality.
    QString m_current, m_program, m_previous;
};

void TstLibrary::initTestCase()
{
    QVERIFY2(QFileInfo::exists(fixture(1)) && QFileInfo::exists(fixture(2)), "fixture libraries not built");
    // Saved once so that cleanup can put the process back in the folder it started in after every
    // case.
    m_previous = currentDirectory();
}

void TstLibrary::init()
{
    // Fresh folders (and so fresh files) for each case: the loader keeps what it has loaded.
    static int round = 0;
    const QString base = m_dir.path() + QStringLiteral("/%1").arg(++round);
    m_current = base + QStringLiteral("/current/");
    m_program = base + QStringLiteral("/program/");
    QVERIFY(QDir().mkpath(m_current));
    QVERIFY(QDir().mkpath(m_program));
    QVERIFY(setCurrentDirectory(m_current));
    // The program folder is set as well, because the bare-name search looks there after the
    // current folder.
    setProgramDirectory(m_program);
}

void TstLibrary::cleanup()
{
    setCurrentDirectory(m_previous);
    // An empty string clears the program folder, so no case inherits the previous case's folder.
    setProgramDirectory(QString());
}

void TstLibrary::place(int value, const QString &dir, const QString &name)
{
    QVERIFY(QFile::copy(fixture(value), dir + name));
}

void TstLibrary::sharedObjectName_data()
{
    QTest::addColumn<QString>("dll");
    QTest::addColumn<QString>("so");
    // The extension is dropped and "lib" is put before the base name, for example "zorpaapi.dll"
    // becomes "libzorpaapi.so".
    QTest::newRow("bare") << "zorpaapi.dll" << "libzorpaapi.so";
    QTest::newRow("upper-case extension") << "expzorpa.DLL" << "libexpzorpa.so";
    QTest::newRow("with folder") << "C:/h/zorpaapi.dll" << "C:/h/libzorpaapi.so";
    // Backslashes become forward slashes, and the folder keeps its place before the "lib" prefix.
    QTest::newRow("backslashes") << "C:\\h\\zorpaapi.dll" << "C:/h/libzorpaapi.so";
    QTest::newRow("no extension") << "zorpaapi" << "libzorpaapi.so";
    // A name already in shared-object form is returned unchanged, with no second prefix.
    QTest::newRow("already a shared object") << "/opt/libx.so" << "/opt/libx.so";
}

void TstLibrary::sharedObjectName()
{
    QFETCH(QString, dll);
    QFETCH(QString, so);
    QCOMPARE(Library::sharedObjectName(dll), so);
}

void TstLibrary::bareNameSearch_data()
{
    QTest::addColumn<bool>("inCurrent");
    QTest::addColumn<bool>("inProgram");
    QTest::addColumn<int>("expected");
    QTest::newRow("current folder") << true << false << 1;
    QTest::newRow("program folder") << false << true << 2;
    // When both folders hold the file, the current folder's copy (value 1) wins.
    QTest::newRow("both: current folder first") << true << true << 1;
}

void TstLibrary::bareNameSearch()
{
    QFETCH(bool, inCurrent);
    QFETCH(bool, inProgram);
    QFETCH(int, expected);
    if (inCurrent)
        place(1, m_current, QStringLiteral("libztpick.so"));
    if (inProgram)
        place(2, m_program, QStringLiteral("libztpick.so"));
    // The error text is seeded with a value so the test can prove that a successful load empties
    // it.
    QString error = QStringLiteral("stale");
    const auto lib = Library::load(QStringLiteral("ztpick.dll"), &error);
    QVERIFY2(lib, qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(valueOf(*lib), expected);
    // The loaded file's folder gets a trailing '/' so it can be compared with m_current or
    // m_program as they are stored.
    QCOMPARE(QFileInfo(lib->fileName()).absolutePath() + QLatin1Char('/'), expected == 1 ? m_current : m_program);
}

void TstLibrary::nameWithFolderLoadsFromThereOnly()
{
    place(2, m_program, QStringLiteral("libztdir.so"));
    place(1, m_current, QStringLiteral("libztdir.so"));
    // A Windows-style path to the program folder.
    const auto lib = Library::load(QString(m_program).replace(QLatin1Char('/'), QLatin1Char('\\')) + "ztdir.dll");
    QVERIFY(lib);
    QCOMPARE(valueOf(*lib), 2);

    // A folder that lacks it: not looked for anywhere else.
    QVERIFY(QDir().mkpath(m_current + QStringLiteral("empty")));
    QString error;
    // A relative folder is taken from the current folder, where "empty" exists but holds no
    // library.
    QVERIFY(!Library::load(QStringLiteral("empty\\ztdir.dll"), &error));
    // The error names the translated path that was tried, with forward slashes and the "lib"
    // prefix.
    QVERIFY(error.contains(QStringLiteral("empty/libztdir.so")));
}

void TstLibrary::systemSearch()
{
    // Found by the system search only (libxml2's development link is installed with the project).
    const auto lib = Library::load(QStringLiteral("xml2.dll"));
    // No copy was placed in either folder for this name, so success shows the system search was
    // used.
    QVERIFY(lib);
    QVERIFY(lib->symbol("xmlReadMemory"));
}

void TstLibrary::missingLibrary()
{
    QString error;
    QCOMPARE(Library::load(QStringLiteral("ztnowhere.dll"), &error), nullptr);
    QVERIFY(!error.isEmpty());
    // The error argument may be left out; the call must still just return nullptr.
    QCOMPARE(Library::load(QStringLiteral("ztnowhere.dll")), nullptr); // no error text wanted
}

void TstLibrary::missingSymbol()
{
    place(1, m_current, QStringLiteral("libztsym.so"));
    const auto lib = Library::load(QStringLiteral("ztsym.dll"));
    QVERIFY(lib);
    QVERIFY(lib->symbol("fixture_value"));
    // A name the library does not export gives nullptr from symbol() rather than failing the load.
    QCOMPARE(lib->symbol("LOG_open_multithreaded"), nullptr);
}

QTEST_GUILESS_MAIN(TstLibrary)
#include "tst_library.moc"
