// platform::commitSaveFile: a file is replaced only by a complete new one, also on a full disk.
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
    // Small writes stay in the device's buffer: only the final flush meets the full disk.
    QTest::newRow("buffered tail fails, earlier file") << true << 3000 << false;
    QTest::newRow("buffered tail fails, no earlier file") << false << 3000 << false;
    QTest::newRow("fits") << true << 1000 << true;
}

void TstSaveFile::commitUnderLimit()
{
    QFETCH(bool, earlierFile);
    QFETCH(int, payload);
    QFETCH(bool, committed);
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
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 3;
        if (file.write(fresh) != fresh.size())
            return 4;
        QString error;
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
