// "Estrai" over one influenza season of the demo practice (about 1,500 patients): the whole
// extraction through the main window, the bridge and the server stand-in, and the time per row of
// the walk, with the call log off and on.
#include "app/Main_FRM.h"
#include "app/application.h"
#include "bench/benchsupport.h"
#include "platform/ui.h"
#include "tests/app_test_host.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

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
    const double ms = benchsupport::millisecondsOf([estrai] { estrai->click(); });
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
    benchsupport::offscreenByDefault();
    QApplication app(argc, argv);
    apptest::registerObjects();
    platform::ScopedScriptedUi ui;

    const QDate today(2025, 1, 15);
    benchsupport::DemoPractice practice(today);
    application::SetNowSource([today] { return QDateTime(today, QTime(12, 0)); });

    TfrmMain w;
    if (application::Terminated()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    w.findChild<QDateTimeEdit *>(QStringLiteral("edt_Dal"))->setDateTime(QDateTime(QDate(2024, 8, 31), QTime()));
    w.findChild<QRadioButton *>(QStringLiteral("rbTitolare"))->setChecked(true);

    const hostdemo::DemoSummary &summary = practice.summary();
    std::printf("Demo host: %d patients, %d vaccinations, %d refusals, %d seasons\n", summary.patients,
                summary.vaccinations, summary.refusals, summary.seasons);
    std::printf("\"Estrai\", influenza, the doctor's patients, 31-08-2024 to 15-01-2025\n");
    practice.setLog(false);
    report("log off", w, 9);
    const QString log = practice.folder() + QStringLiteral("Temp/Log/quenbrik.log");
    const qint64 before = QFileInfo(log).size();
    practice.setLog(true);
    report("log on", w, 5);
    std::printf("call log grew by %lld bytes over the logged runs\n", QFileInfo(log).size() - before);
    return 0;
}
