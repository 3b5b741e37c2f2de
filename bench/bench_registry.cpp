// Cost of a registry read: with the file unchanged and watched (an empty read of the watch's queue),
// unchanged but named by a relative path (not watchable: a stat per read), the same within 2 s of a
// change (the content compared), with a parse at every read; and the parse of a file holding a key
// nested 16,000 levels deep (refused beyond 512), with the growth of the peak memory.
#include "platform/registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace platform;

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// An old stamp, as a file that has not just been written.
void stampLongAgo(const QString &path)
{
    const timespec old[2] = {{1577836800, 0}, {1577836800, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0);
}

} // namespace

int main()
{
    QTemporaryDir dir;

    // First, while the peak is still low: one key 16,000 levels deep, then an ordinary one.
    const QString deepPath = dir.filePath(QStringLiteral("deep.reg"));
    QStringList levels;
    for (int i = 0; i < 16000; ++i)
        levels << QStringLiteral("k%1").arg(i % 10);
    writeFile(deepPath, (QStringLiteral("Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\%1]\r\n"
                                        "\"v\"=\"deep\"\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\After]\r\n\"v\"=\"read\"\r\n")
                             .arg(levels.join(QLatin1Char('\\'))))
                            .toUtf8());
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(deepPath));
    const long peakBefore = peakKilobytes();
    QElapsedTimer deepTimer;
    deepTimer.start();
    const bool afterRead = registry::readString(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\After"),
                                                QStringLiteral("v"))
        == QStringLiteral("read");
    const double deepMs = double(deepTimer.nsecsElapsed()) / 1e6;
    const long deepGrowth = peakKilobytes() - peakBefore;

    const QString path = dir.filePath(QStringLiteral("registry.reg"));
    QByteArray text("Windows Registry Editor Version 5.00\r\n");
    for (int k = 0; k < 200; ++k) {
        text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor" + QByteArray::number(k) + "\\Product]\r\n";
        for (int v = 0; v < 5; ++v)
            text += "\"value" + QByteArray::number(v) + "\"=\"some text of a value\"\r\n";
    }
    text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow]\r\n\"debug\"=\"no\"\r\n";
    if (!writeFile(path, text))
        return 1;
    stampLongAgo(path);
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(path));

    const QString key = QStringLiteral("SOFTWARE\\Kelvardine-Fennrow\\");
    const QString name = QStringLiteral("debug");
    constexpr int cachedReads = 1000000;
    constexpr int parsedReads = 2000;

    const auto timeReads = [&](int count) {
        registry::readString(RegistryRoot::LocalMachine, key, name);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i)
            registry::readString(RegistryRoot::LocalMachine, key, name);
        return double(t.nsecsElapsed()) / count / 1000.0;
    };
    const double watchedUs = timeReads(cachedReads);

    // The same file named relatively cannot be watched: its stamp is taken at every read, and
    // just after a change, when the stamp cannot be trusted yet (coarse file-system clock), the
    // content is compared as well.
    QDir::setCurrent(dir.path());
    qputenv("ZT_REGISTRY_FILE", "registry.reg");
    writeFile(path, text);
    const double recentUs = timeReads(parsedReads);
    QThread::msleep(2100); // settled: the change is over 2 s old
    const double stampedUs = timeReads(cachedReads / 10);
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(path));

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < parsedReads; ++i) {
        registry::invalidateCache();
        registry::readString(RegistryRoot::LocalMachine, key, name);
    }
    const double parsedUs = double(t.nsecsElapsed()) / parsedReads / 1000.0;

    std::printf("registry file: %lld bytes, 201 keys, 1001 values\n", qlonglong(text.size()));
    std::printf("read, file unchanged, watched (a queue read):   %8.3f us\n", watchedUs);
    std::printf("read, file unchanged, not watchable (a stat):   %8.3f us  (watched / stat = %.2f)\n", stampedUs,
                watchedUs / stampedUs);
    std::printf("read, not watchable, changed less than 2 s ago: %8.3f us\n", recentUs);
    std::printf("read with a parse:                              %8.3f us\n", parsedUs);
    std::printf("file with a key 16,000 levels deep (%lld bytes): parsed in %.1f ms, peak memory +%ld KB, "
                "the key after it %s\n",
                qlonglong(QFileInfo(deepPath).size()), deepMs, deepGrowth, afterRead ? "read" : "NOT READ");
    return 0;
}
