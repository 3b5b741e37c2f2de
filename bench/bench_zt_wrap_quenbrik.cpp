// Bridge operations per second against the server stand-in, with the call log on and off, next to
// the same two server calls (probe and method) made directly on the server object.
#include "bench/benchsupport.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "host/demo/hostbuilder.h"
#include "host/server/hostserver.h"
#include "platform/registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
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

void print(const char *what, const Measure &m)
{
    std::printf("%-58s %12.0f ops/s %10.2f us/op\n", what, m.perSecond, m.microseconds);
}

void setLogSwitch(const QString &registryFile, bool on)
{
    QFile file(registryFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(QRegularExpression(QStringLiteral("\"log\"=\"[^\"]*\"")),
                 on ? QStringLiteral("\"log\"=\"yes\"") : QStringLiteral("\"log\"=\"off\""));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    file.close();
    platform::registry::invalidateCache();
}

} // namespace

int main(int argc, char **argv)
{
    benchsupport::offscreenByDefault();
    QApplication app(argc, argv);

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
    platform::registry::invalidateCache();
    hostserver::registerServer();

    Tzt_wrap_quenbrik bridge;
    if (!bridge.init(QStringLiteral("Quorvel"), QString()) || !bridge.connetti(doctor.username, doctor.password)) {
        std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(bridge.get_last_error()));
        return 1;
    }
    const QString handle = bridge.new_object(QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino"));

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

    std::printf("Bridge against the server stand-in (each bridge operation = probe + call)\n");
    print("server object directly: get_error + leggi_attributo", measure(direct));
    setLogSwitch(registryFile, false);
    print("log off: leggi_attributo", measure(attribute));
    print("log off: call_method_pipe setrow", measure(setrow));
    print("log off: call_method_pipe carica (count check)", measure(count));
    setLogSwitch(registryFile, true);
    print("log on:  leggi_attributo", measure(attribute));
    print("log on:  call_method_pipe setrow", measure(setrow));
    const qint64 logBytes = QFileInfo(builder.folder() + QStringLiteral("Temp/Log/quenbrik.log")).size();
    std::printf("call log size after the run: %lld bytes\n", logBytes);
    return 0;
}
