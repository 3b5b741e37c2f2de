// "Estrai" over one influenza season of the demo practice (about 1,500 patients): the whole
// extraction through the main window, the bridge and the server stand-in, and the time per row of
// the walk, with the call log off and on.
#include "app/Main_FRM.h"
#include "app/application.h"
#include "host/demo/demohost.h"
#include "host/demo/hostbuilder.h"
#include "host/server/hostserver.h"
#include "host/sso/zorpasso.h"
#include "platform/automation.h"
#include "platform/filesystemobject.h"
#include "platform/foengine.h"
#include "platform/registry.h"
#include "platform/ui.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

void appendText(const QString &path, const QString &text)
{
    QFile f(path);
    if (f.open(QIODevice::Append))
        f.write(text.toUtf8());
    platform::registry::invalidateCache();
}

// The call log switch; a later value of the registry file wins over the earlier one.
void setLog(const QString &registryFile, bool on)
{
    appendText(registryFile, QStringLiteral("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow\\zt_gate]\r\n\"log\"=\"%1\"\r\n")
                                 .arg(on ? QStringLiteral("yes") : QStringLiteral("no")));
}

struct Run {
    double ms = 0;
    int rows = 0;
    int kept = 0;
};

Run extract(TfrmMain &w)
{
    auto *estrai = w.findChild<QPushButton *>(QStringLiteral("btn_Carica"));
    // The walk lets pending events through once per row: a zero timer counts the rows.
    int rows = 0;
    QTimer counter;
    counter.setInterval(0);
    QObject::connect(&counter, &QTimer::timeout, [&rows] { ++rows; });
    counter.start();
    QElapsedTimer timer;
    timer.start();
    estrai->click();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    counter.stop();
    return {ms, rows, w.nVac};
}

void report(const char *what, TfrmMain &w, int rounds)
{
    std::vector<Run> runs;
    for (int i = 0; i < rounds; ++i)
        runs.push_back(extract(w));
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.ms < b.ms; });
    const Run &median = runs[runs.size() / 2];
    std::printf("%-8s rows %5d kept %5d  median %8.1f ms  best %8.1f ms  %7.1f us/row  %7.1f us/kept row\n", what,
                median.rows, median.kept, median.ms, runs.front().ms, median.ms * 1000.0 / std::max(median.rows, 1),
                median.ms * 1000.0 / std::max(median.kept, 1));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::registerFoEngine();
    platform::registerFileSystemObject();
    hostserver::registerServer();
    host::registerZorpaSso();
    platform::ScopedScriptedUi ui;

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/host/");
    const QDate today(2025, 1, 15);
    hostdemo::DemoOptions options;
    options.today = today;
    const hostdemo::DemoSummary summary = hostdemo::generateDemoHost(folder, options);
    const QString registryFile = folder + QStringLiteral("registry.reg");
    hostdemo::useRegistryFile(registryFile);
    // Signed in by single sign-on as the demo doctor.
    appendText(registryFile, QStringLiteral("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Kelvardine-Fennrow]\r\n"
                                            "\"SSO_attiva\"=\"yes\"\r\n"));
    appendText(folder + QStringLiteral("sso_reply.txt"),
               QStringLiteral("username=%1\r\npassword=%2\r\nSSOToken=t\r\nuserid=%3")
                   .arg(QString::fromLatin1(hostdemo::kDemoUser), QString::fromLatin1(hostdemo::kDemoPassword),
                        QString::fromLatin1(hostdemo::kDemoDoctorId)));
    application::SetNowSource([today] { return QDateTime(today, QTime(12, 0)); });

    TfrmMain w;
    if (application::Terminated()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    w.findChild<QDateTimeEdit *>(QStringLiteral("edt_Dal"))->setDateTime(QDateTime(QDate(2024, 8, 31), QTime()));
    w.findChild<QRadioButton *>(QStringLiteral("rbTitolare"))->setChecked(true);

    std::printf("Demo host: %d patients, %d vaccinations, %d refusals, %d seasons\n", summary.patients,
                summary.vaccinations, summary.refusals, summary.seasons);
    std::printf("\"Estrai\", influenza, the doctor's patients, 31-08-2024 to 15-01-2025\n");
    setLog(registryFile, false);
    report("log off", w, 9);
    const QString log = folder + QStringLiteral("Temp/Log/quenbrik.log");
    const qint64 before = QFileInfo(log).size();
    setLog(registryFile, true);
    report("log on", w, 5);
    std::printf("call log grew by %lld bytes over the logged runs\n", QFileInfo(log).size() - before);
    return 0;
}
