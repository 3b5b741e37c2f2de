// platform::SaveFile and saveWholeFile: a file is replaced only by a complete new one, also on a full disk;
// a file that cannot be written is told in Italian, whatever the language of Qt's own texts.
#include "filesizelimit.h"
#include "platform/savefile.h"

#include <QDir>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <optional>

class TstSaveFile : public QObject {
    Q_OBJECT
private slots:
    void commitUnderLimit_data();
    void commitUnderLimit();
    void refusedFile_data();
    void refusedFile();
    void refusedTemporaryFolder();
};

void TstSaveFile::commitUnderLimit_data()
{
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<int>("payload");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<bool>("whole"); // through saveWholeFile rather than a SaveFile of the test's own
    // Small writes stay in the device's buffer: only the final flush meets the full disk.
    for (const bool whole : {false, true}) {
        const char *how = whole ? ", saveWholeFile" : ", SaveFile";
        QTest::addRow("buffered tail fails, earlier file%s", how) << true << 3000 << false << whole;
        QTest::addRow("buffered tail fails, no earlier file%s", how) << false << 3000 << false << whole;
        // A large write can come back short without an error: saveWholeFile compares the count.
        if (whole)
            QTest::addRow("write beyond the buffer fails%s", how) << true << 200000 << false << whole;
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
        // A name too long is refused only when the finished file is renamed into place.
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

// A temporary folder that cannot be made (the renderer's) is told in Italian too.
void TstSaveFile::refusedTemporaryFolder()
{
    QTemporaryDir dir;
    QTemporaryDir work(dir.filePath(QStringLiteral("manca/lavoro-XXXXXX")));
    QVERIFY(!work.isValid());
    QCOMPARE(platform::failureReason(work.errorString()), QStringLiteral("la cartella non esiste"));
    // A text that is none of the system's common reasons is not taken for one.
    QCOMPARE(platform::failureReason(QStringLiteral("Unknown error")), QString());
}

QTEST_GUILESS_MAIN(TstSaveFile)
#include "tst_savefile.moc"
