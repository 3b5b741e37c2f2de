// Cost of a registry switch read: with the file unchanged (a stat) and with a parse at every read.
#include "platform/registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using namespace platform;

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registry.reg"));
    QByteArray text("Windows Registry Editor Version 5.00\r\n");
    for (int k = 0; k < 200; ++k) {
        text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor" + QByteArray::number(k) + "\\Product]\r\n";
        for (int v = 0; v < 5; ++v)
            text += "\"value" + QByteArray::number(v) + "\"=\"some text of a value\"\r\n";
    }
    text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow]\r\n\"debug\"=\"no\"\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(text);
    f.close();
    // An old stamp, as a file that has not just been written.
    const timespec old[2] = {{1577836800, 0}, {1577836800, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0);
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(path));

    const QString key = QStringLiteral("SOFTWARE\\Kelvardine-Fennrow\\");
    const QString name = QStringLiteral("debug");
    constexpr int cachedReads = 200000;
    constexpr int parsedReads = 2000;

    const auto timeReads = [&](int count) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i)
            registry::readString(RegistryRoot::LocalMachine, key, name);
        return double(t.nsecsElapsed()) / count / 1000.0;
    };
    // Just after a change the stamp cannot be trusted yet (coarse file-system clock): content compared.
    registry::readString(RegistryRoot::LocalMachine, key, name);
    const double recentUs = timeReads(parsedReads);
    QThread::msleep(2100);
    registry::readString(RegistryRoot::LocalMachine, key, name);
    const double cachedUs = timeReads(cachedReads);

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < parsedReads; ++i) {
        registry::invalidateCache();
        registry::readString(RegistryRoot::LocalMachine, key, name);
    }
    const double parsedUs = double(t.nsecsElapsed()) / parsedReads / 1000.0;

    std::printf("registry file: %lld bytes, 201 keys, 1001 values\n", qlonglong(text.size()));
    std::printf("read, file unchanged: %.2f us\n", cachedUs);
    std::printf("read, file changed less than 2 s ago: %.2f us\n", recentUs);
    std::printf("read with a parse:    %.2f us\n", parsedUs);
    return 0;
}
