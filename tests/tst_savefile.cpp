// platform::SaveFile and saveWholeFile: a file is replaced only by a complete new one, also on a full disk;
// a file that cannot be written is told in Italian, whatever the language of Qt's own texts. The
// writers built on them (workbook, summary XML, PDF, the host folders' writer) replace files of
// the longest names and tell why an existing file cannot be replaced.
#include "bridge/tools.h"
#include "filesizelimit.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/foengine.h"
#include "platform/savefile.h"
#include "platform/xls/workbook.h"
#include "platform/xmldocument.h"
#include "xlsreadback.h"

#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The writers that save through platform::SaveFile, each with the extension of its files.
const QStringList kWriters = {QStringLiteral("workbook"), QStringLiteral("summary XML"), QStringLiteral("PDF"),
                              QStringLiteral("host folders' writer")};

QString extensionOf(const QString &writer)
{
    return writer == QLatin1String("workbook") ? QStringLiteral(".xls") : writer == QLatin1String("PDF") ? QStringLiteral(".pdf")
                                                                                                        : QStringLiteral(".xml");
}

bool canRender() { return !QStandardPaths::findExecutable(QStringLiteral("fop")).isEmpty(); }

// Saves a document holding `text` with the writer; the message of a failure, or an empty text.
QString saveWith(const QString &writer, const QString &path, const QString &text)
{
    try {
        if (writer == QLatin1String("workbook")) {
            platform::xls::Workbook book;
            book.setCellText(1, 1, text);
            book.save(path);
        } else if (writer == QLatin1String("summary XML")) {
            platform::XmlDocument doc;
            doc.createRoot(QStringLiteral("riepilogo")).addChild(QStringLiteral("testo"), text);
            doc.saveToFile(path);
        } else if (writer == QLatin1String("PDF")) {
            platform::foengine::renderToPath(
                QStringLiteral("<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
                               "<fo:simple-page-master master-name=\"p\"><fo:region-body/></fo:simple-page-master>"
                               "</fo:layout-master-set><fo:page-sequence master-reference=\"p\">"
                               "<fo:flow flow-name=\"xsl-region-body\"><fo:block>%1</fo:block></fo:flow>"
                               "</fo:page-sequence></fo:root>")
                    .arg(text),
                path);
        } else {
            tools::take_last_error();
            if (!tools::memowrit(path, text))
                return tools::take_last_error();
        }
    } catch (const platform::Exception &e) {
        return e.message();
    }
    return QString();
}

// The text the saved document holds, as an independent reader finds it.
QString readBack(const QString &writer, const QString &path)
{
    if (writer == QLatin1String("workbook")) {
        const xlsreadback::Result r = xlsreadback::readWithXlrd(path);
        const QJsonArray cells = xlsreadback::cells(r, 0);
        return r.ok && cells.size() == 1 ? cells.at(0).toArray().at(3).toString() : r.problem;
    }
    if (writer == QLatin1String("host folders' writer"))
        return platform::fromLatin1Bytes(testsupport::fileBytes(path));
    QProcess reader;
    if (writer == QLatin1String("summary XML"))
        reader.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/riepilogo/testo)"), path});
    else
        reader.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
}

// Everything a folder holds, hidden files included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TstSaveFile : public QObject {
    Q_OBJECT
private slots:
    void commitUnderLimit_data();
    void commitUnderLimit();
    void refusedFile_data();
    void refusedFile();
    void devicesAndPipesAreWrittenInPlace();
    void killedWhileSaving();
    void longNamesSavedTwice_data();
    void longNamesSavedTwice();
    void existingFileThatMayNotBeReplaced_data();
    void existingFileThatMayNotBeReplaced();
};

void TstSaveFile::commitUnderLimit_data()
{
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<int>("payload");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<bool>("whole"); // through saveWholeFile rather than a SaveFile of the test's own
    // The limit stands for a full disk: the write that meets it comes back short, and the one after
    // it tells why.
    for (const bool whole : {false, true}) {
        const char *how = whole ? ", saveWholeFile" : ", SaveFile";
        QTest::addRow("small file meets the limit, earlier file%s", how) << true << 3000 << false << whole;
        QTest::addRow("small file meets the limit, no earlier file%s", how) << false << 3000 << false << whole;
        if (whole)
            QTest::addRow("large write meets the limit%s", how) << true << 200000 << false << whole;
        QTest::addRow("fits%s", how) << true << 1000 << true << whole;
    }
}

void TstSaveFile::commitUnderLimit()
{
    QFETCH(bool, earlierFile);
    QFETCH(int, payload);
    QFETCH(bool, committed);
    QFETCH(bool, whole);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.dat"));
    const QByteArray earlier(2500, 'e');
    if (earlierFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(earlier), earlier.size());
    }
    const QByteArray fresh(payload, 'n');

    // 0: committed; 1: refused with the reason of a file too large; 2: refused without a reason;
    // 3: cannot open; 4: short write; 5: refused with another reason.
    const int code = filesizelimit::runLimited(2048, [&] {
        QString error;
        if (whole) {
            const platform::SaveResult result = platform::saveWholeFile(path, fresh, &error);
            if (result != platform::SaveResult::WriteFailed)
                return result == platform::SaveResult::Saved ? 0 : 3;
            return error.isEmpty() ? 2 : error == QStringLiteral("il file supera la dimensione consentita") ? 1 : 5;
        }
        platform::SaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 3;
        // Written piece by piece, as the workbook is.
        for (qsizetype at = 0; at < fresh.size(); at += 512)
            if (file.write(fresh.mid(at, 512)) < 0)
                break;
        if (file.commit())
            return 0;
        error = file.errorString();
        return error.isEmpty() ? 2 : error == QStringLiteral("il file supera la dimensione consentita") ? 1 : 5;
    });
    QCOMPARE(code, committed ? 0 : 1);
    if (committed)
        QCOMPARE(filesizelimit::bytesOf(path), fresh);
    else
        QCOMPARE(filesizelimit::bytesOf(path), earlierFile ? earlier : QByteArray("<missing>"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), earlierFile || committed ? QStringList{QStringLiteral("out.dat")} : QStringList());
}

void TstSaveFile::refusedFile_data()
{
    QTest::addColumn<QString>("where"); // the folder, under the test's own, and the file's name
    QTest::addColumn<bool>("readOnly"); // the folder may not be written
    QTest::addColumn<QString>("reason");
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".dat");
    // Qt's own texts of the system's errors in English and in Italian: the reason is Italian in both.
    for (const bool italianQt : {false, true}) {
        const char *qt = italianQt ? ", Qt in Italian" : "";
        QTest::addRow("missing folder%s", qt) << QStringLiteral("manca/out.dat") << false << QStringLiteral("la cartella non esiste");
        QTest::addRow("a file in place of the folder%s", qt) << QStringLiteral("file/out.dat") << false
                                                              << QStringLiteral("la cartella non esiste");
        // A name the system refuses is told before anything is written.
        QTest::addRow("name too long%s", qt) << longName << false << QStringLiteral("il nome del file è troppo lungo");
        QTest::addRow("read-only folder%s", qt) << QStringLiteral("out.dat") << true
                                                 << QStringLiteral("non si hanno i permessi per scrivere in quella cartella");
    }
}

void TstSaveFile::refusedFile()
{
    QFETCH(QString, where);
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    QTranslator italian;
    if (QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("Qt in Italian"))) {
        QVERIFY(italian.load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&italian);
        QVERIFY(qt_error_string(ENOENT) != QLatin1String("No such file or directory"));
    }
    QTemporaryDir dir;
    QFile notAFolder(dir.filePath(QStringLiteral("file")));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QString path = dir.filePath(where);
    QString error;
    platform::SaveResult result;
    {
        std::optional<testsupport::ReadOnlyFolder> locked;
        if (readOnly)
            locked.emplace(dir.path());
        result = platform::saveWholeFile(path, QByteArrayLiteral("contenuto"), &error);
    }
    QCoreApplication::removeTranslator(&italian);
    // The file could not be made under that name: no file, nothing left beside it.
    QCOMPARE(result, platform::SaveResult::OpenFailed);
    QCOMPARE(error, reason);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
}

// A device or a pipe cannot be replaced: it gets the bytes themselves, exactly those, and a
// device that refuses them is told with its reason.
void TstSaveFile::devicesAndPipesAreWrittenInPlace()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("tubo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QProcess reader;
    reader.start(QStringLiteral("cat"), {fifo});
    QVERIFY(reader.waitForStarted());
    const QByteArray bytes("contenuto\n", 10);
    QString error;
    QCOMPARE(platform::saveWholeFile(fifo, bytes, &error), platform::SaveResult::Saved);
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(reader.readAllStandardOutput(), bytes);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("tubo")});

    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    QCOMPARE(platform::saveWholeFile(QStringLiteral("/dev/full"), bytes, &error), platform::SaveResult::WriteFailed);
    QCOMPARE(error, QStringLiteral("spazio esaurito sul disco"));
}

// A process killed halfway through a save leaves the earlier file as it was and, where the file
// system makes unnamed files, nothing else.
void TstSaveFile::killedWhileSaving()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registro.csv"));
    QVERIFY(platform::saveWholeFile(path, "precedente") == platform::SaveResult::Saved);
    const int code = filesizelimit::runLimited(1 << 30, [&] {
        platform::SaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(100000, 'n')) != 100000)
            return 1;
        ::raise(SIGKILL);
        return 2;
    });
    QCOMPARE(code, -1);
    QCOMPARE(filesizelimit::bytesOf(path), QByteArray("precedente"));
    const int unnamed = ::open(QFile::encodeName(dir.path()).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamed < 0)
        QSKIP("the file system makes no unnamed files: the file written beside has a name");
    ::close(unnamed);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("registro.csv")});
}

void TstSaveFile::longNamesSavedTwice_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("base"); // the name before the writer's four-byte extension
    QTest::addColumn<QString>("refusal"); // what a refused name is told with; empty: saved
    for (const QString &writer : kWriters) {
        const QByteArray w = writer.toUtf8();
        // 250 bytes with the extension, in one-byte and in two-byte characters; the longest name
        // the system takes (255 bytes); one byte more.
        QTest::addRow("%s, 250 bytes of v", w.constData()) << writer << QString(246, QLatin1Char('v')) << QString();
        QTest::addRow("%s, 250 bytes of \u00e0", w.constData()) << writer << QString(123, QChar(0x00E0)) << QString();
        QTest::addRow("%s, 255 bytes", w.constData()) << writer << QString(251, QLatin1Char('v')) << QString();
        // The host folders' writer records the one text it has for a name the system refuses.
        QTest::addRow("%s, 256 bytes", w.constData())
            << writer << QString(252, QLatin1Char('v'))
            << (writer == QLatin1String("host folders' writer") ? QStringLiteral("tools.memowrit(): filename non corretto (")
                                                                : QStringLiteral("il nome del file è troppo lungo"));
    }
}

// A file of a long name is saved, and saved again over the first one, leaving nothing beside it.
void TstSaveFile::longNamesSavedTwice()
{
    QFETCH(QString, writer);
    QFETCH(QString, base);
    QFETCH(QString, refusal);
    if (writer == QLatin1String("PDF") && !canRender())
        QSKIP("Apache FOP is not installed");
    QTemporaryDir dir;
    const QString name = base + extensionOf(writer);
    const QString path = dir.filePath(name);
    if (!refusal.isEmpty()) {
        const QString message = saveWith(writer, path, QStringLiteral("primo"));
        QVERIFY2(message.contains(refusal), qPrintable(message));
        QCOMPARE(entriesOf(dir.path()), QStringList());
        return;
    }
    for (const QString &text : {QStringLiteral("primo salvataggio"), QStringLiteral("secondo salvataggio")}) {
        const QString message = saveWith(writer, path, text);
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(readBack(writer, path), text);
        QCOMPARE(entriesOf(dir.path()), QStringList{name});
    }
}

void TstSaveFile::existingFileThatMayNotBeReplaced_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("reason");
    for (const QString &writer : kWriters) {
        // The host folders' writer records one text whatever the reason.
        if (writer == QLatin1String("host folders' writer"))
            continue;
        const QByteArray w = writer.toUtf8();
        QTest::addRow("%s, read-only disk", w.constData()) << writer << "read-only disk" << "il disco è di sola lettura";
        QTest::addRow("%s, unchangeable file", w.constData())
            << writer << "unchangeable file" << "non si hanno i permessi per scrivere su quel file";
        QTest::addRow("%s, folder in its place", w.constData()) << writer << "folder" << "esiste una cartella con quel nome";
    }
}

// An existing file that the system will not let be replaced is told with the system's reason, and
// stays as it was.
void TstSaveFile::existingFileThatMayNotBeReplaced()
{
    QFETCH(QString, writer);
    QFETCH(QString, place);
    QFETCH(QString, reason);
    if (writer == QLatin1String("PDF") && !canRender())
        QSKIP("Apache FOP is not installed");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("cartella"));
    QVERIFY(QDir().mkpath(folder));
    const QString name = QStringLiteral("riepilogo") + extensionOf(writer);
    const QString path = folder + QLatin1Char('/') + name;
    if (place == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path + QStringLiteral("/dentro")));
    } else {
        const QString message = saveWith(writer, path, QStringLiteral("precedente"));
        QVERIFY2(message.isEmpty(), qPrintable(message));
    }
    const QByteArray before = filesizelimit::bytesOf(path);
    QString message;
    {
        std::optional<testsupport::ReadOnlyMount> mounted;
        std::optional<testsupport::ImmutableFile> locked;
        if (place == QLatin1String("read-only disk")) {
            mounted.emplace(folder);
            if (!mounted->refused().isEmpty())
                QSKIP(qPrintable(QStringLiteral("no read-only mount: ") + mounted->refused()));
        } else if (place == QLatin1String("unchangeable file")) {
            locked.emplace(path);
            if (!locked->refused().isEmpty())
                QSKIP(qPrintable(QStringLiteral("no unchangeable file: ") + locked->refused()));
        }
        message = saveWith(writer, path, QStringLiteral("nuovo"));
    }
    QVERIFY2(message.contains(QStringLiteral("\"") + path + QStringLiteral("\": ") + reason), qPrintable(message));
    QCOMPARE(filesizelimit::bytesOf(path), before);
    QCOMPARE(entriesOf(folder), QStringList{name});
}

QTEST_GUILESS_MAIN(TstSaveFile)
#include "tst_savefile.moc"
