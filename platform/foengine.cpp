#include "platform/foengine.h"

#include "platform/automation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace platform {
namespace {

constexpr int kFopTimeoutMs = 5 * 60 * 1000;
const char *const kDejaVuDirectory = "/usr/share/fonts/truetype/dejavu";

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

QString lastLines(const QByteArray &output, int count)
{
    QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n')).trimmed();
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
    const QString prefix = QStringLiteral("FOEngine.RenderToPath(%1): ").arg(pdfPath);
    if (pdfPath.trimmed().isEmpty())
        throw AutomationError(prefix + QStringLiteral("no output path"));
    const QString fop = QStandardPaths::findExecutable(QStringLiteral("fop"));
    if (fop.isEmpty())
        throw AutomationError(prefix + QStringLiteral("Apache FOP (fop) is not installed"));

    QTemporaryDir work;
    if (!work.isValid())
        throw AutomationError(prefix + QStringLiteral("cannot create a temporary folder"));
    const QString foFile = work.filePath(QStringLiteral("input.fo"));
    const QString configFile = work.filePath(QStringLiteral("fop.xconf"));
    const QString outFile = work.filePath(QStringLiteral("output.pdf"));
    {
        QFile fo(foFile);
        QFile config(configFile);
        if (!fo.open(QIODevice::WriteOnly) || fo.write(foBytes(foText)) < 0 || !config.open(QIODevice::WriteOnly)
            || config.write(fopConfiguration(QString::fromLatin1(kDejaVuDirectory)).toUtf8()) < 0)
            throw AutomationError(prefix + QStringLiteral("cannot write the temporary files"));
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(work.path());
    process.start(fop, {QStringLiteral("-q"), QStringLiteral("-c"), configFile, QStringLiteral("-fo"), foFile,
                        QStringLiteral("-pdf"), outFile});
    if (!process.waitForStarted())
        throw AutomationError(prefix + QStringLiteral("cannot start fop: ") + process.errorString());
    if (!process.waitForFinished(kFopTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw AutomationError(prefix + QStringLiteral("fop did not finish"));
    }
    const QByteArray output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw AutomationError(prefix + QStringLiteral("fop failed: ") + lastLines(output, 8));
    if (QFileInfo(outFile).size() <= 0)
        throw AutomationError(prefix + QStringLiteral("fop wrote no PDF: ") + lastLines(output, 8));

    // The finished file replaces the target only now, so a failure never leaves a partial PDF there.
    QFile::remove(pdfPath);
    if (!QFile::copy(outFile, pdfPath))
        throw AutomationError(prefix + QStringLiteral("cannot write the PDF"));
}

} // namespace foengine

void registerFoEngine()
{
    automation::registerProgId(QStringLiteral("FOEngine.1.0"), [] { return std::make_shared<FoEngine>(); });
}

} // namespace platform
