#include "platform/foengine.h"

#include "platform/automation.h"
#include "platform/savefile.h"
#include "platform/workfolder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>
#include <mutex>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kFopTimeoutMs = 5 * 60 * 1000;
const char *const kDejaVuDirectory = "/usr/share/fonts/truetype/dejavu";
// The work folders of the renders in the temporary folder: "foengine-<pid>-XXXXXX".
const char *const kWorkFolderPrefix = "foengine-";

struct FontFamily {
    QStringList names;  // every family name the FO may use for it
    QString file;       // base name of the regular face; the others follow DejaVu's naming
    QString boldSuffix, italicSuffix, boldItalicSuffix;
};

const QList<FontFamily> &families()
{
    static const QList<FontFamily> list{
        {{QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif"), QStringLiteral("Helvetica"),
          QStringLiteral("Arial"), QStringLiteral("Verdana"), QStringLiteral("any")},
         QStringLiteral("DejaVuSans"), QStringLiteral("-Bold"), QStringLiteral("-Oblique"), QStringLiteral("-BoldOblique")},
        {{QStringLiteral("DejaVu Serif"), QStringLiteral("serif"), QStringLiteral("Times"),
          QStringLiteral("Times-Roman"), QStringLiteral("Times New Roman")},
         QStringLiteral("DejaVuSerif"), QStringLiteral("-Bold"), QStringLiteral("-Italic"), QStringLiteral("-BoldItalic")},
        {{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace"), QStringLiteral("Courier"),
          QStringLiteral("Courier New")},
         QStringLiteral("DejaVuSansMono"), QStringLiteral("-Bold"), QStringLiteral("-Oblique"), QStringLiteral("-BoldOblique")},
    };
    return list;
}

QString xmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

// FOP parses the file as its declaration says; the text is written as UTF-8, so say so.
QByteArray foBytes(const QString &foText)
{
    QString text = foText;
    if (text.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        if (end > 0) {
            QString declaration = text.left(end);
            static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*([\"'])[^\"']*\\1"));
            declaration.replace(encoding, QStringLiteral("encoding=\"UTF-8\""));
            text = declaration + text.mid(end);
        }
    }
    return text.toUtf8();
}

// FOP's log and Java's stack traces boiled down to the one line that says what went wrong: the
// innermost cause, or else the first error line, without logger names, exception class names or
// the temporary file's name; "" when FOP said nothing of use.
QString renderFailureReason(const QByteArray &output)
{
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    QString reason;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Caused by: ")))
            reason = line.mid(11); // the innermost cause comes last
    }
    if (reason.isEmpty()) {
        static const QRegularExpression errorLine(
            QStringLiteral("^(\\[(ERROR|FATAL|SEVERE|Fatal Error)\\]|SEVERE:|Exception in thread|Error:)"));
        for (const QString &raw : lines) {
            if (errorLine.match(raw.trimmed()).hasMatch()) {
                reason = raw.trimmed();
                break;
            }
        }
    }
    if (reason.isEmpty()) {
        // The last line that is neither the wrapper's nor FOP's chatter nor a stack frame.
        static const QRegularExpression chatter(QStringLiteral("^(\\[(warning|WARN|INFO)\\]|at |\\.\\.\\. \\d+ more|-+$)"));
        for (const QString &raw : lines)
            if (!raw.trimmed().isEmpty() && !chatter.match(raw.trimmed()).hasMatch())
                reason = raw.trimmed();
    }
    static const QRegularExpression prefixes[] = {
        QRegularExpression(QStringLiteral("^\\[[^\\]]*\\]\\s*(\\S+ - )?")),              // [ERROR] Logger -
        QRegularExpression(QStringLiteral("^Exception in thread \"[^\"]*\"\\s*")),
        QRegularExpression(QStringLiteral("^(SEVERE|Error):\\s*")),
        QRegularExpression(QStringLiteral("^Exception <")),
        QRegularExpression(QStringLiteral("^([A-Za-z_$][\\w$]*\\.)+[\\w$]*(Exception|Error)[:;]?\\s*")), // java.x.FooException:
    };
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const QRegularExpression &prefix : prefixes) {
            const QRegularExpressionMatch m = prefix.match(reason);
            if (m.hasMatch() && m.capturedLength() > 0) {
                reason = reason.mid(m.capturedLength());
                stripped = true;
            }
        }
    }
    static const QRegularExpression saxPlace(
        QStringLiteral("systemId: [^;]*; lineNumber: (\\d+); columnNumber: (\\d+);\\s*"));
    reason.replace(saxPlace, QStringLiteral("riga \\1, colonna \\2: "));
    static const QRegularExpression filePlace(QStringLiteral("(file:)?/\\S*?:(\\d+):(\\d+):\\s*"));
    reason.replace(filePlace, QStringLiteral("riga \\2, colonna \\3: "));
    static const QRegularExpression anyFile(QStringLiteral("(file:)?/\\S*/(input\\.fo|output\\.pdf)"));
    reason.replace(anyFile, QStringLiteral("\\2"));
    static const QRegularExpression position(QStringLiteral("\\s*\\(See position \\d+:\\d+\\)"));
    reason.remove(position);
    reason = reason.simplified();
    if (reason.endsWith(QLatin1Char('>')))
        reason.chop(1);
    return reason;
}

// Java options for one short run: the quick compiler only and the simple collector (a render
// is over long before the optimising compiler or a parallel collector would pay off), no
// performance-data file, and the classes of FOP from an archive kept in the user's cache folder
// (class-data sharing), written by the first run.
const char *const kJavaOptions = "-XX:TieredStopAtLevel=1 -XX:+UseSerialGC -XX:-UsePerfData -Xshare:auto";

// A run that reads the archive keeps the Java machine's class-data log in this file of its work
// folder: the machine refuses an archive of another Java version or build, or one with a damaged
// header, without a word on its output, only in that log.
const char *const kClassDataLog = "class-data.log";

// What the Java machine says about the archive; the outcomes of a run are told by these texts.
namespace javaSays {
// In the class-data log, for every refusal (another version or build, a wrong header, a changed
// class path); the run goes on without the archive.
const QByteArray archiveRefused = QByteArrayLiteral("UseSharedSpaces:");
// On the output, for the refusals it reports there as well ("[warning][cds,dynamic] Unable to use
// shared archive. The top archive failed to load: ...").
const QByteArray archiveWarning = QByteArrayLiteral("[cds");
// On the output when the machine stops over the archive, one it cannot write (no rights, no room)
// say: the whole run fails.
const QByteArray archiveFailed = QByteArrayLiteral("An error has occurred while processing the shared archive file");
// On the output of a machine that crashed; its exit status says so too, as the launcher becomes Java.
const QByteArray machineCrashed = QByteArrayLiteral("A fatal error has been detected by the Java Runtime Environment");
} // namespace javaSays

// The archive of FOP's classes; "" when there is no cache folder or its name would not survive
// the launcher script, which splits the options at blanks.
QString classArchive()
{
    // One archive for every program of the user that renders through this engine: it depends only
    // on the Java machine and FOP's class path, which the Java machine checks before using it.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString folder = cache.isEmpty() ? QString() : cache + QStringLiteral("/foengine");
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:@%=-]+$"));
    if (folder.isEmpty() || !plain.match(folder).hasMatch())
        return QString();
    return folder + QStringLiteral("/fop-classes.jsa");
}

// Whether a file can be made in `folder` (made first when missing): a run told to write an archive
// where it cannot fails whole and has to be repeated, so the rights, a read-only disk or a file in
// the folder's place are found out before it.
bool canWriteIn(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QTemporaryFile probe(folder + QStringLiteral("/probe-XXXXXX"));
    return probe.open();
}

// Archives of runs that were killed while they wrote one: older than the longest run, so no run
// is still writing them.
void removeStaleArchives(const QString &archive)
{
    const QFileInfo info(archive);
    const QDateTime limit = QDateTime::currentDateTime().addMSecs(-qint64(kFopTimeoutMs) - 60000);
    const QFileInfoList found =
        QDir(info.absolutePath()).entryInfoList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : found) {
        if (f.lastModified() < limit)
            QFile::remove(f.absoluteFilePath());
    }
}

struct FopRun {
    QString processError; // FOP could not be started or did not finish in time
    bool succeeded = false;
    bool crashed = false; // the Java machine itself failed
    QByteArray output;
};

// Waits for FOP to end; false when it did not end in time. On the thread of the application's event
// loop that loop runs meanwhile for everything but the user's input: the windows stay painted during
// a render of seconds, and a click or a key waits for its end.
bool waitForEnd(QProcess &process, int timeoutMs)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return process.waitForFinished(timeoutMs);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return process.state() == QProcess::NotRunning;
}

FopRun runFopOnce(const QString &fop, const QString &workDir, const QStringList &arguments, const QString &javaOptions)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Debian's launcher reads JAVA_ARGS, FOP's own FOP_OPTS; options the user set come after ours and win.
    for (const QString &name : {QStringLiteral("JAVA_ARGS"), QStringLiteral("FOP_OPTS")})
        environment.insert(name, (javaOptions + QLatin1Char(' ') + environment.value(name)).trimmed());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(workDir);
    // The renderer ends with the program that started it: one killed mid-render leaves no renderer
    // writing on into a folder nobody owns. The launcher script hands the signal on to the Java
    // machine it becomes (exec).
    const pid_t program = ::getpid();
    process.setChildProcessModifier([program] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != program) // the program was gone before the signal was asked for
            ::_exit(127);
    });
    process.start(fop, arguments);
    FopRun run;
    if (!process.waitForStarted()) {
        // Qt's reason is English and names no file the doctor knows: say what to look at instead.
        run.processError = QStringLiteral("impossibile avviare Apache FOP (") + fop
            + QStringLiteral("): il programma manca o non si può eseguire");
        return run;
    }
    if (!waitForEnd(process, kFopTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.processError = QStringLiteral("Apache FOP non ha finito entro %1 minuti").arg(kFopTimeoutMs / 60000);
        return run;
    }
    run.output = process.readAll();
    run.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.crashed = process.exitStatus() != QProcess::NormalExit || run.output.contains(javaSays::machineCrashed);
    return run;
}

// Runs FOP with the options above. With an archive: one that crashes the Java machine (damaged)
// or stops it is removed and the run repeated without it; one the machine refuses (stale after a Java or FOP
// update, a damaged header) is removed after the run, so that the next render writes a new one.
// Without one, the run writes one under a name of its own, put in place only after a clean run;
// where none can be written, the run goes without.
FopRun runFop(const QString &fop, const QString &workDir, const QStringList &arguments)
{
    const QString options = QString::fromLatin1(kJavaOptions);
    const auto runWithout = [&] { return runFopOnce(fop, workDir, arguments, options); };
    const QString archive = classArchive();
    if (archive.isEmpty())
        return runWithout();

    if (QFileInfo::exists(archive)) {
        const QString log = QString::fromLatin1(kClassDataLog); // the run's working folder is its work folder
        FopRun run = runFopOnce(fop, workDir, arguments,
                                options + QStringLiteral(" -XX:SharedArchiveFile=") + archive
                                    + QStringLiteral(" -Xlog:cds=info:file=") + log);
        if (run.crashed || (!run.succeeded && run.output.contains(javaSays::archiveFailed))) {
            QFile::remove(archive);
            return runWithout();
        }
        QFile logFile(QDir(workDir).filePath(log));
        if (run.output.contains(javaSays::archiveWarning)
            || (logFile.open(QIODevice::ReadOnly) && logFile.readAll().contains(javaSays::archiveRefused)))
            QFile::remove(archive);
        return run;
    }

    // An archive this process could not write (no room, or the machine crashed writing it) is not
    // tried again by it.
    static std::mutex refusedLock;
    static QSet<QString> refused;
    {
        const std::lock_guard<std::mutex> lock(refusedLock);
        if (refused.contains(archive))
            return runWithout();
    }
    if (!canWriteIn(QFileInfo(archive).absolutePath()))
        return runWithout();
    removeStaleArchives(archive);
    const QString fresh = QStringLiteral("%1.%2").arg(archive).arg(QCoreApplication::applicationPid())
        + QStringLiteral(".") + QFileInfo(workDir).fileName();
    const FopRun run = runFopOnce(fop, workDir, arguments, options + QStringLiteral(" -XX:ArchiveClassesAtExit=") + fresh);
    if (run.succeeded && QFileInfo(fresh).size() > 0
        && std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(archive).constData()) == 0)
        return run;
    QFile::remove(fresh);
    if (run.crashed || (!run.succeeded && run.output.contains(javaSays::archiveFailed))) {
        {
            const std::lock_guard<std::mutex> lock(refusedLock);
            refused.insert(archive);
        }
        return runWithout();
    }
    return run;
}

AutomationError cannotWrite(const QString &pdfPath, const QString &reason)
{
    return AutomationError(QStringLiteral("impossibile scrivere il file \"%1\": %2").arg(pdfPath, reason));
}

QString withReason(const QString &what, const QByteArray &output)
{
    const QString reason = renderFailureReason(output);
    return reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
}

class FoEngine : public MethodTableDispatch {
public:
    FoEngine()
    {
        addMethod(QStringLiteral("RenderToPath"), [](OleArgs &args) {
            foengine::renderToPath(arg(args, 0).toString(), arg(args, 1).toString());
            return OleVariant();
        });
    }
};

} // namespace

namespace foengine {

QString fopConfiguration(const QString &fontDirectory)
{
    QString fonts;
    const QDir dir(fontDirectory);
    for (const FontFamily &family : families()) {
        const struct {
            QString suffix;
            const char *style;
            const char *weight;
        } faces[] = {{QString(), "normal", "normal"},
                     {family.boldSuffix, "normal", "bold"},
                     {family.italicSuffix, "italic", "normal"},
                     {family.boldItalicSuffix, "italic", "bold"}};
        for (const auto &face : faces) {
            const QString file = dir.filePath(family.file + face.suffix + QStringLiteral(".ttf"));
            if (!QFileInfo::exists(file))
                continue;
            fonts += QStringLiteral("<font kerning=\"yes\" embedding-mode=\"subset\" embed-url=\"%1\">")
                         .arg(xmlEscaped(QUrl::fromLocalFile(file).toString()));
            for (const QString &name : family.names) {
                fonts += QStringLiteral("<font-triplet name=\"%1\" style=\"%2\" weight=\"%3\"/>")
                             .arg(xmlEscaped(name), QLatin1String(face.style), QLatin1String(face.weight));
                // FOP also asks for "oblique" where the FO says so.
                if (QLatin1String(face.style) == QLatin1String("italic"))
                    fonts += QStringLiteral("<font-triplet name=\"%1\" style=\"oblique\" weight=\"%2\"/>")
                                 .arg(xmlEscaped(name), QLatin1String(face.weight));
            }
            fonts += QStringLiteral("</font>");
        }
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<fop version=\"1.0\"><strict-configuration>false</strict-configuration>"
                          "<renderers><renderer mime=\"application/pdf\"><fonts>%1</fonts></renderer></renderers>"
                          "</fop>\n")
        .arg(fonts);
}

void renderToPath(const QString &foText, const QString &pdfPath)
{
    if (pdfPath.trimmed().isEmpty())
        throw AutomationError(QStringLiteral("nessun nome per il file PDF"));
    // An empty text is what a failed conversion leaves: say so rather than let FOP parse nothing.
    if (foText.trimmed().isEmpty())
        throw AutomationError(QStringLiteral("il documento da impaginare (XSL-FO) è vuoto"));
    const QString fop = QStandardPaths::findExecutable(QStringLiteral("fop"));
    if (fop.isEmpty())
        throw AutomationError(QStringLiteral("Apache FOP (fop) non è installato"));

    // A name that cannot be written is told now, not after the render.
    if (const QString refusal = saveRefusal(pdfPath); !refusal.isEmpty())
        throw cannotWrite(pdfPath, refusal);

    // A folder of its own, which a later render removes should this process be killed meanwhile.
    const WorkFolder work(QString::fromLatin1(kWorkFolderPrefix));
    if (!work.isValid())
        throw AutomationError(QStringLiteral("impossibile creare una cartella temporanea: ") + failureReason(work.error()));
    const QString foFile = work.filePath(QStringLiteral("input.fo"));
    const QString configFile = work.filePath(QStringLiteral("fop.xconf"));
    const QString outFile = work.filePath(QStringLiteral("output.pdf"));
    QString error;
    if (saveWholeFile(foFile, foBytes(foText), &error) != SaveResult::Saved
        || saveWholeFile(configFile, fopConfiguration(QString::fromLatin1(kDejaVuDirectory)).toUtf8(), &error) != SaveResult::Saved)
        throw AutomationError(QStringLiteral("impossibile scrivere i file temporanei: ") + error);

    const FopRun run = runFop(fop, work.path(),
                              {QStringLiteral("-q"), QStringLiteral("-c"), configFile, QStringLiteral("-fo"), foFile,
                               QStringLiteral("-pdf"), outFile});
    if (!run.processError.isEmpty())
        throw AutomationError(run.processError);
    if (run.crashed)
        throw AutomationError(QStringLiteral("Apache FOP si è interrotto per un errore della macchina Java"));
    if (!run.succeeded)
        throw AutomationError(withReason(QStringLiteral("Apache FOP non ha potuto impaginare il documento"), run.output));
    QFile pdf(outFile);
    if (pdf.size() <= 0 || !pdf.open(QIODevice::ReadOnly))
        throw AutomationError(withReason(QStringLiteral("Apache FOP non ha scritto il PDF"), run.output));
    const QByteArray bytes = pdf.readAll();
    if (pdf.error() != QFileDevice::NoError || bytes.size() != pdf.size())
        throw AutomationError(QStringLiteral("impossibile leggere il PDF scritto da Apache FOP"));

    // The finished file replaces the target only now and only whole, so a failure never leaves a
    // partial PDF there nor takes an earlier one away.
    if (saveWholeFile(pdfPath, bytes, &error) != SaveResult::Saved)
        throw cannotWrite(pdfPath, error);
}

} // namespace foengine

void registerFoEngine()
{
    automation::registerProgId(QStringLiteral("FOEngine.1.0"), [] { return std::make_shared<FoEngine>(); });
}

} // namespace platform
