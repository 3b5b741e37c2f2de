/*
 * Drives Tzt_wrap_log through a LoggingTestHost and checks the log file it leaves behind, line by
 * line. initTestCase makes sleeps instant and points the tick source at g_ticks, so log_time
 * output depends only on the tick values each test assigns; cleanup puts g_ticks back to zero
 * after every test. Each test builds its own host, sets switches with host.set, starts the log
 * with startCallLog, writes, and reads the file back through texts() or LoggingTestHost::lines.
 * startFailures also installs a scripted UI to capture the message box that a failed start shows.
 */
#include "bridge/zt_wrap_log.h"
#include "logging_test_host.h"
#include "platform/sysenv.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"

#include <QRegularExpression>
#include <QtTest>

using platform::ScopedScriptedUi;

// Slots with a _data twin run once per row of that table, and the rest run once each, in
// declaration order.
class TstZtWrapLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void writeFollowsSwitch_data();
    void writeFollowsSwitch();
    void switchFlippedWhileRunning();
    void lineLayoutAndCodePage();
    void lineBreaksWrittenAsEscapes_data();
    void lineBreaksWrittenAsEscapes();
    void startFailures_data();
    void startFailures();
    void stopClosesTheLog();
    void logTime();
    void logTimeAcrossTickWrap();
    void logTimeWithLogOff();
};

namespace {
// Tests read the log from this path, so it has to match the folder zt_tools::log_directory()
// yields under the current host, or every comparison would see an empty file.
QString logFile(const LoggingTestHost &host) { return host.hostDir + QStringLiteral("Temp/Log/quenbrik.log"); }

// The bridge's call log in the log folder of the current host.
bool startCallLog(Tzt_wrap_log &log)
{
    // Callers wrap this in QVERIFY, so a failed start ends the test before any write is tried.
    return log.start(QStringLiteral("QUENBRIK_"), zt_tools::log_directory() + QStringLiteral("quenbrik.log"));
}

// Keeps only the text of each recorded box, in the order shown, so a whole run can be compared
// against one QStringList.
QStringList boxTexts(platform::ScriptedUi &ui)
{
    QStringList texts;
    for (const platform::MessageBoxRequest &box : ui.messageBoxes())
        texts << box.text;
    return texts;
}

// The text of each line after the time stamp and the prefix.
QStringList texts(const QString &path, const QByteArray &prefix = "QUENBRIK_")
{
    QStringList result;
    // Each line is cut after the first occurrence of the prefix; a line without it is kept whole
    // behind a <no prefix> marker, so a comparison fails visibly instead of losing the line.
    for (const QByteArray &line : LoggingTestHost::lines(path)) {
        const qsizetype at = line.indexOf(prefix);
        result << (at < 0 ? QStringLiteral("<no prefix> ") + QString::fromLatin1(line)
                          : QString::fromLatin1(line.mid(at + prefix.size())));
    }
    return result;
}

// Value the tick source returns; it is quint32 so a test can place it just below the 32-bit wrap.
quint32 g_ticks = 0;
} // namespace

void TstZtWrapLog::initTestCase()
{
    platform::setInstantSleep(true);
    // The lambda reads g_ticks at call time, so an assignment in a test takes effect on the next
    // log_time.
    platform::setTickSource([] { return g_ticks; });
}

void TstZtWrapLog::cleanup() { g_ticks = 0; }

void TstZtWrapLog::writeFollowsSwitch_data()
{
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<int>("lines");
    // The switch is matched exactly: only lowercase "yes" writes, giving 3 lines for 3 writes,
    // while "Yes", a trailing blank, "no" and an absent value all give none.
    QTest::newRow("yes") << std::optional<QString>(QStringLiteral("yes")) << 3;
    QTest::newRow("Yes") << std::optional<QString>(QStringLiteral("Yes")) << 0;
    QTest::newRow("yes blank") << std::optional<QString>(QStringLiteral("yes ")) << 0;
    QTest::newRow("no") << std::optional<QString>(QStringLiteral("no")) << 0;
    QTest::newRow("missing") << std::optional<QString>() << 0;
}

void TstZtWrapLog::writeFollowsSwitch()
{
    QFETCH(std::optional<QString>, value);
    QFETCH(int, lines);
    LoggingTestHost host;
    host.set("log", value);
    Tzt_wrap_log log;
    // Start succeeds in every row, whatever the switch holds; only the writes follow it.
    QVERIFY(startCallLog(log));

    for (int i = 0; i < 3; ++i)
        log.write(QStringLiteral("ole_quenbrik.get_error();"));

    QCOMPARE(LoggingTestHost::lines(logFile(host)).size(), lines);
}

void TstZtWrapLog::switchFlippedWhileRunning()
{
    LoggingTestHost host;
    Tzt_wrap_log log;
    QVERIFY(startCallLog(log));

    log.write(QStringLiteral("1 off"));
    host.set("log", QStringLiteral("yes"));
    log.write(QStringLiteral("2 on"));
    log.write(QStringLiteral("3 on"));
    host.set("log", QStringLiteral("no"));
    log.write(QStringLiteral("4 off"));
    host.set("log", QStringLiteral("yes"));
    log.write(QStringLiteral("5 on"));

    QCOMPARE(texts(logFile(host)), (QStringList{"2 on", "3 on", "5 on"}));
}

void TstZtWrapLog::lineLayoutAndCodePage()
{
    LoggingTestHost host;
    host.set("log", QStringLiteral("yes"));
    Tzt_wrap_log log;
    QVERIFY(startCallLog(log));

    log.write(QStringLiteral("ole_quenbrik.connetti(rossi, pass\u00e8) = ;"));
    log.write(QStringLiteral("\u20ac \u03a9 \u4e2d"));

    const QList<QByteArray> lines = LoggingTestHost::lines(logFile(host));
    QCOMPARE(lines.size(), 2);
    // A date, a time with milliseconds and one blank must come right before the prefix.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} QUENBRIK_"));
    QVERIFY2(stamp.match(QString::fromLatin1(lines[0])).hasMatch(), lines[0]);
    QVERIFY2(lines[0].endsWith("QUENBRIK_ole_quenbrik.connetti(rossi, pass\xe8) = ;"), lines[0]);
    // The euro sign becomes the single byte 0x80 and the two characters the code page lacks become
    // '?', so each character is written as exactly one byte.
    QVERIFY2(lines[1].endsWith("QUENBRIK_\x80 ? ?"), lines[1]);
}

void TstZtWrapLog::lineBreaksWrittenAsEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("multi-line query") << "ole_quenbrik.sql_into(zt_gate, select 1\n  from x) = 1;"
                                      << "ole_quenbrik.sql_into(zt_gate, select 1\\n  from x) = 1;";
    QTest::newRow("CSV reply, CR LF") << "ole_quenbrik.sql_dump_string(zt_gate, q) = a;b\r\n1;2\r\n;"
                                      << "ole_quenbrik.sql_dump_string(zt_gate, q) = a;b\\r\\n1;2\\r\\n;";
    // A CR without a following LF is escaped too, not only CR LF pairs.
    QTest::newRow("lone CR") << "a\rb" << "a\\rb";
    // A value cannot forge a line of its own.
    QTest::newRow("forged line") << "x\n2024-01-01 00:00:00.000 QUENBRIK_ole_quenbrik.connetti(a, b) = ;"
                                 << "x\\n2024-01-01 00:00:00.000 QUENBRIK_ole_quenbrik.connetti(a, b) = ;";
}

void TstZtWrapLog::lineBreaksWrittenAsEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    LoggingTestHost host;
    host.set("log", QStringLiteral("yes"));
    Tzt_wrap_log log;
    QVERIFY(startCallLog(log));
    // Each CR and LF is written as a backslash and a letter, so one write stays one line; the
    // "next" write that follows proves the escaped line ended where it should.
    log.write(text);
    log.write(QStringLiteral("next"));
    QCOMPARE(texts(logFile(host)), (QStringList{written, QStringLiteral("next")}));
}

void TstZtWrapLog::startFailures_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("logFolder"); // under the host folder
    QTest::addColumn<QString>("report");
    // Each failing stage has its own text: an empty library name gives the exception text, a
    // library lacking LOG_destroy the loading error, and a folder that does not exist the
    // start_log error.
    QTest::newRow("no library in the host folder")
        << "" << "Temp/Log/" << "Error  -  Tzt_wrap_log.start(): eccezione nel caricamento del file zorpaapi.dll";
    QTest::newRow("library without LOG_destroy") << LoggingTestHost::zorpaapiWithoutDestroy() << "Temp/Log/"
                                                 << "Error  -  Tzt_wrap_log.start(): errore nel caricamento del file zorpaapi.dll";
    QTest::newRow("log file cannot be opened")
        << LoggingTestHost::zorpaapiLibrary() << "no/such/folder/" << "Error  -  Tzt_wrap_log.start(): errore in start_log()";
}

void TstZtWrapLog::startFailures()
{
    QFETCH(QString, library);
    QFETCH(QString, logFolder);
    QFETCH(QString, report);
    LoggingTestHost host(library);
    host.set("debug", QStringLiteral("yes"));
    host.set("log", QStringLiteral("yes"));
    ScopedScriptedUi ui;
    Tzt_wrap_log log;

    // A failed start returns false and shows exactly one box, with the debug caption checked
    // below.
    QVERIFY(!log.start(QStringLiteral("QUENBRIK_"), host.hostDir + logFolder + QStringLiteral("quenbrik.log")));
    QCOMPARE(boxTexts(*ui), QStringList{report});
    QCOMPARE(ui->messageBoxes().first().caption, QStringLiteral("ZT_GATE DEBUG SYSTEM"));

    // After a failed start, write, log_time and stop all do nothing: no file appears and no second
    // box is shown.
    log.write(QStringLiteral("dopo"));
    log.log_time(QStringLiteral("dopo"));
    log.stop();
    log.write(QStringLiteral("dopo lo stop"));
    QVERIFY(!QFileInfo::exists(host.hostDir + logFolder + QStringLiteral("quenbrik.log")));
    QCOMPARE(ui->messageBoxes().size(), 1);
}

void TstZtWrapLog::stopClosesTheLog()
{
    LoggingTestHost host;
    host.set("log", QStringLiteral("yes"));
    Tzt_wrap_log log;
    QVERIFY(startCallLog(log));
    log.write(QStringLiteral("prima"));
    // Once stopped, writes are dropped even with the switch still on.
    log.stop();
    log.write(QStringLiteral("dopo"));
    log.stop(); // a second stop does nothing
    QCOMPARE(texts(logFile(host)), QStringList{"prima"});

    // A new start appends to the same file.
    QVERIFY(startCallLog(log));
    log.write(QStringLiteral("di nuovo"));
    log.stop();
    QCOMPARE(texts(logFile(host)), (QStringList{"prima", "di nuovo"}));
}

void TstZtWrapLog::logTime()
{
    LoggingTestHost host;
    host.set("log", QStringLiteral("yes"));
    Tzt_wrap_log log;
    QVERIFY(startCallLog(log));

    // ABS counts from the START line and REL from the previous log_time: 5000 to 5250 gives 250
    // and 250, then 5350 gives 350 and 100.
    g_ticks = 5000;
    log.log_time(QStringLiteral("inizio"));
    g_ticks += 250;
    log.log_time(QStringLiteral("dopo 250"));
    g_ticks += 100;
    log.log_time(QStringLiteral("dopo 100"));

    QCOMPARE(texts(logFile(host)), (QStringList{
                                       "____________________LOG TIME START - inizio",
                                       "____________________LOG TIME - ABS: 250 - REL: 250 - dopo 250",
                                       "____________________LOG TIME - ABS: 350 - REL: 100 - dopo 100",
                                   }));
}

void TstZtWrapLog::logTimeAcrossTickWrap()
{
    LoggingTestHost host;
    host.set("log", QStringLiteral("yes"));
    Tzt_wrap_log log;
    QVERIFY(startCallLog(log));

    // 256 ticks below the wrap; reaching 0x100 adds 256 more, and the expected 512 holds only if
    // elapsed time is an unsigned 32-bit difference.
    g_ticks = 0xFFFFFF00u;
    log.log_time(QStringLiteral("a"));
    g_ticks = 0x00000100u; // 512 ms later, past the wrap
    log.log_time(QStringLiteral("b"));

    // last() skips the START line written for "a".
    QCOMPARE(texts(logFile(host)).last(), QStringLiteral("____________________LOG TIME - ABS: 512 - REL: 512 - b"));
}

void TstZtWrapLog::logTimeWithLogOff()
{
    LoggingTestHost host;
    Tzt_wrap_log log;
    QVERIFY(startCallLog(log));

    // Calls while "log" is off do not count: the first line after switching on is the START line.
    g_ticks = 1000;
    log.log_time(QStringLiteral("spento"));
    host.set("log", QStringLiteral("yes"));
    // Both ABS and REL count from 1600, the tick of the START line, not from 1000: 1700 - 1600 =
    // 100.
    g_ticks = 1600;
    log.log_time(QStringLiteral("acceso"));
    g_ticks = 1700;
    log.log_time(QStringLiteral("poi"));

    QCOMPARE(texts(logFile(host)), (QStringList{
                                       "____________________LOG TIME START - acceso",
                                       "____________________LOG TIME - ABS: 100 - REL: 100 - poi",
                                   }));
}

// Expands to the program's main, which runs every private slot; the .moc include supplies the
// meta-object code for a QObject class defined in a .cpp.
QTEST_MAIN(TstZtWrapLog)
#include "tst_zt_wrap_log.moc"
