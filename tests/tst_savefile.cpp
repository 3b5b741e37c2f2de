// platform::commitSaveFile and saveWholeFile: a file is replaced only by a complete new one, also on a full disk.
#include "filesizelimit.h"
#include "platform/savefile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TstSaveFile : public QObject {
    Q_OBJECT
private slots:
    void commitUnderLimit_data();
    void commitUnderLimit();
};

void TstSaveFile::commitUnderLimit_data()
{
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<int>("payload");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<bool>("whole"); // through saveWholeFile rather than a QSaveFile of the test's own
    // Small writes stay in the device's buffer: only the final flush meets the full disk.
    for (const bool whole : {false, true}) {
        const char *how = whole ? ", saveWholeFile" : ", commitSaveFile";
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

    // 0: committed; 1: refused with a reason; 2: refused without one; 3: cannot open; 4: short write.
    const int code = filesizelimit::runLimited(2048, [&] {
        QString error;
        if (whole) {
            const platform::SaveResult result = platform::saveWholeFile(path, fresh, &error);
            return result == platform::SaveResult::Saved ? 0 : result == platform::SaveResult::OpenFailed ? 3 : error.isEmpty() ? 2 : 1;
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 3;
        if (file.write(fresh) != fresh.size())
            return 4;
        if (platform::commitSaveFile(file, &error))
            return 0;
        return error.isEmpty() ? 2 : 1;
    });
    QCOMPARE(code, committed ? 0 : 1);
    if (committed)
        QCOMPARE(filesizelimit::bytesOf(path), fresh);
    else
        QCOMPARE(filesizelimit::bytesOf(path), earlierFile ? earlier : QByteArray("<missing>"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), earlierFile || committed ? QStringList{QStringLiteral("out.dat")} : QStringList());
}

QTEST_GUILESS_MAIN(TstSaveFile)
#include "tst_savefile.moc"
