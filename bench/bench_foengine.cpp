// One summary rendered to PDF through FOEngine, next to plain `fop -fo x.fo -pdf y.pdf` on the
// same XSL-FO, alternated in one run: wall time and CPU time (of the renderer processes) of each,
// and the ratios ours / plain; and a first render, which writes the class archive into an empty
// cache folder, against a later one. The archives go to cache folders inside the bench's own
// temporary folder.
#include "platform/automation.h"
#include "platform/foengine.h"
#include "platform/xdom.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A summary of eligible patients shaped as the program writes it: 30 categories by 6 age bands.
QString summaryXml()
{
    // Each pair is a band code and its description; the codes are reused as the Nome of every
    // category's cells, so the six cells per category match the six bands declared in Fasce.
    static const char *const bands[][2] = {{"F1", "0-17"},  {"F2", "18-59"}, {"F3", "60-64"},
                                           {"F4", "65-74"}, {"F5", "75-84"}, {"F6", "85 e più"}};
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><vaccinabili>"
                                 "<Campagna>Influenza 2025/2026</Campagna><MedicoNome>Niccolò</MedicoNome>"
                                 "<MedicoCognome>D'Angelo</MedicoCognome><MedicoCF>DNGNCL70A01D704X</MedicoCF>"
                                 "<Stampato>15/11/2025</Stampato><Fasce>");
    for (const auto &band : bands)
        xml += QStringLiteral("<Fascia Code=\"%1\" Desc=\"%2\"/>").arg(QLatin1String(band[0]), QString::fromUtf8(band[1]));
    xml += QStringLiteral("</Fasce>");
    // The loop makes 31 passes: c from 0 to 29 writes the categories C0 to C29, and the last pass
    // (c == 30) writes the TOT row, so there are 31 Categoria elements of six cells each.
    for (int c = 0; c <= 30; ++c) {
        xml += c < 30 ? QStringLiteral("<Categoria Code=\"C%1\" Nome=\"Categoria di eleggibilità n. %1 – età ≥ 65\">").arg(c)
                      : QStringLiteral("<Categoria Code=\"TOT\" Nome=\"Totale\">");
        // Cell values are (c * 7 + b * 13) % 50, so always 0 to 49; for example category 3, band 2
        // gives (21 + 26) % 50 = 47. They depend only on the loop counters, so every run renders
        // the same input.
        for (int b = 0; b < 6; ++b)
            xml += QStringLiteral("<Fascia Nome=\"%1\" Value=\"%2\"/>").arg(QLatin1String(bands[b][0])).arg((c * 7 + b * 13) % 50);
        xml += QStringLiteral("</Categoria>");
    }
    return xml + QStringLiteral("</vaccinabili>");
}

// Parses the summary into an XDOM automation object and applies the project's PDF stylesheet;
// either step returning a nonzero status yields an empty string, which main reports as a failure
// to prepare the XSL-FO.
QString foText()
{
    platform::registerXdom();
    const platform::DispatchPtr xdom = platform::automation::createOleObject(QStringLiteral("QRB_XDOM.XDOM"));
    if (xdom->call(QStringLiteral("ParseString"), summaryXml()).toInt() != 0
        || xdom->call(QStringLiteral("ConvertByXsl"), QStringLiteral(ZT_SOURCE_DIR "/xslt/Vaccinabili_to_pdf.xsl")).toInt() != 0)
        return QString();
    return xdom->call(QStringLiteral("xml")).toString();
}

// Adds user and system CPU time of child processes that have ended and been waited for. The
// seconds and microseconds parts are summed separately and then combined.
double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Sample {
    double wall = 0; // seconds
    double cpu = 0;  // seconds of the renderer processes
};

// The sample is the wall time plus the difference in child CPU time across the run. A failed
// render ends the program with status 1, so no median is ever taken over a failed run.
Sample measure(const std::function<bool()> &run)
{
    const double cpu = childCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    if (!run()) {
        std::fprintf(stderr, "a render failed\n");
        std::exit(1);
    }
    return {double(timer.nsecsElapsed()) / 1e9, childCpuSeconds() - cpu};
}

// "yes" when pdffonts lists fonts and every one is embedded.
QString fontsEmbedded(const QString &pdf)
{
    // pdffonts gets at most 60 s; a timeout or nonzero exit gives the "unknown" answer. The first
    // two output lines are the column header and the dashed rule, hence mid(2).
    QProcess process;
    process.start(QStringLiteral("pdffonts"), {pdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("unknown (pdffonts failed)");
    const QStringList rows = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // A row counts as embedded when a "yes" is followed by two yes/no columns; the first row that
    // does not match gives "no", and no rows at all gives "no fonts".
    static const QRegularExpression embedded(QStringLiteral("\\syes\\s+(yes|no)\\s+(yes|no)\\s"));
    for (const QString &row : rows)
        if (!embedded.match(row).hasMatch())
            return QStringLiteral("no");
    return rows.isEmpty() ? QStringLiteral("no fonts") : QStringLiteral("yes");
}

// Takes the vector by value, so sorting leaves the caller's data alone. An even count averages the
// two middle values: {1, 2, 3, 4} gives 2.5. Since rounds is at least 1, none of the vectors is
// empty here.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi returns 0 for text that is not a number, and qMax lifts that to 1, so "x" gives one
    // round; with no argument, 7.
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
    const QString fop = QStandardPaths::findExecutable(QStringLiteral("fop"));
    if (fop.isEmpty()) {
        std::fprintf(stderr, "Apache FOP (fop) is not installed\n");
        return 1;
    }
    platform::registerFoEngine();
    QTemporaryDir dir;
    // The cache goes inside the temporary folder, so the archive is removed with it; first()
    // points this variable elsewhere only for its own render.
    const QByteArray cache = QFile::encodeName(dir.filePath(QStringLiteral("cache")));
    qputenv("XDG_CACHE_HOME", cache);
    const QString fo = foText();
    const QString foFile = dir.filePath(QStringLiteral("x.fo"));
    QFile file(foFile);
    if (fo.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(fo.toUtf8()) < 0 || !file.flush()) {
        std::fprintf(stderr, "cannot prepare the XSL-FO\n");
        return 1;
    }
    file.close();

    const QString plainPdf = dir.filePath(QStringLiteral("plain.pdf"));
    const QString oursPdf = dir.filePath(QStringLiteral("ours.pdf"));
    // Success needs a normal exit with code 0 within 120 s; a timeout counts as a failure, and
    // measure then ends the program.
    const auto plain = [&] {
        QProcess process;
        process.start(fop, {QStringLiteral("-fo"), foFile, QStringLiteral("-pdf"), plainPdf});
        return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    // An exception from the engine becomes false, so measure reports the failure and exits.
    const auto ours = [&] {
        try {
            platform::foengine::renderToPath(fo, oursPdf);
            return true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return false;
        }
    };

    // A render into a cache folder of its own, still empty: it writes the class archive.
    const auto first = [&](int round) {
        // A folder named after the round, first-0, first-1 and so on, is new and empty on every
        // round. Restoring the shared cache afterwards keeps the next "ours" run on the warm
        // archive.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("first-%1").arg(round))));
        const bool rendered = ours();
        qputenv("XDG_CACHE_HOME", cache);
        return rendered;
    };

    // One untimed run of each fills the disk cache (and whatever the renderer keeps between runs).
    measure(plain);
    measure(ours);
    std::vector<double> plainWall, plainCpu, oursWall, oursCpu, firstWall, firstCpu;
    // Within each round the order is plain, ours, first, so a slow drift of the machine affects
    // all three series alike.
    for (int r = 0; r < rounds; ++r) {
        const Sample p = measure(plain);
        const Sample o = measure(ours);
        const Sample f = measure([&] { return first(r); });
        plainWall.push_back(p.wall);
        plainCpu.push_back(p.cpu);
        oursWall.push_back(o.wall);
        oursCpu.push_back(o.cpu);
        firstWall.push_back(f.wall);
        firstCpu.push_back(f.cpu);
    }
    std::printf("XSL-FO of a summary: %lld bytes; %d rounds, alternated, medians\n",
                qint64(fo.toUtf8().size()), rounds);
    std::printf("plain fop:   wall %.3f s, cpu %.3f s, PDF %lld bytes\n", median(plainWall), median(plainCpu),
                QFileInfo(plainPdf).size());
    std::printf("FOEngine:    wall %.3f s, cpu %.3f s, PDF %lld bytes, every font embedded: %s\n", median(oursWall),
                median(oursCpu), QFileInfo(oursPdf).size(), qPrintable(fontsEmbedded(oursPdf)));
    // A ratio above 1.00 means FOEngine took longer than plain fop.
    std::printf("ratio ours/plain: wall %.2f, cpu %.2f (goal: wall at most 1.00)\n", median(oursWall) / median(plainWall),
                median(oursCpu) / median(plainCpu));
    // The extra time is the difference of the two medians, first render minus later render, which
    // is what writing the archive costs.
    std::printf("first render (writes the archive): wall %.3f s, cpu %.3f s; %.2f s wall more than a later one\n",
                median(firstWall), median(firstCpu), median(firstWall) - median(oursWall));
    return 0;
}
