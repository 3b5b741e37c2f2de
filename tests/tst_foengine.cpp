#include "platform/automation.h"
#include "platform/foengine.h"
#include "filesizelimit.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Builds a one-page A4 XSL-FO document. The declaration goes in front unchanged, so an empty one
// gives a document that starts straight at fo:root. The body appears twice, once plain and once
// bold, both in the given family. The body is inserted as raw markup, which lets a test slip an
// element such as <fo:nonsense/> into the flow.
QString foDocument(const QString &declaration, const QString &family, const QString &body)
{
    return declaration + QStringLiteral(
               "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\">"
               "<fo:layout-master-set><fo:simple-page-master master-name=\"A4\" page-height=\"29.7cm\" "
               "page-width=\"21cm\" margin=\"2cm\"><fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
               "<fo:page-sequence master-reference=\"A4\"><fo:flow flow-name=\"xsl-region-body\">"
               "<fo:block font-family=\"%1\">%2</fo:block><fo:block font-family=\"%1\" font-weight=\"bold\">%2</fo:block>"
               "</fo:flow></fo:page-sequence></fo:root>")
        .arg(family, body);
}

// Returns the tool's standard output decoded as UTF-8. It returns an empty string when the tool
// does not finish within 60 seconds, cannot start, or exits with a non-zero code. A later
// contains() check on the result then fails instead of matching anything.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a _data twin runs
// once per row of that table, and initTestCase runs before all of them.
class TstFoEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rendersTextWithAccents_data();
    void rendersTextWithAccents();
    void failingDocumentRaisesAndLeavesNoFile();
    void missingArgumentsRaise();
    void failuresGiveOneLineAndKeepTheEarlierPdf_data();
    void failuresGiveOneLineAndKeepTheEarlierPdf();
    void fullDiskKeepsTheEarlierPdf();
    void classArchiveIsWrittenAndAStaleOrDamagedOneReplaced();
    void archiveThatCannotBeWrittenDoesNotFailTheRender();
    void firstRenderOutcomes_data();
    void firstRenderOutcomes();
    void rendererFailuresBoiledDownToOneLine_data();
    void rendererFailuresBoiledDownToOneLine();
    void javaOptionsForOneShortRun();
    void eventLoopRunsDuringTheRender();
    void workFoldersOfEndedRunsAreRemoved();
    void cutShortFoldersAreRemoved_data();
    void cutShortFoldersAreRemoved();
    void completeRenderLeavesNothingOnFuse();
    void workFolderThatCannotBeMadeIsTold();

private:
    // Gives an environment variable back its earlier value when it goes.
    struct EnvGuard {
        // Points to a string literal in every use, so the name outlives the guard.
        const char *name;
        // The value read with qgetenv before the test changed the variable; an unset variable is
        // captured as an empty value.
        QByteArray value;
        ~EnvGuard() { qputenv(name, value); }
    };
    // The stand-in "fop" in the folder "fake", first on the search path while it lives.
    std::unique_ptr<testsupport::StandInRenderer> fakeFop(const QString &body);
    // This path only holds while XDG_CACHE_HOME has the value initTestCase gave it. Tests that
    // redirect the cache build their own archive paths instead.
    QString archive() const { return m_dir.filePath(QStringLiteral("cache/foengine/fop-classes.jsa")); }
    QTemporaryDir m_dir;
};

void TstFoEngine::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("fop")).isEmpty())
        QSKIP("Apache FOP is not installed");
    QVERIFY(m_dir.isValid());
    // The renderer's class archive goes to the cache folder and FOP's font cache to Java's home
    // (the account's, whatever HOME says): keep both inside the test's folder.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
    qputenv("HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
    qputenv("JAVA_ARGS", "-Duser.home=" + QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
    // Registers the class that automation::createOleObject("FOEngine.1.0") creates in the later
    // tests.
    registerFoEngine();
}

void TstFoEngine::rendersTextWithAccents_data()
{
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("family");
    // The declaration names UTF-8 and matches the decoded text, so this row is the baseline for
    // the other two.
    QTest::newRow("sans, UTF-8") << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << QStringLiteral("sans-serif");
    // The text arrives decoded; a stale encoding in its declaration must not garble it.
    QTest::newRow("Helvetica, declared Latin-1") << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")
                                                 << QStringLiteral("Helvetica");
    // An empty declaration makes foDocument start directly with fo:root.
    QTest::newRow("serif, no declaration") << QString() << QStringLiteral("serif");
}

void TstFoEngine::rendersTextWithAccents()
{
    QFETCH(QString, declaration);
    QFETCH(QString, family);
    // Accented letters, ≥, the en dash and the euro sign go through the renderer and back out
    // through pdftotext. The "antinfluenzali" word also carries the "fl" pair that the ligature
    // comparison below handles.
    const QString text = QStringLiteral("Vaccinazioni antinfluenzali: età ≥ 65, città di Forlì, perché sì – €");
    // Each row writes its own file, named after its data tag. The tags contain spaces and commas,
    // so paths with such characters are exercised too.
    const QString pdf = m_dir.filePath(QStringLiteral("out %1.pdf").arg(QTest::currentDataTag()));
    // The old file is removed and then recreated with five non-PDF bytes. A PDF header read
    // afterwards therefore proves that a file of the same name is overwritten.
    QFile::remove(pdf);
    // A stale file of the same name is replaced.
    {
        QFile stale(pdf);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }

    DispatchPtr engine = automation::createOleObject(QStringLiteral("FOEngine.1.0"));
    OleArgs args{OleVariant(foDocument(declaration, family, text)), OleVariant(pdf)};
    // invoke takes a prepared argument list; the other tests use call, which takes the arguments
    // directly.
    engine->invoke(QStringLiteral("RenderToPath"), args);

    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    // The "-" argument makes pdftotext write the text to standard output, which run captures.
    const QString extracted = run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                                 QStringLiteral("-")});
    // FOP sets "fl" as a ligature; compare compatibility forms.
    QVERIFY2(extracted.normalized(QString::NormalizationForm_KC).simplified().contains(text), qPrintable(extracted));
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    // A DejaVu font is expected for every row, including the one that asks for Helvetica.
    QVERIFY2(fonts.contains(QLatin1String("DejaVu")), qPrintable(fonts));
    // Every font of the file is embedded ("emb" column "yes").
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!rows.isEmpty());
    for (const QString &row : rows)
        QVERIFY2(row.contains(QRegularExpression(QStringLiteral("\\syes\\s+(yes|no)\\s+(yes|no)\\s"))), qPrintable(row));
}

void TstFoEngine::failingDocumentRaisesAndLeavesNoFile()
{
    const QString pdf = m_dir.filePath(QStringLiteral("broken.pdf"));
    // call throws AutomationError when the render fails, and QVERIFY_THROWS_EXCEPTION fails the
    // test if nothing is thrown.
    DispatchPtr engine = automation::createOleObject(QStringLiteral("FOEngine.1.0"));
    // Well-formed XML that is no XSL-FO document.
    QVERIFY_THROWS_EXCEPTION(AutomationError, engine->call(QStringLiteral("RenderToPath"),
                                                           QStringLiteral("<html><body>no</body></html>"), pdf));
    // A failed render must not leave a partial or empty PDF under the requested name.
    QVERIFY(!QFile::exists(pdf));
    // Not even XML.
    QVERIFY_THROWS_EXCEPTION(AutomationError,
                             engine->call(QStringLiteral("RenderToPath"), QStringLiteral("<fo:root"), pdf));
    QVERIFY(!QFile::exists(pdf));
    // A folder that does not exist cannot receive the file.
    QVERIFY_THROWS_EXCEPTION(AutomationError,
                             engine->call(QStringLiteral("RenderToPath"),
                                          foDocument(QString(), QStringLiteral("sans-serif"), QStringLiteral("x")),
                                          m_dir.filePath(QStringLiteral("missing/folder/x.pdf"))));
}

void TstFoEngine::missingArgumentsRaise()
{
    DispatchPtr engine = automation::createOleObject(QStringLiteral("FOEngine.1.0"));
    // RenderToPath is given the document but no output path; the call must raise instead of
    // rendering.
    QVERIFY_THROWS_EXCEPTION(AutomationError, engine->call(QStringLiteral("RenderToPath"), QStringLiteral("<x/>")));
}

void TstFoEngine::failuresGiveOneLineAndKeepTheEarlierPdf_data()
{
    QTest::addColumn<QString>("fo");
    QTest::addColumn<QString>("reason"); // a part of the message
    // An empty string and a string of only blanks and line ends both get the same "empty document"
    // reason.
    QTest::newRow("empty XSL-FO") << QString() << QStringLiteral("il documento da impaginare (XSL-FO) è vuoto");
    QTest::newRow("blank XSL-FO") << QStringLiteral(" \r\n ") << QStringLiteral("il documento da impaginare (XSL-FO) è vuoto");
    // The reason carries the parser's line and column, followed by the parser's own text.
    QTest::newRow("no XSL-FO document") << QStringLiteral("<html><body>no</body></html>")
                                        << QStringLiteral("riga 1, colonna 13: First element must be the fo:root");
    QTest::newRow("not XML") << QStringLiteral("<fo:root") << QStringLiteral("riga 1, colonna 9: XML document structures");
    // Well-formed XSL-FO with an element FOP does not know. Only the prefix is fixed, because
    // FOP's own wording follows the colon.
    QTest::newRow("unknown formatting object")
        << foDocument(QString(), QStringLiteral("sans-serif"), QStringLiteral("<fo:nonsense/>"))
        << QStringLiteral("Apache FOP non ha potuto impaginare il documento: ");
}

void TstFoEngine::failuresGiveOneLineAndKeepTheEarlierPdf()
{
    QFETCH(QString, fo);
    QFETCH(QString, reason);
    const QString pdf = m_dir.filePath(QStringLiteral("earlier.pdf"));
    // An earlier PDF is made directly with the real FOP, so every row starts from a good file
    // under the same name.
    foengine::renderToPath(foDocument(QString(), QStringLiteral("serif"), QStringLiteral("precedente")), pdf);
    const QByteArray before = filesizelimit::bytesOf(pdf);
    QVERIFY(before.startsWith("%PDF-"));

    DispatchPtr engine = automation::createOleObject(QStringLiteral("FOEngine.1.0"));
    QString message;
    try {
        engine->call(QStringLiteral("RenderToPath"), fo, pdf);
    } catch (const AutomationError &e) {
        message = e.message();
    }
    // If the call does not throw, message stays empty, and contains() with any of these non-empty
    // reasons fails the test.
    QVERIFY2(message.contains(reason), qPrintable(message));
    // One line of plain text: no renderer log, no stack frames, no class names, no temporary files.
    QVERIFY2(!message.contains(QLatin1Char('\n')) && !message.contains(QLatin1Char('\r')), qPrintable(message));
    // These markers come from Java stack frames, exception names, FOP log levels, the work file
    // input.fo and temporary paths. None of them may reach the caller's message.
    for (const char *noise : {"at org.", "at java.", "Exception", "[ERROR]", "[warning]", "SEVERE", "input.fo", "/tmp/"})
        QVERIFY2(!message.contains(QLatin1String(noise)), qPrintable(message));
    // A failed render must leave the earlier PDF byte for byte.
    QCOMPARE(filesizelimit::bytesOf(pdf), before);
}

void TstFoEngine::fullDiskKeepsTheEarlierPdf()
{
    const QString pdf = m_dir.filePath(QStringLiteral("full.pdf"));
    const QString text = QStringLiteral("riepilogo precedente");
    foengine::renderToPath(foDocument(QString(), QStringLiteral("sans-serif"), text), pdf);
    const QByteArray before = filesizelimit::bytesOf(pdf);
    // 0: refused with one line; the renderer and the copy share the limit, as on a full disk.
    const int code = filesizelimit::runLimited(8192, [&] {
        try {
            foengine::renderToPath(foDocument(QString(), QStringLiteral("serif"), QStringLiteral("nuovo")), pdf);
            // Success under the limit would be wrong, so it is reported as 1.
            return 1;
        } catch (const AutomationError &e) {
            // A refusal whose message spans several lines is reported as 2, so only a one-line
            // refusal gives the expected 0.
            return e.message().contains(QLatin1Char('\n')) ? 2 : 0;
        }
    });
    QCOMPARE(code, 0);
    QCOMPARE(filesizelimit::bytesOf(pdf), before);
    // The text still found is the first render's, not "nuovo".
    QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(text));
    // No partial copy such as "full.pdf.something" is left beside the kept file.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("full.pdf*")}, QDir::Files), QStringList{QStringLiteral("full.pdf")});
}

void TstFoEngine::classArchiveIsWrittenAndAStaleOrDamagedOneReplaced()
{
    const QString pdf = m_dir.filePath(QStringLiteral("archive.pdf"));
    const QString fo = foDocument(QString(), QStringLiteral("sans-serif"), QStringLiteral("archivio delle classi"));
    // What a killed render left while it wrote an archive goes when the next archive is written;
    // what a running one writes stays.
    QFile::remove(archive());
    QVERIFY(QDir().mkpath(QFileInfo(archive()).absolutePath()));
    // The two leftovers differ only in their numbers, their suffixes and, below, their
    // modification times.
    const QString killed = archive() + QStringLiteral(".4242.old"), running = archive() + QStringLiteral(".4243.now");
    for (const QString &name : {killed, running}) {
        QFile leftover(name);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        QCOMPARE(leftover.write("half an archive"), 15);
        leftover.close();
    }
    {
        QFile old(killed);
        QVERIFY(old.open(QIODevice::ReadWrite));
        // The killed run's leftover is made an hour old; the running one keeps the current time.
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    foengine::renderToPath(fo, pdf);
    // A real archive from the Java machine is well over a million bytes; the check tells it apart
    // from the 15-byte leftovers.
    QVERIFY2(QFileInfo(archive()).size() > 1000000, qPrintable(archive()));
    QVERIFY(!QFile::exists(killed));
    // Removing the running leftover here keeps the final folder listing down to the archive alone.
    QVERIFY(QFile::remove(running));
    const QByteArray good = filesizelimit::bytesOf(archive());

    // Returns true only when every byte was written, so a short write fails the QVERIFY that uses
    // it.
    const auto replace = [&](const QByteArray &bytes) {
        QFile::remove(archive());
        QFile file(archive());
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // An archive of another Java version (its header's version field, after the magic number and
    // the checksum, changed): the Java machine ignores it without a word on its output. It goes
    // after the render, and the next render writes a whole one.
    QByteArray stale = good;
    // Only this one byte changes; everything else stays as in the good archive.
    stale[8] = char(stale[8] + 1);
    QVERIFY(replace(stale));
    QFile::remove(pdf);
    foengine::renderToPath(fo, pdf);
    QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QLatin1String("archivio delle classi")));
    // The render with the stale archive still produced the PDF, and the stale archive was deleted
    // afterwards.
    QVERIFY(!QFile::exists(archive()));
    foengine::renderToPath(fo, pdf);
    QVERIFY(QFileInfo(archive()).size() > 1000000);
    // The new archive is not simply the stale bytes written back.
    QVERIFY(filesizelimit::bytesOf(archive()) != stale);

    // An archive cut short (a crash while it was copied, say) crashes the Java machine: the render
    // still succeeds.
    QVERIFY(replace(good.left(4096)));
    QFile::remove(pdf);
    foengine::renderToPath(fo, pdf);
    QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QLatin1String("archivio delle classi")));
    // QFileInfo reports 0 for a missing file, so this passes whether the cut archive was removed
    // or replaced.
    QVERIFY(QFileInfo(archive()).size() != 4096);
    // The next render writes a whole one again.
    foengine::renderToPath(fo, pdf);
    QVERIFY(QFileInfo(archive()).size() > 1000000);
    // No temporary or leftover names remain beside the archive.
    QCOMPARE(QDir(QFileInfo(archive()).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("fop-classes.jsa")});
}

void TstFoEngine::archiveThatCannotBeWrittenDoesNotFailTheRender()
{
    // A file stands where the archive's folder should go: the Java machine cannot write it.
    const QString cache = m_dir.filePath(QStringLiteral("blocked-cache"));
    QVERIFY(QDir().mkpath(cache));
    {
        // A plain file named foengine stands where the archive's folder would be made, so that
        // folder cannot be created.
        QFile blocker(cache + QStringLiteral("/foengine"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // Restores XDG_CACHE_HOME when the test ends, so the later tests use initTestCase's cache
    // again.
    const EnvGuard cacheHome{"XDG_CACHE_HOME", qgetenv("XDG_CACHE_HOME")};
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString pdf = m_dir.filePath(QStringLiteral("blocked.pdf"));
    // Two renders in a row: the second must not fail because the first could not write the
    // archive.
    for (const QString &text : {QStringLiteral("primo"), QStringLiteral("secondo")}) {
        try {
            foengine::renderToPath(foDocument(QString(), QStringLiteral("sans-serif"), text), pdf);
        } catch (const AutomationError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(text));
    }
    // The blocking file is still there as a plain file, and nothing else was created beside it.
    QCOMPARE(QDir(cache).entryList(QDir::Files), QStringList{QStringLiteral("foengine")});
}

void TstFoEngine::firstRenderOutcomes_data()
{
    // What the stand-in does when it is told to write the archive (-XX:ArchiveClassesAtExit) and
    // when it is told to read it (-XX:SharedArchiveFile, with the class-data log); both write the
    // PDF unless they crash. The lines are those the Java 17 machine prints in each case.
    QTest::addColumn<QString>("before");   // the cache: "none", an "archive", or "blocked" by a file
    QTest::addColumn<QString>("onWrite");
    QTest::addColumn<QString>("onRead");
    QTest::addColumn<QString>("runs");     // of the first render: "write", "read" or "plain" each
    QTest::addColumn<bool>("archiveAfter");
    QTest::addColumn<QString>("nextRuns"); // of the render after it
    // Writes the eight bytes "archivio" as the archive, then the PDF.
    const QString writes = QStringLiteral("printf 'archivio' > \"$archive\"; pdf");
    const QString reads = QStringLiteral("pdf");
    // Prints the start of a Java fatal-error report, then the script kills itself with SIGABRT, so
    // the run ends on a signal and writes no PDF.
    const QString crash = QStringLiteral(
        "echo '#'; echo '# A fatal error has been detected by the Java Runtime Environment:'; echo '#'; "
        "echo '#  SIGBUS (0x7) at pc=0x00007f1993cbc53d, pid=23136, tid=23150'; kill -ABRT $$");
    // Prints the reason given as %1 among the Java machine's start-up error lines, then exits with
    // 1 without writing a PDF.
    const QString notWritten = QStringLiteral(
        "echo 'An error has occurred while processing the shared archive file.'; echo '%1'; "
        "echo 'Error occurred during initialization of VM'; echo 'Unable to use shared archive.'; exit 1");
    // Prints a page line to standard output, then appends the "trying to map" line and the reason
    // lines given as %1 to the class-data log. The printf with '%s\n' puts each quoted argument on
    // its own line. It then writes the PDF.
    const QString refused = QStringLiteral(
        "echo '[INFO] FOUserAgent - Rendered page #1.'; printf '%s\\n' '[0.004s][info][cds] trying to map '\"$archive\" %1 "
        ">> \"$log\"; pdf");

    // A warning printed while the archive is written does not fail the run. The archive stays, and
    // the next render reads it.
    QTest::newRow("written") << QStringLiteral("none")
                             << "echo '[3.241s][warning][cds] Skipping jdk/internal/event/Event: Unsupported location'; " + writes
                             << reads << QStringLiteral("write") << true << QStringLiteral("read");
    // An archive the machine refuses: the run goes on without it, and the next render writes one.
    const auto refusedRow = [&](const char *name, const QString &onRead) {
        QTest::newRow(name) << QStringLiteral("archive") << writes << onRead << QStringLiteral("read") << false
                            << QStringLiteral("write");
    };
    refusedRow("refused: FOP's class path changed",
               QStringLiteral("echo '[0.031s][warning][cds,dynamic] Unable to use shared archive. The top archive failed "
                              "to load: '\"$archive\"; ")
                   + refused.arg(QStringLiteral("'[0.075s][info][cds] UseSharedSpaces: A jar file is not the one used "
                                                "while building the shared archive file: /usr/share/java/fop.jar'")));
    refusedRow("stale after a Java update",
               refused.arg(QStringLiteral("'[0.027s][info][cds] UseSharedSpaces: The shared archive file was created by "
                                          "a different version or build of HotSpot'")));
    refusedRow("stale: another archive version",
               refused.arg(QStringLiteral("'[0.022s][info][cds] _version expected: 11' '[0.022s][info][cds]            "
                                          "actual: 12' '[0.022s][info][cds] UseSharedSpaces: The shared archive file has "
                                          "the wrong version.'")));
    refusedRow("damaged header",
               refused.arg(QStringLiteral("'[0.009s][info][cds] UseSharedSpaces: The shared archive file has a bad magic "
                                          "number.' '[0.009s][info][cds] UseSharedSpaces: Unable to map shared spaces'")));
    // A crash while reading is followed by a retry without the archive, seen as "read plain".
    QTest::newRow("damaged: the Java machine crashes on it")
        << QStringLiteral("archive") << writes << crash << QStringLiteral("read plain") << false << QStringLiteral("write");
    // With the folder blocked, no archive is attempted at all; both renders run plain.
    QTest::newRow("cannot be written: a file in the folder's place")
        << QStringLiteral("blocked")
        << notWritten.arg(QStringLiteral("Unable to create shared archive file $archive: (No such file or directory)."))
        << reads << QStringLiteral("plain") << false << QStringLiteral("plain");
    QTest::newRow("cannot be written: no room")
        << QStringLiteral("none") << "head -c 4096 /dev/zero > \"$archive\"; pdf; " + notWritten.arg(QStringLiteral("Unable to write to shared archive file."))
        << reads << QStringLiteral("write plain") << false << QStringLiteral("plain");
    // The crash leaves a partial archive without a PDF. The retry runs plain, and nothing is left
    // in the folder.
    QTest::newRow("the Java machine crashes while it writes")
        << QStringLiteral("none") << "head -c 4096 /dev/zero > \"$archive\"; " + crash << reads << QStringLiteral("write plain") << false << QStringLiteral("plain");
}

void TstFoEngine::firstRenderOutcomes()
{
    QFETCH(QString, before);
    QFETCH(QString, onWrite);
    QFETCH(QString, onRead);
    QFETCH(QString, runs);
    QFETCH(bool, archiveAfter);
    QFETCH(QString, nextRuns);
    // Each case has a cache of its own: what one process could not write it does not try again.
    static int caseNumber = 0;
    // The static counter gives every row a new folder, e.g. outcomes/1, outcomes/2, so no row sees
    // an archive or a blocker from an earlier one.
    const QString cache = m_dir.filePath(QStringLiteral("outcomes/%1").arg(++caseNumber));
    const QString folder = cache + QStringLiteral("/foengine"), archive = folder + QStringLiteral("/fop-classes.jsa");
    if (before == QLatin1String("blocked")) {
        QVERIFY(QDir().mkpath(cache));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else if (before == QLatin1String("archive")) {
        QVERIFY(QDir().mkpath(folder));
        QFile earlier(archive);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("archivio precedente") > 0);
    }
    const EnvGuard cacheHome{"XDG_CACHE_HOME", qgetenv("XDG_CACHE_HOME")};
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));

    const QString runsFile = m_dir.filePath(QStringLiteral("fake/runs.txt"));
    const auto guard = fakeFop(QStringLiteral(
        "pdf() { printf '%%PDF-1.4 finto' > \"$out\"; }\n"
        "mode=plain; for a in $JAVA_ARGS; do case $a in\n"
        "  -XX:ArchiveClassesAtExit=*) mode=write; archive=${a#*=};;\n"
        "  -XX:SharedArchiveFile=*) mode=read; archive=${a#*=};;\n"
        "  -Xlog:cds=info:file=*) log=${a#*:file=};;\n"
        "esac; done\n"
        "echo $mode >> '%1'\n"
        "case $mode in write) %2;; read) %3;; *) pdf;; esac\n").arg(runsFile, onWrite, onRead));
    QVERIFY(guard);
    const QString pdf = m_dir.filePath(QStringLiteral("outcome.pdf"));
    const auto render = [&] {
        QFile::remove(pdf);
        QFile::remove(runsFile);
        try {
            foengine::renderToPath(foDocument(QString(), QStringLiteral("serif"), QStringLiteral("x")), pdf);
        } catch (const AutomationError &e) {
            return QStringLiteral("failed: ") + e.message();
        }
        if (filesizelimit::bytesOf(pdf) != "%PDF-1.4 finto")
            return QStringLiteral("no PDF");
        return QString::fromUtf8(filesizelimit::bytesOf(runsFile)).simplified();
    };
    // Nothing but the archive is left in the folder, whatever happened.
    const auto archiveLeft = [&] {
        // Hidden files are listed too, so a dot-named leftover would also fail the check.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        return files == QStringList{QStringLiteral("fop-classes.jsa")} && filesizelimit::bytesOf(archive) == "archivio";
    };
    const auto nothingLeft = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty(); };

    QCOMPARE(render(), runs);
    QVERIFY(archiveAfter ? archiveLeft() : nothingLeft());
    QCOMPARE(render(), nextRuns);
    // After a plain second render the folder must be empty; after any other it must hold just the
    // freshly written archive.
    QVERIFY(nextRuns == QLatin1String("plain") ? nothingLeft() : archiveLeft());
    // The blocking file must survive both renders as a plain file.
    if (before == QLatin1String("blocked"))
        QCOMPARE(QDir(cache).entryList(QDir::Files), QStringList{QStringLiteral("foengine")});
}

std::unique_ptr<testsupport::StandInRenderer> TstFoEngine::fakeFop(const QString &body)
{
    auto renderer = std::make_unique<testsupport::StandInRenderer>(m_dir.filePath(QStringLiteral("fake")), body);
    return renderer->isValid() ? std::move(renderer) : nullptr;
}

void TstFoEngine::rendererFailuresBoiledDownToOneLine_data()
{
    QTest::addColumn<QString>("body"); // of the stand-in; $out is the PDF it is asked for
    QTest::addColumn<QString>("message");
    const QString failed = QStringLiteral("Apache FOP non ha potuto impaginare il documento");
    // The "[warning]" line and the stack frame are dropped; the text after "SEVERE: " becomes the
    // reason.
    QTest::newRow("SEVERE line and stack frames")
        << QStringLiteral("echo '[warning] /usr/bin/fop: Unable to locate xalan2'; echo 'SEVERE: font DejaVu non trovato'; "
                          "echo '\tat org.apache.fop.fonts.FontInfo.get(FontInfo.java:12)'; exit 1")
        << failed + QStringLiteral(": font DejaVu non trovato");
    // The reason is the text after the last colon of the exception line.
    QTest::newRow("Java out of memory")
        << QStringLiteral("echo 'Exception in thread \"main\" java.lang.OutOfMemoryError: Java heap space'; "
                          "echo '\tat java.base/java.util.Arrays.copyOf(Arrays.java:3537)'; exit 1")
        << failed + QStringLiteral(": Java heap space");
    // The deepest "Caused by" line gives the reason instead of the outer FOPException.
    QTest::newRow("innermost cause wins")
        << QStringLiteral("echo '[ERROR] FOP - Exception <org.apache.fop.apps.FOPException: outer>'; "
                          "echo 'Caused by: java.io.IOException: No space left on device'; echo '\t... 3 more'; exit 1")
        << failed + QStringLiteral(": No space left on device");
    // Exit code 0 with no output file is still a failure, with its own message.
    QTest::newRow("success without a PDF") << QStringLiteral("echo '[INFO] FOUserAgent - Rendered page #1.'; exit 0")
                                           << QStringLiteral("Apache FOP non ha scritto il PDF");
    // A renderer ended by a signal gets the Java-machine message; no output is expected.
    QTest::newRow("killed") << QStringLiteral("kill -9 $$")
                            << QStringLiteral("Apache FOP si è interrotto per un errore della macchina Java");
}

void TstFoEngine::rendererFailuresBoiledDownToOneLine()
{
    QFETCH(QString, body);
    QFETCH(QString, message);
    const auto guard = fakeFop(body);
    QVERIFY(guard);
    const QString pdf = m_dir.filePath(QStringLiteral("fake.pdf"));
    try {
        foengine::renderToPath(foDocument(QString(), QStringLiteral("serif"), QStringLiteral("x")), pdf);
        // QFAIL returns from the test function and throws nothing, so the catch below does not
        // swallow it.
        QFAIL("the render succeeded");
    } catch (const AutomationError &e) {
        QCOMPARE(e.message(), message);
    }
    // None of the failures may leave a file at the requested path.
    QVERIFY(!QFile::exists(pdf));
}

void TstFoEngine::javaOptionsForOneShortRun()
{
    const EnvGuard javaArgs{"JAVA_ARGS", qgetenv("JAVA_ARGS")};
    // Replaces the JAVA_ARGS from initTestCase, so only "-Dmine=1" should come after the engine's
    // own options; the guard puts the old value back.
    qputenv("JAVA_ARGS", "-Dmine=1");
    const auto guard = fakeFop(QStringLiteral("printf '%%PDF-1.4 finto' > \"$out\""));
    QVERIFY(guard);
    const QString pdf = m_dir.filePath(QStringLiteral("options.pdf"));
    foengine::renderToPath(foDocument(QString(), QStringLiteral("serif"), QStringLiteral("x")), pdf);
    QCOMPARE(filesizelimit::bytesOf(pdf), QByteArray("%PDF-1.4 finto"));
    const QString options = QString::fromUtf8(filesizelimit::bytesOf(m_dir.filePath(QStringLiteral("fake/java_args.txt"))));
    // The quick compiler and the simple collector, the class archive, and the user's own options last.
    QVERIFY2(options.startsWith(QLatin1String("-XX:TieredStopAtLevel=1 -XX:+UseSerialGC ")), qPrintable(options));
    // Whether the archive is read or written depends on whether an earlier test left one in the
    // cache, so either flag is accepted, as long as it names archive().
    QVERIFY2(options.contains(QLatin1String("-XX:SharedArchiveFile=") + archive())
                 || options.contains(QLatin1String("-XX:ArchiveClassesAtExit=") + archive()),
             qPrintable(options));
    QVERIFY2(options.endsWith(QLatin1String(" -Dmine=1")), qPrintable(options));
}

void TstFoEngine::eventLoopRunsDuringTheRender()
{
    // While FOP works, the caller's event loop goes on (windows are painted, timers run): the
    // stand-in waits for a file that only a timer of the caller makes, and says whether it came.
    const QString release = m_dir.filePath(QStringLiteral("fake/loop.release"));
    QFile::remove(release);
    // The loop checks every 0.05 s for at most 1200 rounds, i.e. about 60 seconds. Then it writes
    // a PDF saying whether the release file appeared.
    const auto guard = fakeFop(QStringLiteral("i=0; while [ ! -e '%1' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                              "if [ -e '%1' ]; then printf '%%PDF-1.4 released' > \"$out\"; "
                                              "else printf '%%PDF-1.4 not released' > \"$out\"; fi")
                                   .arg(release));
    QVERIFY(guard);
    QTimer::singleShot(10, this, [&release] {
        QFile file(release);
        file.open(QIODevice::WriteOnly);
    });
    const QString pdf = m_dir.filePath(QStringLiteral("slow.pdf"));
    foengine::renderToPath(foDocument(QString(), QStringLiteral("serif"), QStringLiteral("x")), pdf);
    QCOMPARE(filesizelimit::bytesOf(pdf), QByteArray("%PDF-1.4 released"));
}

namespace {

// Renders in child processes, each stopped inside FOP until released; whatever is left of them goes
// with the object.
class StoppedRenders {
public:
    // The stand-in FOP for them: told to wait (FOP_WAIT), it writes its process number to
    // "$FOP_WAIT.started", then waits until it is released.
    static QString standIn()
    {
        // Without FOP_WAIT the script writes the PDF at once. With it, the process number goes to
        // a .tmp file first and is then renamed, so a reader never sees a half-written .started
        // file.
        return QStringLiteral("if [ -n \"$FOP_WAIT\" ]; then echo $$ > \"$FOP_WAIT.tmp\"; mv \"$FOP_WAIT.tmp\" \"$FOP_WAIT.started\"; "
                              "while [ ! -e \"$FOP_WAIT.release\" ]; do sleep 0.05; done; fi\n"
                              "printf '%%PDF-1.4 finto' > \"$out\"");
    }
    // marks is the folder for the .started and .release files and for the PDFs; fo is the document
    // every render uses.
    StoppedRenders(const QString &marks, const QString &fo) : m_marks(marks), m_fo(fo) {}
    // Kills and reaps every child that was neither killed nor released, so no render or zombie
    // outlives the test.
    ~StoppedRenders()
    {
        for (const pid_t pid : std::as_const(m_pids)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Copying is deleted so that two objects never kill or reap the same children.
    StoppedRenders(const StoppedRenders &) = delete;
    StoppedRenders &operator=(const StoppedRenders &) = delete;

    // Starts a render of `name`.pdf; its renderer's process number once it is inside FOP, 0 when it
    // did not get there.
    qint64 start(const QString &name)
    {
        const QString mark = m_marks + QLatin1Char('/') + name;
        const pid_t pid = ::fork();
        // The child sets FOP_WAIT only in its own environment and renders. _exit ends it without
        // destructors or exit handlers, so its copy of the test neither removes the shared folders
        // nor reports results.
        if (pid == 0) {
            qputenv("FOP_WAIT", QFile::encodeName(mark));
            int code = 0;
            try {
                foengine::renderToPath(m_fo, m_marks + QLatin1Char('/') + name + QStringLiteral(".pdf"));
            } catch (...) {
                code = 1;
            }
            ::_exit(code);
        }
        // A failed fork reports 0, the same as a render that never got inside FOP.
        if (pid < 0)
            return 0;
        // The child is recorded before the wait, so the destructor still kills it if the wait
        // times out.
        m_pids.insert(name, pid);
        if (!QTest::qWaitFor([&] { return QFile::exists(mark + QStringLiteral(".started")); }, 60000))
            return 0;
        return testsupport::fileBytes(mark + QStringLiteral(".started")).trimmed().toLongLong();
    }
    // Gives 0 for a name that was never started or has already been killed or released.
    pid_t pid(const QString &name) const { return m_pids.value(name); }
    // Kills the render, and reaps it.
    bool kill(const QString &name)
    {
        // take removes the entry, so the destructor does not kill or reap this child a second
        // time.
        const pid_t pid = m_pids.take(name);
        return ::kill(pid, SIGKILL) == 0 && ::waitpid(pid, nullptr, 0) == pid;
    }
    // Lets the render finish; whether it ended well.
    bool release(const QString &name)
    {
        QFile release(m_marks + QLatin1Char('/') + name + QStringLiteral(".release"));
        if (!release.open(QIODevice::WriteOnly))
            return false;
        int status = -1;
        const pid_t pid = m_pids.take(name);
        // True only when the child exited normally with 0, i.e. renderToPath did not throw.
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    QString m_marks;
    QString m_fo;
    QHash<QString, pid_t> m_pids;
};

// The number of a process that has ended.
pid_t endedProcess()
{
    // The child exits at once and is reaped before returning, so the number belonged to a process
    // that has already ended.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

void TstFoEngine::workFoldersOfEndedRunsAreRemoved()
{
    const QString temp = m_dir.filePath(QStringLiteral("temp"));
    QVERIFY(QDir().mkpath(temp));
    const EnvGuard tmpdir{"TMPDIR", qgetenv("TMPDIR")};
    // Work folders go to the system temporary folder named by TMPDIR; pointing it into the test's
    // folder lets every entry be listed.
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto guard = fakeFop(StoppedRenders::standIn());
    QVERIFY(guard);
    StoppedRenders renders(m_dir.filePath(QStringLiteral("fake")),
                           foDocument(QString(), QStringLiteral("serif"), QStringLiteral("x")));
    // Work folders are named after the process that called renderToPath, followed by a suffix.
    const auto folderOf = [&](pid_t pid) {
        return QDir(temp).entryList({QStringLiteral("foengine-%1-*").arg(pid)}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const qint64 killedRenderer = renders.start(QStringLiteral("killed"));
    QVERIFY(killedRenderer > 0);
    QVERIFY(renders.start(QStringLiteral("running")) > 0);
    const pid_t killed = renders.pid(QStringLiteral("killed"));
    const pid_t running = renders.pid(QStringLiteral("running"));
    // Each stopped render has exactly one work folder, named after its forked child, not after its
    // renderer.
    QCOMPARE(folderOf(killed).size(), 1);
    QCOMPARE(folderOf(running).size(), 1);
    const QString runningFolder = folderOf(running).first();
    QVERIFY(QFile::exists(temp + QLatin1Char('/') + runningFolder + QStringLiteral("/input.fo")));
    QVERIFY(renders.kill(QStringLiteral("killed")));
    // Its renderer goes with it, rather than writing on into a folder nobody owns.
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::processEnded(killedRenderer), 30000);

    // Look-alikes, each holding a lock file as a folder of an ended run of an earlier version did.
    const auto makeFolder = [](const QString &path) {
        QFile lock(path + QStringLiteral("/owner.lock"));
        return QDir().mkpath(path) && lock.open(QIODevice::WriteOnly);
    };
    // Each name breaks the accepted shape in one way: no number, no suffix, upper-case letters, a
    // capitalised prefix, a dot in the suffix, another prefix, or a zero or oversized number. All
    // of them must be kept.
    const QStringList otherShapes{QStringLiteral("foengine-abc"), QStringLiteral("foengine-12345"),
                                  QStringLiteral("foengine-1-ABCDEFG"), QStringLiteral("Foengine-1-abcdef"),
                                  QStringLiteral("foengine-1-abc.ef"), QStringLiteral("qt_temp-1-abcdef"),
                                  QStringLiteral("foengine-0-abcdef"), QStringLiteral("foengine-99999999999-abcdef")};
    for (const QString &name : otherShapes)
        QVERIFY(makeFolder(temp + QLatin1Char('/') + name));
    // An ended process's number gives the symbolic link, the plain file and the other owner's
    // folder the accepted name shape.
    const pid_t ended = endedProcess();
    // Our shape, but a symbolic link: neither it nor what it points to is touched.
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(makeFolder(elsewhere));
    QVERIFY(QFile::link(elsewhere, temp + QStringLiteral("/foengine-%1-linked").arg(ended)));
    // Our shape, but a plain file.
    {
        QFile file(temp + QStringLiteral("/foengine-%1-afile1").arg(ended));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList kept = otherShapes;
    // Everything expected to survive the sweep: the look-alikes, the link, the file and the
    // running render's folder.
    kept << QStringLiteral("foengine-%1-linked").arg(ended) << QStringLiteral("foengine-%1-afile1").arg(ended) << runningFolder;
    // Our shape, but another user's (only root can make one).
    if (::geteuid() == 0) {
        const QString others = temp + QStringLiteral("/foengine-%1-others").arg(ended);
        QVERIFY(makeFolder(others));
        // The lock file and the folder are handed to another owner; root can change ownership, so
        // the chown calls must return 0.
        QCOMPARE(::chown(QFile::encodeName(others + QStringLiteral("/owner.lock")).constData(), 65534, 65534), 0);
        QCOMPARE(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
        kept << QStringLiteral("foengine-%1-others").arg(ended);
    }

    const QString pdf = m_dir.filePath(QStringLiteral("after.pdf"));
    {
        QFile release(m_dir.filePath(QStringLiteral("fake/after.release"))); // this render does not wait
        QVERIFY(release.open(QIODevice::WriteOnly));
    }
    // This render in the parent is what removes the folders of ended runs before or after its own
    // work.
    foengine::renderToPath(foDocument(QString(), QStringLiteral("serif"), QStringLiteral("x")), pdf);
    QCOMPARE(filesizelimit::bytesOf(pdf), QByteArray("%PDF-1.4 finto"));
    // The killed run's folder is gone, and this render's own; the rest is as it was.
    QStringList left = QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    kept.sort();
    QCOMPARE(left, kept);
    // The link's target folder still holds its lock file.
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files), QStringList{QStringLiteral("owner.lock")});
    QVERIFY(QFile::exists(temp + QLatin1Char('/') + runningFolder + QStringLiteral("/input.fo")));

    // Released, the running render ends and takes its folder with it.
    QVERIFY(renders.release(QStringLiteral("running")));
    QCOMPARE(filesizelimit::bytesOf(m_dir.filePath(QStringLiteral("fake/running.pdf"))), QByteArray("%PDF-1.4 finto"));
    QVERIFY(!QFileInfo::exists(temp + QLatin1Char('/') + runningFolder));
}

// Each row plants one folder named after a process number and then checks whether a render in this
// process removes it.
void TstFoEngine::cutShortFoldersAreRemoved_data()
{
    QTest::addColumn<QString>("owner");        // "ended", "live" (another process) or "this" process
    QTest::addColumn<QStringList>("contents"); // files; a name ending in "/" is a folder
    QTest::addColumn<bool>("removed");
    // A render killed while it made its folder, or while it removed it, left whatever was there.
    QTest::newRow("made, then killed") << "ended" << QStringList() << true;
    QTest::newRow("killed while the folder was removed") << "ended" << QStringList{"output.pdf"} << true;
    QTest::newRow("killed before its removal") << "ended" << QStringList{"input.fo", "fop.xconf", "output.pdf"} << true;
    // Folders of ended processes go whatever they hold, including half-named or unlocked lock
    // files and nested folders.
    QTest::newRow("an earlier version's, lock file being named") << "ended" << QStringList{"owner.lock.new"} << true;
    QTest::newRow("an earlier version's, lock file gone first") << "ended" << QStringList{"input.fo", "sub/"} << true;
    QTest::newRow("an earlier version's, unlocked lock file") << "ended" << QStringList{"owner.lock", "input.fo"} << true;
    // A live process's folder that is not locked yet is being made: never taken, nor one of this
    // process (a render on another thread).
    QTest::newRow("a live process's, being made") << "live" << QStringList() << false;
    QTest::newRow("a live process's, being made, with files") << "live" << QStringList{"input.fo"} << false;
    QTest::newRow("this process's") << "this" << QStringList{"input.fo"} << false;
}

void TstFoEngine::cutShortFoldersAreRemoved()
{
    QFETCH(QString, owner);
    QFETCH(QStringList, contents);
    QFETCH(bool, removed);
    // Each row has its own temporary folder, so the final listing shows only this row's entries.
    QTemporaryDir temp;
    const EnvGuard tmpdir{"TMPDIR", qgetenv("TMPDIR")};
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto guard = fakeFop(QStringLiteral("printf '%%PDF-1.4 finto' > \"$out\""));
    QVERIFY(guard);
    QProcess live;
    // The owner's number is this process's, an ended process's, or, just below, that of a running
    // sleep.
    qint64 pid = owner == QLatin1String("this") ? QCoreApplication::applicationPid() : qint64(endedProcess());
    if (owner == QLatin1String("live")) {
        live.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(live.waitForStarted());
        pid = live.processId();
    }
    // The suffix Ab12cd mixes letters and digits of both cases in the shape the sweep accepts.
    const QString name = QStringLiteral("foengine-%1-Ab12cd").arg(pid);
    const QString folder = temp.filePath(name);
    QVERIFY(QDir().mkpath(folder));
    for (const QString &entry : contents) {
        // A "sub/" entry makes sub/deeper, a nested folder inside the work folder.
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + entry + QStringLiteral("deeper")));
            continue;
        }
        QFile file(folder + QLatin1Char('/') + entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    const QString pdf = temp.filePath(QStringLiteral("out.pdf"));
    foengine::renderToPath(foDocument(QString(), QStringLiteral("serif"), QStringLiteral("x")), pdf);
    QCOMPARE(filesizelimit::bytesOf(pdf), QByteArray("%PDF-1.4 finto"));
    QStringList expected{QStringLiteral("out.pdf")};
    if (!removed)
        expected << name;
    expected.sort();
    // Only the output and, when it must stay, the planted folder may remain; the render's own work
    // folder is gone too.
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), expected);
    // The sleep is still running only in the "live" row; killing it keeps the test from waiting
    // out its 600 seconds.
    if (live.state() != QProcess::NotRunning) {
        live.kill();
        live.waitForFinished();
    }
}

// A render leaves nothing in the temporary folder, also on a FUSE file system, which keeps a hidden
// copy of a file removed while it is open, and then cannot remove its folder.
void TstFoEngine::completeRenderLeavesNothingOnFuse()
{
    if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty())
        QSKIP("bindfs is not installed");
    QTemporaryDir base;
    const QString below = base.filePath(QStringLiteral("below"));
    const QString mounted = base.filePath(QStringLiteral("mounted"));
    QVERIFY(QDir().mkpath(below) && QDir().mkpath(mounted));
    // bindfs mirrors below at mounted, so what the render leaves on the FUSE side can be seen in
    // below.
    if (QProcess::execute(QStringLiteral("bindfs"), {below, mounted}) != 0)
        QSKIP("this machine mounts no FUSE file system");
    // Declared after base, so it unmounts before base's folders are removed. A lazy umount is the
    // fallback when fusermount3 fails.
    struct Unmount {
        QString path;
        ~Unmount()
        {
            if (QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), path}) != 0)
                QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path});
        }
    } unmount{mounted};
    const EnvGuard tmpdir{"TMPDIR", qgetenv("TMPDIR")};
    qputenv("TMPDIR", QFile::encodeName(mounted));
    const auto guard = fakeFop(QStringLiteral("printf '%%PDF-1.4 finto' > \"$out\""));
    QVERIFY(guard);
    // Two renders: the second checks that nothing left by the first stands in its way.
    for (int render = 0; render < 2; ++render) {
        const QString pdf = m_dir.filePath(QStringLiteral("fuse.pdf"));
        foengine::renderToPath(foDocument(QString(), QStringLiteral("serif"), QStringLiteral("x")), pdf);
        QCOMPARE(filesizelimit::bytesOf(pdf), QByteArray("%PDF-1.4 finto"));
        // Hidden entries are listed too, which is where a hidden copy kept by FUSE would appear.
        QCOMPARE(QDir(below).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }
}

void TstFoEngine::workFolderThatCannotBeMadeIsTold()
{
    const QString temp = m_dir.filePath(QStringLiteral("closed temp"));
    QVERIFY(QDir().mkpath(temp));
    const EnvGuard tmpdir{"TMPDIR", qgetenv("TMPDIR")};
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto guard = fakeFop(QStringLiteral("printf '%%PDF-1.4 finto' > \"$out\""));
    QVERIFY(guard);
    const QString pdf = m_dir.filePath(QStringLiteral("closed.pdf"));
    QString message;
    {
        // The render runs inside this block, so closed has gone before the folder's listing is
        // checked below.
        const testsupport::ReadOnlyFolder closed(temp);
        try {
            foengine::renderToPath(foDocument(QString(), QStringLiteral("serif"), QStringLiteral("x")), pdf);
        } catch (const AutomationError &e) {
            message = e.message();
        }
    }
    // The exact message the caller gets when the work folder cannot be made for lack of write
    // permission.
    QCOMPARE(message, QStringLiteral("impossibile creare una cartella temporanea: non si hanno i permessi per scrivere in "
                                     "quella cartella"));
    QVERIFY(!QFile::exists(pdf));
    // Nothing was created in the closed folder, not even a partial work folder.
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Runs the case with a QCoreApplication, which has no GUI but still gives the event loop that the
// timer test needs.
QTEST_GUILESS_MAIN(TstFoEngine)
#include "tst_foengine.moc"
