// Lines per second through Tzt_wrap_log.write with the registry switch "log" on and off.
// Each line asks for the switch; it is looked up again only when the registry file changed, which
// the watch on the file tells by an empty read of its queue. A registry file that cannot be watched
// (named by a relative path) is checked by its stamp at each line, and just after a change by its
// content.
#include "bridge/zt_wrap_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {
constexpr int kLines = 100000;

void writeRegistry(const QString &path, const QString &hostDir, const char *log)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZELTRACO.EXE]\r\n"
                              "\"Path\"=\"%1\"\r\n\r\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow\\zt_gate]\r\n"
                              "\"log\"=\"%2\"\r\n")
                   .arg(hostDir, QLatin1String(log))
                   .toUtf8());
}

double linesPerSecond(Tzt_wrap_log &log)
{
    const QString line = QStringLiteral("ole_quenbrik.leggi_attributo(0000001A, cognome) = Rossi;");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kLines; ++i)
        log.write(line);
    return kLines / (timer.nsecsElapsed() / 1e9);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString hostDir = root.path() + QStringLiteral("/host/");
    QDir().mkpath(hostDir);
    QFile::copy(QStringLiteral(ZT_RUNTIME_DIR "/libzorpaapi.so"), hostDir + QStringLiteral("libzorpaapi.so"));
    const QString registry = root.path() + QStringLiteral("/registry.reg");
    qputenv("ZT_REGISTRY_FILE", registry.toLocal8Bit());

    writeRegistry(registry, hostDir, "yes");
    Tzt_wrap_log log;
    QDir().mkpath(hostDir + QStringLiteral("Temp/Log"));
    if (!log.start(QStringLiteral("QUENBRIK_"), hostDir + QStringLiteral("Temp/Log/quenbrik.log"))) {
        std::fprintf(stderr, "the log did not start\n");
        return 1;
    }
    // Settled: the last change of the registry file is over 2 s old.
    QThread::msleep(2100);
    const double on = linesPerSecond(log);
    writeRegistry(registry, hostDir, "no");
    const double offJustEdited = linesPerSecond(log);
    QThread::msleep(2100);
    const double off = linesPerSecond(log);

    QDir::setCurrent(root.path());
    qputenv("ZT_REGISTRY_FILE", "registry.reg");
    writeRegistry(registry, hostDir, "no");
    const double stampJustEdited = linesPerSecond(log);
    QThread::msleep(2100);
    const double stamp = linesPerSecond(log);
    log.stop();

    std::printf("Tzt_wrap_log.write, %d lines each\n", kLines);
    const auto row = [](const char *label, double perSecond) {
        std::printf("  %-52s %10.0f lines/s  %7.3f us/line\n", label, perSecond, 1e6 / perSecond);
    };
    row("log on", on);
    row("log off", off);
    row("log off, registry just edited", offJustEdited);
    row("log off, registry not watchable", stamp);
    row("log off, registry not watchable and just edited", stampJustEdited);
    return 0;
}
