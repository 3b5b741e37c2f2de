// The chunked extraction end to end against the server stand-in: a query of N rows coded by the
// server, fetched in pieces of 3000 characters through the piece file and decoded by the MIME
// library, next to the same result fetched in one reply (sql_dump_string).
#include "bridge/zt_wrap_quenbrik.h"
#include "host/demo/demohost.h"
#include "host/demo/hostbuilder.h"
#include "host/server/hostserver.h"
#include "platform/sysenv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    // A platform already chosen in the environment is kept; otherwise offscreen, so the bench runs
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Host, program folder and output all live under this folder, which QTemporaryDir removes when
    // it goes out of scope.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/host/");
    hostdemo::DemoOptions options;
    options.patients = 20;
    hostdemo::generateDemoHost(folder, options);
    hostdemo::useRegistryFile(folder + QStringLiteral("registry.reg"));
    hostserver::registerServer();
    // The program's folder holds the MIME library and receives the piece file.
    const QString program = dir.path() + QStringLiteral("/program/");
    QDir().mkpath(program);
    // QFile::copy fails when the library is absent and also when the target exists; the fresh
    // temporary folder rules out the second case.
    if (!QFile::copy(folder + QStringLiteral("libexpzorpa.so"), program + QStringLiteral("libexpzorpa.so"))) {
        std::fprintf(stderr, "libexpzorpa.so not built\n");
        return 1;
    }
    platform::setProgramDirectory(program);

    Tzt_wrap_quenbrik bridge;
    if (!bridge.init(QStringLiteral("Quorvel"), QString()) || !bridge.connetti(QLatin1String(hostdemo::kDemoUser), QLatin1String(hostdemo::kDemoPassword))) {
        std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(bridge.get_last_error()));
        return 1;
    }
    std::printf("%8s %12s %14s %14s %12s\n", "rows", "bytes", "chunked ms", "one reply ms", "MB/s chunked");
    // Three sizes, each ten times the last, show how both ways of fetching scale.
    for (const int rows : {1000, 10000, 100000}) {
        // A recursive CTE makes the rows in the query itself, so no table is filled: for 1000
        // rows, i runs from 1 to 1000 and each row has four columns.
        const QString query = QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "select i, 'PAZIENTE ' || i as cognome, 'NOME ' || i as nome, '1950-01-01' as nascita from n").arg(rows);
        const QString out = dir.path() + QStringLiteral("/out.csv");
        QElapsedTimer timer;
        timer.start();
        // Writes the CSV to out; success is the returned text "1", checked below.
        const QString count = bridge.estrazione_sql_per_gate(query, QString(), QString(), QStringLiteral("csv"), out);
        // Nanoseconds over 1e6 give milliseconds.
        const double chunked = double(timer.nsecsElapsed()) / 1e6;
        if (count != QLatin1String("1")) {
            std::fprintf(stderr, "extraction failed: %s %s\n", qPrintable(count), qPrintable(bridge.get_last_error()));
            return 1;
        }
        const qint64 bytes = QFileInfo(out).size();
        timer.restart();
        const QString dump = bridge.sql_dump_string(QStringLiteral("bench"), query);
        const double single = double(timer.nsecsElapsed()) / 1e6;
        // Compared by UTF-8 byte count against the file size, not by content: equal sizes pass as
        // equal results.
        if (dump.toUtf8().size() != bytes) {
            std::fprintf(stderr, "results differ\n");
            return 1;
        }
        // Bytes over 1e6 divided by seconds: for example, 5,000,000 bytes in 250 ms give 5 / 0.25
        // = 20.0 MB/s.
        std::printf("%8d %12lld %14.1f %14.1f %12.1f\n", rows, bytes, chunked, single, bytes / 1e6 / (chunked / 1e3));
    }
    return 0;
}
