// Bridge operations per second against the server stand-in, with the call log on and off, next to
// the same two server calls (probe and method) made directly on the server object. The log-off
// operations run twice: with the registry file watched (the usual case) and with a registry file
// that cannot be watched (named by a relative path), which is checked by its stamp once per
// operation. Every figure is taken after the registry file has settled (its last change over 2 s
// old). The log must really be written (the host's logging library copied into the host folder):
// otherwise the switch is never read and the figures say nothing, so the run fails.
// An argument runs only the rows whose label holds it ("log off", "stamp").
#include "bench/benchsupport.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "host/demo/hostbuilder.h"
#include "host/server/hostserver.h"
#include "platform/registry.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

namespace {

struct Measure {
    double perSecond = 0;
    double microseconds = 0;
};

// Runs `op` in rounds until at least `seconds` have passed.
Measure measure(const std::function<void()> &op, double seconds = 1.0)
{
    for (int i = 0; i < 200; ++i) // warm-up
        op();
    QElapsedTimer timer;
    timer.start();
    qint64 count = 0;
    while (timer.nsecsElapsed() < qint64(seconds * 1e9)) {
        for (int i = 0; i < 500; ++i)
            op();
        count += 500;
    }
    const double ns = double(timer.nsecsElapsed());
    return {count * 1e9 / ns, ns / 1000.0 / double(count)};
}

// The registry file written the way an editor saves: a new file renamed over the old one.
void setLogSwitch(const QString &registryFile, bool on)
{
    QFile file(registryFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(QRegularExpression(QStringLiteral("\"log\"=\"[^\"]*\"")),
                 on ? QStringLiteral("\"log\"=\"yes\"") : QStringLiteral("\"log\"=\"off\""));
    QFile next(registryFile + QStringLiteral(".new"));
    if (next.open(QIODevice::WriteOnly | QIODevice::Truncate))
        next.write(text.toUtf8());
    next.close();
    std::rename(QFile::encodeName(next.fileName()).constData(), QFile::encodeName(registryFile).constData());
}

// Waits until the registry file's last change is over 2 s old: a file stamped more recently is
// compared by its content at every read when it cannot be watched.
void settle(const QString &registryFile)
{
    const QDateTime changed = QFileInfo(registryFile).lastModified();
    const qint64 wait = 2100 - changed.msecsTo(QDateTime::currentDateTime());
    if (wait > 0)
        QThread::msleep(ulong(wait));
    platform::registry::value(platform::RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE"), QString());
}

} // namespace

int main(int argc, char **argv)
{
    benchsupport::offscreenByDefault();
    QApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    QTemporaryDir dir;
    hostdemo::HostBuilder builder(dir.path() + QStringLiteral("/host/"));
    hostdemo::User doctor;
    doctor.userId = QStringLiteral("MRSSGPP");
    doctor.username = QStringLiteral("mrossi");
    doctor.password = QStringLiteral("Segreta.2024");
    builder.addUser(doctor);
    builder.setLogSwitch(true);
    builder.writeInstallation();
    const QString registryFile = builder.registryFile();
    qputenv("ZT_REGISTRY_FILE", registryFile.toLocal8Bit());
    hostserver::registerServer();

    Tzt_wrap_quenbrik bridge;
    if (!bridge.init(QStringLiteral("Quorvel"), QString()) || !bridge.connetti(doctor.username, doctor.password)) {
        std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(bridge.get_last_error()));
        return 1;
    }
    const QString handle = bridge.new_object(QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino"));
    const QString logFile = builder.folder() + QStringLiteral("Temp/Log/quenbrik.log");
    if (QFileInfo(logFile).size() == 0) {
        std::fprintf(stderr, "the sign-in wrote no call log line (is libzorpaapi.so in %s?)\n", ZT_RUNTIME_DIR);
        return 1;
    }

    auto server = platform::automation::createOleObject(QString::fromLatin1(hostserver::kProgId));
    server->call(QStringLiteral("new"));
    server->call(QStringLiteral("connetti"), doctor.username, doctor.password);
    const auto direct = [&] {
        platform::OleArgs probe{platform::OleVariant::paramNotFound()};
        server->invoke(QStringLiteral("get_error"), probe);
        platform::OleArgs args{platform::OleVariant(QStringLiteral("userid_utente"))};
        server->invoke(QStringLiteral("leggi_attributo"), args).toString();
    };
    const auto attribute = [&] { bridge.leggi_attributo(QStringLiteral("userid_utente")); };
    const auto setrow = [&] { bridge.call_method_pipe(handle, QStringLiteral("setrow"), QStringLiteral("1")); };
    const auto count = [&] { bridge.call_method_pipe(handle, QStringLiteral("carica"), QStringLiteral("codice=%")); };

    const auto row = [&only](const char *label, const std::function<void()> &op) {
        if (!only.isEmpty() && !QString::fromLatin1(label).contains(only))
            return Measure{};
        const Measure m = measure(op);
        std::printf("%-66s %10.0f ops/s %8.2f us/op\n", label, m.perSecond, m.microseconds);
        return m;
    };

    std::printf("Bridge against the server stand-in (each bridge operation = probe + call)\n");
    row("server object directly: get_error + leggi_attributo", direct);
    setLogSwitch(registryFile, false);
    settle(registryFile);
    const Measure watched = row("log off: leggi_attributo", attribute);
    row("log off: call_method_pipe setrow", setrow);
    row("log off: call_method_pipe carica (count check)", count);

    // The same file named by a relative path: not watched, its stamp taken at every line.
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(QFileInfo(registryFile).absolutePath());
    qputenv("ZT_REGISTRY_FILE", QFileInfo(registryFile).fileName().toLocal8Bit());
    settle(registryFile);
    const Measure stamped = row("log off, registry file checked by its stamp: leggi_attributo", attribute);
    row("log off, registry file checked by its stamp: call_method_pipe setrow", setrow);
    QDir::setCurrent(previousFolder);
    qputenv("ZT_REGISTRY_FILE", registryFile.toLocal8Bit());
    if (watched.microseconds > 0 && stamped.microseconds > 0)
        std::printf("log off, leggi_attributo: watched / checked by its stamp = %.2f\n",
                    watched.microseconds / stamped.microseconds);

    setLogSwitch(registryFile, true);
    settle(registryFile);
    const qint64 logBefore = QFileInfo(logFile).size();
    const Measure logged = row("log on:  leggi_attributo", attribute);
    row("log on:  call_method_pipe setrow", setrow);
    const qint64 logBytes = QFileInfo(logFile).size();
    std::printf("call log size after the run: %lld bytes\n", logBytes);
    if (logged.microseconds > 0 && logBytes <= logBefore) {
        std::fprintf(stderr, "the call log did not grow with the switch on\n");
        return 1;
    }
    return 0;
}
