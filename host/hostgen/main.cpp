// zt-hostgen <folder> [--seed N] [--today yyyy-mm-dd] [--patients N] [--force]
// Creates a demo host installation in <folder>: database, placeholder files with their versions,
// the logging library when built, Temp/ and the registry file "registry.reg" naming the folder.
// An existing host database is replaced only with --force.
#include "host/demo/demohost.h"

#include "platform/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
int usage()
{
    std::fprintf(stderr, "usage: zt-hostgen <folder> [--seed N] [--today yyyy-mm-dd] [--patients N] [--force]\n");
    return 2;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString folder;
    bool force = false;
    hostdemo::DemoOptions options;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--seed") && hasValue)
            options.seed = args.at(++i).toUInt(&ok);
        else if (a == QLatin1String("--patients") && hasValue)
            options.patients = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--today") && hasValue)
            ok = (options.today = QDate::fromString(args.at(++i), QStringLiteral("yyyy-MM-dd"))).isValid();
        else if (a == QLatin1String("--force"))
            force = true;
        else if (!a.startsWith(QLatin1String("--")) && folder.isEmpty())
            folder = a;
        else
            ok = false;
        // ok turns false for an unparsable number, a date such as 2024-02-30, an unknown option,
        // an option with no value after it, or a second folder argument, and parsing stops at the
        // first such argument with exit code 2.
        if (!ok)
            return usage();
    }
    // toInt accepts zero and negative numbers, so the patient count is range-checked here after
    // parsing. A run without a folder argument is refused here too.
    if (folder.isEmpty() || options.patients < 1)
        return usage();
    // Without --force the run stops before anything is written into the folder, and exit code 1
    // sets a refused run apart from the usage error code 2.
    if (!force && QFile::exists(QDir(folder).filePath(QStringLiteral("quenbrik.db")))) {
        std::fprintf(stderr, "zt-hostgen: %s already holds a host database; use --force to replace it\n",
                     qPrintable(QDir(folder).absolutePath()));
        return 1;
    }
    // A platform::Exception from generation is reported with its message and exit code 1. The
    // summary lines are printed only after generation has returned.
    try {
        const hostdemo::DemoSummary s = hostdemo::generateDemoHost(folder, options);
        const QString path = QDir(folder).absolutePath();
        std::printf("Demo host in %s: %d patients, %d vaccinations, %d refusals, %d seasons, %d municipalities.\n",
                    qPrintable(path), s.patients, s.vaccinations, s.refusals, s.seasons, s.municipalities);
        std::printf("Sign in as \"%s\" / \"%s\"; run the program with ZT_REGISTRY_FILE=%s/registry.reg\n",
                    hostdemo::kDemoUser, hostdemo::kDemoPassword, qPrintable(path));
    } catch (const platform::Exception &e) {
        std::fprintf(stderr, "zt-hostgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
