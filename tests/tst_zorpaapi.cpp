// The host logging library libzorpaapi.so, driven through its C interface as the host's programs do.
#include "logging_test_host.h"
#include "testsupport.h"

#include <QLibrary>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>
#include <vector>

// The library's three C entry points are resolved once in initTestCase and then used directly by
// every slot. All logs go into m_dir.
class TstZorpaapi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openFailsWithZeroHandle();
    void appendsAndKeepsBytes();
    void unknownHandles();
    void fileNameInWindows1252();
    void concurrentWritersWriteWholeLines();

private:
    QLibrary m_lib;
    // Every call here passes -1, 0, 0 after the prefix and the path. A return of 0 means the open
    // failed.
    int (*m_open)(const char *, const char *, int, int, int) = nullptr;
    int (*m_signal)(int, const char *) = nullptr;
    int (*m_destroy)(int) = nullptr;
    QTemporaryDir m_dir;
};

void TstZorpaapi::initTestCase()
{
    m_lib.setFileName(LoggingTestHost::zorpaapiLibrary());
    // If the library cannot be loaded, the loader's error text becomes the failure message.
    QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
    m_open = reinterpret_cast<decltype(m_open)>(m_lib.resolve("LOG_open_multithreaded"));
    m_signal = reinterpret_cast<decltype(m_signal)>(m_lib.resolve("LOG_signal"));
    m_destroy = reinterpret_cast<decltype(m_destroy)>(m_lib.resolve("LOG_destroy"));
    // A symbol that cannot be resolved leaves its pointer null, and the slots would call it
    // without checking.
    QVERIFY(m_open && m_signal && m_destroy);
}

void TstZorpaapi::openFailsWithZeroHandle()
{
    // Each call returns 0: for a path in a missing folder, for an empty path, and for a folder
    // given as the path.
    QCOMPARE(m_open("X_", qPrintable(m_dir.path() + "/missing/folder/x.log"), -1, 0, 0), 0);
    QCOMPARE(m_open("X_", "", -1, 0, 0), 0);
    QCOMPARE(m_open("X_", qPrintable(m_dir.path()), -1, 0, 0), 0); // a folder
}

void TstZorpaapi::appendsAndKeepsBytes()
{
    const QString path = m_dir.path() + "/append.log";
    {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // An existing line must survive, which shows that opening appends to the file instead of
        // truncating it.
        existing.write("earlier line\n");
    }
    const int handle = m_open("P_", qPrintable(path), -1, 0, 0);
    QVERIFY(handle != 0);
    // The message bytes are written exactly as passed, with no conversion, and each signal returns
    // 1.
    QCOMPARE(m_signal(handle, "caff\xe8 \x80"), 1);
    // An empty message still writes a line holding only the stamp and the prefix.
    QCOMPARE(m_signal(handle, ""), 1);
    QCOMPARE(m_destroy(handle), 1);

    const QList<QByteArray> lines = LoggingTestHost::lines(path);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QByteArray("earlier line"));
    // A line is a date, a time to the millisecond, a blank, and then the prefix with the message
    // written right after it.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} P_$"));
    QVERIFY2(lines[1].endsWith(" P_caff\xe8 \x80"), lines[1]);
    QVERIFY2(stamp.match(QString::fromLatin1(lines[2])).hasMatch(), lines[2]);
}

void TstZorpaapi::unknownHandles()
{
    // Handle 0 is refused with 0 by both calls.
    QCOMPARE(m_signal(0, "x"), 0);
    QCOMPARE(m_destroy(0), 0);
    const int handle = m_open("P_", qPrintable(m_dir.path() + "/closed.log"), -1, 0, 0);
    QVERIFY(handle != 0);
    QCOMPARE(m_destroy(handle), 1);
    // A second destroy of the same handle returns 0, and so does a signal after it. Nothing
    // reaches the file.
    QCOMPARE(m_destroy(handle), 0);
    QCOMPARE(m_signal(handle, "after close"), 0);
    QCOMPARE(LoggingTestHost::read(m_dir.path() + "/closed.log"), QByteArray());
}

void TstZorpaapi::fileNameInWindows1252()
{
    QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/perch\u00e9")));
    // The path is passed as raw 8-bit bytes with one byte for the accented letter, not as UTF-8.
    // The library must still reach the folder that Qt created with that letter in its name.
    const QByteArray name = QFile::encodeName(m_dir.path()) + "/perch\xe9/log.txt"; // 8-bit, as callers pass it
    const int handle = m_open("P_", name.constData(), -1, 0, 0);
    QVERIFY(handle != 0);
    m_signal(handle, "x");
    m_destroy(handle);
    QCOMPARE(LoggingTestHost::lines(m_dir.path() + QStringLiteral("/perch\u00e9/log.txt")).size(), 1);
}

void TstZorpaapi::concurrentWritersWriteWholeLines()
{
    // Each thread has its own log on the same file, as the call log and the debug log do.
    const QString path = m_dir.path() + "/shared.log";
    constexpr int threads = 8, linesEach = 400;
    const QByteArray filler(3000, 'x'); // long lines make torn writes visible
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Each of the eight threads opens its own handle on the same path, using the prefixes T0_
        // to T7_.
        workers.emplace_back([&, t] {
            const QByteArray prefix = "T" + QByteArray::number(t) + "_";
            const int handle = m_open(prefix.constData(), qPrintable(path), -1, 0, 0);
            for (int i = 0; i < linesEach; ++i)
                m_signal(handle, (QByteArray::number(i) + ":" + filler + ":end").constData());
            m_destroy(handle);
        });
    }
    // And several threads on one shared handle.
    const int shared = m_open("S_", qPrintable(path), -1, 0, 0);
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < linesEach; ++i)
                m_signal(shared, (QByteArray::number(i) + ":" + filler + ":end").constData());
        });
    }
    for (std::thread &w : workers)
        w.join();
    m_destroy(shared);

    const QList<QByteArray> lines = LoggingTestHost::lines(path);
    // 12 writers times 400 lines gives 4800 lines, and none may be lost or split.
    QCOMPARE(lines.size(), (threads + 4) * linesEach);
    // Only a whole line matches: stamp, prefix, counter, exactly 3000 x's, and :end. A line with
    // another write mixed into it fails here.
    const QRegularExpression whole(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (T\\d|S)_(\\d+):x{3000}:end$"));
    QMap<QString, int> perWriter;
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch m = whole.match(QString::fromLatin1(line));
        QVERIFY2(m.hasMatch(), line.left(80));
        ++perWriter[m.captured(1)];
    }
    for (int t = 0; t < threads; ++t)
        QCOMPARE(perWriter.value(QStringLiteral("T%1").arg(t)), linesEach);
    // The four threads on the shared handle add up to 1600 lines under S.
    QCOMPARE(perWriter.value(QStringLiteral("S")), 4 * linesEach);
}

QTEST_MAIN(TstZorpaapi)
#include "tst_zorpaapi.moc"
