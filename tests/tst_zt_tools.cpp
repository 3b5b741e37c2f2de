/*
 * Tests the zt_tools helpers against a host set up by LoggingTestHost. The helpers cover the
 * application folder taken from the stored path, the Temp, Log and Gate working folders, three
 * on/off switches, report_message with its box and debug log line, debug_log's encoding, parsing
 * of the caller's version text, and the debug copies made by the XSLT conversion. Each slot builds
 * its own LoggingTestHost and changes it with host.set or writeRegistry before calling zt_tools.
 * switchFlippedWhileRunning shows that the switches are read again on each call. Boxes go to a
 * ScopedScriptedUi so their text, caption and flags can be compared.
 */
#include "bridge/zt_tools.h"
#include "logging_test_host.h"
#include "platform/automation.h"
#include "platform/sysenv.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"
#include "platform/xdom.h"

#include <QtTest>

using platform::ScopedScriptedUi;

class TstZtTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void applDirectory_data();
    void applDirectory();
    void workingFoldersAreCreated();
    void switches_data();
    void switches();
    void switchFlippedWhileRunning();
    void reportMessage_data();
    void reportMessage();
    void twoReportsTwoDebugLogLines();
    void reportWithSwitchesOffOnlyMakesFolders();
    void debugLogWithoutLibraryWritesNothing();
    void debugLogUsesWindows1252();
    void debugLogWithoutItsFolderWritesNothing();
    void softwareChiamante_data();
    void softwareChiamante();
    void xsltWithMissingStylesheetWritesBothCopies();
    void xsltCopiesMatchTheConversion();
    void xsltCopyFailureIsReported();
    void xsltWithLogOffWritesNoCopy();
};

namespace {
// Every box from report_message must carry this caption.
const QString kCaption = QStringLiteral("ZT_GATE DEBUG SYSTEM");

// Collects the texts of the recorded boxes in order, so all of them can be compared in one
// QCOMPARE.
QStringList boxTexts(platform::ScriptedUi &ui)
{
    QStringList texts;
    for (const platform::MessageBoxRequest &box : ui.messageBoxes())
        texts << box.text;
    return texts;
}

// Returns the path when the file could be opened and an empty string when it could not, so callers
// can pass the result on as a path.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(content);
    return path;
}
} // namespace

void TstZtTools::initTestCase()
{
    // Both settings are made once, before any slot runs.
    platform::setInstantSleep(true);
    platform::registerXdom();
}

void TstZtTools::applDirectory_data()
{
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<QString>("expected");
    // appl_directory takes the text up to the first semicolon and makes sure it ends in a slash:
    // "/opt/h;" gives "/opt/h/".
    QTest::newRow("folder;folder") << std::optional<QString>(QStringLiteral("/opt/h/;/opt/h/bin")) << "/opt/h/";
    QTest::newRow("folder without slash;") << std::optional<QString>(QStringLiteral("/opt/h;")) << "/opt/h/";
    QTest::newRow("no semicolon") << std::optional<QString>(QStringLiteral("/opt/h")) << "/opt/h/";
    QTest::newRow("no semicolon, slash") << std::optional<QString>(QStringLiteral("/opt/h/")) << "/opt/h/";
    // A leading semicolon, an empty value or a missing value all give "/".
    QTest::newRow("leading semicolon") << std::optional<QString>(QStringLiteral(";/opt/h")) << "/";
    QTest::newRow("empty") << std::optional<QString>(QString()) << "/";
    QTest::newRow("missing") << std::optional<QString>() << "/";
}

void TstZtTools::applDirectory()
{
    QFETCH(std::optional<QString>, path);
    QFETCH(QString, expected);
    LoggingTestHost host;
    host.appPath = path;
    host.writeRegistry();
    QCOMPARE(zt_tools::appl_directory(), expected);
}

void TstZtTools::workingFoldersAreCreated()
{
    LoggingTestHost host;
    // Each getter returns its folder with a trailing slash and also creates it: Temp under the
    // host folder, then Log and Gate under Temp.
    QCOMPARE(zt_tools::temp_directory(), host.hostDir + "Temp/");
    QVERIFY(QFileInfo(host.hostDir + "Temp").isDir());
    QCOMPARE(zt_tools::log_directory(), host.hostDir + "Temp/Log/");
    QVERIFY(QFileInfo(host.hostDir + "Temp/Log").isDir());
    QCOMPARE(zt_tools::gate_directory(), host.hostDir + "Temp/Gate/");
    QVERIFY(QFileInfo(host.hostDir + "Temp/Gate").isDir());

    // A folder that cannot be made still gives its path.
    writeFile(host.hostDir + "blocked", "a file, not a folder");
    host.appPath = host.hostDir + "blocked";
    host.writeRegistry();
    // "blocked" is a file, so Temp/Log cannot be created under it, yet the path built on it still
    // comes back.
    QCOMPARE(zt_tools::log_directory(), host.hostDir + "blocked/Temp/Log/");
}

void TstZtTools::switches_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<bool>("on");
    for (const QString &name : {QStringLiteral("debug"), QStringLiteral("debuglog"), QStringLiteral("log")}) {
        const auto row = [&](const char *label, std::optional<QString> value, bool on) {
            QTest::addRow("%s %s", qPrintable(name), label) << name << value << on;
        };
        // Only the exact lower-case text yes turns a switch on. A different case, a blank on
        // either side, another true-like word, an empty value or a missing value all leave it off.
        row("yes", QStringLiteral("yes"), true);
        row("Yes", QStringLiteral("Yes"), false);
        row("yes blank", QStringLiteral("yes "), false);
        row("blank yes", QStringLiteral(" yes"), false);
        row("YES", QStringLiteral("YES"), false);
        row("true", QStringLiteral("true"), false);
        row("empty", QString(), false);
        row("missing", std::nullopt, false);
    }
}

void TstZtTools::switches()
{
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, value);
    QFETCH(bool, on);
    LoggingTestHost host;
    host.set(name, value);
    // Setting one switch must leave the other two off.
    QCOMPARE(zt_tools::is_debug(), name == "debug" && on);
    QCOMPARE(zt_tools::is_debuglog(), name == "debuglog" && on);
    QCOMPARE(zt_tools::is_log(), name == "log" && on);
}

void TstZtTools::switchFlippedWhileRunning()
{
    LoggingTestHost host;
    QVERIFY(!zt_tools::is_log());
    // The new value takes effect on the next call, with no restart.
    host.set("log", QStringLiteral("yes"));
    QVERIFY(zt_tools::is_log());
    host.set("log", QStringLiteral("no"));
    QVERIFY(!zt_tools::is_log());
    host.set("log", QStringLiteral("yes"));
    QVERIFY(zt_tools::is_log());
}

void TstZtTools::reportMessage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("1 information") << 1 << "Info  -  ";
    QTest::newRow("2 warning") << 2 << "Warning  -  ";
    QTest::newRow("3 error") << 3 << "Error  -  ";
    // Only 1 and 2 have their own prefix. Every other type, including 0, 4 and -1, is reported as
    // an error.
    QTest::newRow("0 error") << 0 << "Error  -  ";
    QTest::newRow("4 error") << 4 << "Error  -  ";
    QTest::newRow("-1 error") << -1 << "Error  -  ";
}

void TstZtTools::reportMessage()
{
    QFETCH(int, type);
    QFETCH(QString, prefix);
    LoggingTestHost host;
    // With both debug and debuglog on, one call gives exactly one box and one debug log line.
    host.set("debug", QStringLiteral("yes"));
    host.set("debuglog", QStringLiteral("yes"));
    ScopedScriptedUi ui;

    zt_tools::report_message(QStringLiteral("unit.op(): motivo"), type);

    const QList<platform::MessageBoxRequest> boxes = ui->messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, prefix + "unit.op(): motivo");
    QCOMPARE(boxes[0].caption, kCaption);
    // The box has an OK button, is system-modal and has no owner.
    QCOMPARE(boxes[0].flags, platform::mb::OK | platform::mb::SYSTEMMODAL);
    QCOMPARE(boxes[0].owner, nullptr);

    const QList<QByteArray> lines = LoggingTestHost::lines(host.hostDir + "Temp/Log/debug.log");
    QCOMPARE(lines.size(), 1);
    // The log line ends with DBG_ followed by the same text the box shows, prefix included.
    QVERIFY2(lines[0].endsWith("DBG_" + (prefix + "unit.op(): motivo").toLatin1()), lines[0]);
}

void TstZtTools::twoReportsTwoDebugLogLines()
{
    LoggingTestHost host;
    host.set("debuglog", QStringLiteral("yes"));
    ScopedScriptedUi ui;

    zt_tools::report_message(QStringLiteral("primo"), 3);
    zt_tools::report_message(QStringLiteral("secondo"), 3);

    const QList<QByteArray> lines = LoggingTestHost::lines(host.hostDir + "Temp/Log/debug.log");
    QCOMPARE(lines.size(), 2);
    // Each report adds its own line in call order, so the log is appended to, not replaced.
    QVERIFY(lines[0].endsWith("DBG_Error  -  primo"));
    QVERIFY(lines[1].endsWith("DBG_Error  -  secondo"));
    QVERIFY(ui->messageBoxes().isEmpty()); // "debug" is off
}

void TstZtTools::reportWithSwitchesOffOnlyMakesFolders()
{
    LoggingTestHost host;
    // Both values differ from yes only by case or by a trailing blank, so both switches are off.
    host.set("debug", QStringLiteral("Yes"));
    host.set("debuglog", QStringLiteral("yes "));
    ScopedScriptedUi ui;
    // Temp does not exist before the call.
    QVERIFY(!QFileInfo::exists(host.hostDir + "Temp"));

    zt_tools::report_message(QStringLiteral("nessuna traccia"), 3);

    // The Log folder is still created even though nothing is written to it.
    QVERIFY(QFileInfo(host.hostDir + "Temp/Log").isDir());
    QVERIFY(!QFileInfo::exists(host.hostDir + "Temp/Log/debug.log"));
    QVERIFY(ui->calls.isEmpty());
}

void TstZtTools::debugLogWithoutLibraryWritesNothing()
{
    // The host is built with an empty library name, so no logging library is available.
    LoggingTestHost host{QString()};
    host.set("debuglog", QStringLiteral("yes"));
    zt_tools::debug_log(QStringLiteral("perso"));
    QVERIFY(QFileInfo(host.hostDir + "Temp/Log").isDir());
    QVERIFY(!QFileInfo::exists(host.hostDir + "Temp/Log/debug.log"));

    // A library without its close function is not used either.
    LoggingTestHost partial(LoggingTestHost::zorpaapiWithoutDestroy());
    partial.set("debuglog", QStringLiteral("yes"));
    zt_tools::debug_log(QStringLiteral("perso"));
    // A library that lacks its close function writes no debug.log either.
    QVERIFY(!QFileInfo::exists(partial.hostDir + "Temp/Log/debug.log"));
}

void TstZtTools::debugLogUsesWindows1252()
{
    LoggingTestHost host;
    host.set("debuglog", QStringLiteral("yes"));
    // è and € each become their single Windows-1252 byte. Ω has no byte in that code page and
    // comes out as a question mark.
    zt_tools::debug_log(QStringLiteral("caff\u00e8 \u20ac \u03a9"));
    const QList<QByteArray> lines = LoggingTestHost::lines(host.hostDir + "Temp/Log/debug.log");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].endsWith("DBG_caff\xe8 \x80 ?"), lines[0]);
}

void TstZtTools::debugLogWithoutItsFolderWritesNothing()
{
    LoggingTestHost host;
    host.set("debuglog", QStringLiteral("yes"));
    // A file named Temp stops the Log folder from being created.
    writeFile(host.hostDir + "Temp", "a file where the folder should be");
    QTemporaryDir elsewhere;
    const QString before = platform::currentDirectory();
    // The current directory is moved to an empty folder, so a log written to a relative path would
    // show up there.
    QVERIFY(platform::setCurrentDirectory(elsewhere.path()));

    zt_tools::report_message(QStringLiteral("senza cartella"), 3);

    platform::setCurrentDirectory(before);
    // Not in the current folder either, where a log without its folder would otherwise land.
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // The blocking file keeps its content.
    QCOMPARE(LoggingTestHost::read(host.hostDir + "Temp"), QByteArray("a file where the folder should be"));
}

void TstZtTools::softwareChiamante_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // nome, versione db, versione sw, sottoversione
    QTest::addColumn<QString>("report");       // "" for none
    const QString formatError =
        QStringLiteral("Error  -  zt_tools.get_software_chiamante(): formato versione zt non riconosciuto (%1)");
    // The text is a name, a blank, three numbers separated by dots, and a trailing word. The name
    // fills s_nome, and the three numbers fill the db version, the sw version and the sub-version.
    QTest::newRow("host with trailing word")
        << "Zeltraco 13.39.46 Quorvel" << QStringList{"Zeltraco", "13", "39", "46"} << "";
    // Blanks around the text are ignored, and the name matches in any letter case.
    QTest::newRow("lower case host, blanks around")
        << "  zeltraco 13.39.46 x \t" << QStringList{"zeltraco", "13", "39", "46"} << "";
    QTest::newRow("no trailing word") << "Zeltraco 13.39.46" << QStringList{"Zeltraco", "13", "39", ""} << "";
    QTest::newRow("long sub-version") << "ZELTRACO 13.39.4612 x" << QStringList{"ZELTRACO", "13", "39", "4612"} << "";
    // Four parts, a letter inside a number, or a single number each give an error box quoting the
    // trimmed text, and only the name is kept.
    QTest::newRow("four parts")
        << "Zeltraco 13.39.46.128 build" << QStringList{"Zeltraco", "", "", ""}
        << formatError.arg("Zeltraco 13.39.46.128 build");
    QTest::newRow("letters in version")
        << " Zeltraco 1a.39.46 x " << QStringList{"Zeltraco", "", "", ""} << formatError.arg("Zeltraco 1a.39.46 x");
    QTest::newRow("version too short")
        << "Zeltraco 13" << QStringList{"Zeltraco", "", "", ""} << formatError.arg("Zeltraco 13");
    // For another program's name, only the name is kept and no box appears.
    QTest::newRow("other program") << "Altro 13.39.46 x" << QStringList{"Altro", "", "", ""} << "";
    // Without a blank, not even the name is filled.
    QTest::newRow("no blank") << "Zeltraco" << QStringList{"", "", "", ""} << "";
    QTest::newRow("empty") << "" << QStringList{"", "", "", ""} << "";
}

void TstZtTools::softwareChiamante()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(QString, report);
    LoggingTestHost host;
    // debug is on, so a format error appears as a box.
    host.set("debug", QStringLiteral("yes"));
    ScopedScriptedUi ui;

    const TypeSoftwareChiamante result = zt_tools::get_software_chiamante(text);

    QCOMPARE((QStringList{result.s_nome, result.s_versione_db, result.s_versione_sw, result.s_sottoversione_sw}),
             expected);
    QCOMPARE(boxTexts(*ui), report.isEmpty() ? QStringList() : QStringList{report});
}

void TstZtTools::xsltWithMissingStylesheetWritesBothCopies()
{
    LoggingTestHost host;
    host.set("log", QStringLiteral("yes"));
    const QString xml = QStringLiteral("<a>caff\u00e8</a>");

    // A missing stylesheet gives an empty result. The input copy is still written, and an empty
    // output copy is created.
    QCOMPARE(zt_tools::xslt_converter_string_to_xml_string(host.hostDir + "missing.xsl", xml), QString());

    // The input copy is written in Windows-1252, so è takes one byte.
    QCOMPARE(LoggingTestHost::read(host.hostDir + "Temp/Log/xslt_input.xml"), QByteArray("<a>caff\xe8</a>"));
    QVERIFY(QFileInfo::exists(host.hostDir + "Temp/Log/xslt_output.xml"));
    QCOMPARE(LoggingTestHost::read(host.hostDir + "Temp/Log/xslt_output.xml"), QByteArray());
}

void TstZtTools::xsltCopiesMatchTheConversion()
{
    LoggingTestHost host;
    host.set("log", QStringLiteral("yes"));
    const QString xsl = writeFile(host.hostDir + "upper.xsl",
                                  "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                  "<xsl:output method=\"text\"/>"
                                  "<xsl:template match=\"/\">[<xsl:value-of select=\"/a\"/>]</xsl:template>"
                                  "</xsl:stylesheet>");
    // An earlier copy is replaced.
    writeFile(zt_tools::log_directory() + "xslt_output.xml", "an older and longer copy of the output");
    // The directory is recorded to check that the conversion leaves the current directory where it
    // was.
    const QString programDir = platform::programDirectory();

    const QString converted = zt_tools::xslt_converter_string_to_xml_string(xsl, QStringLiteral("<a>uno</a>"));

    QCOMPARE(converted, QStringLiteral("[uno]"));
    QCOMPARE(LoggingTestHost::read(host.hostDir + "Temp/Log/xslt_input.xml"), QByteArray("<a>uno</a>"));
    // The shorter output replaces the longer older copy completely, with nothing of the old copy
    // left at its end.
    QCOMPARE(LoggingTestHost::read(host.hostDir + "Temp/Log/xslt_output.xml"), QByteArray("[uno]"));
    QCOMPARE(platform::currentDirectory(), programDir);
}

void TstZtTools::xsltCopyFailureIsReported()
{
    LoggingTestHost host;
    host.set("log", QStringLiteral("yes"));
    host.set("debug", QStringLiteral("yes"));
    // Folders in the place of the copies: neither can be written.
    QVERIFY(QDir().mkpath(host.hostDir + "Temp/Log/xslt_input.xml"));
    QVERIFY(QDir().mkpath(host.hostDir + "Temp/Log/xslt_output.xml"));
    ScopedScriptedUi ui;

    QCOMPARE(zt_tools::xslt_converter_string_to_xml_string(host.hostDir + "missing.xsl", "<a/>"), QString());

    const QString failed =
        QStringLiteral("Error  -  zt_tools.xslt_converter_string_to_xml_string(): eccezione nel salvataggio per debug");
    QCOMPARE(boxTexts(*ui), (QStringList{failed, failed}));
}

void TstZtTools::xsltWithLogOffWritesNoCopy()
{
    LoggingTestHost host;
    // Yes with a capital letter does not turn log on, so no copies are written.
    host.set("log", QStringLiteral("Yes"));
    zt_tools::xslt_converter_string_to_xml_string(host.hostDir + "missing.xsl", "<a/>");
    QVERIFY(!QFileInfo::exists(host.hostDir + "Temp/Log/xslt_input.xml"));
    QVERIFY(!QFileInfo::exists(host.hostDir + "Temp/Log/xslt_output.xml"));
}

QTEST_MAIN(TstZtTools)
#include "tst_zt_tools.moc"
