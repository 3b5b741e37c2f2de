// "Estrai" over one influenza season of the demo practice (about 1,500 patients): the whole
// extraction through the main window, the bridge and the server stand-in, with the window hidden
// and shown (rounds taken in turn, in one run) and the ratio of the two, and the time per row of
// the walk, with the call log off and on.
#include "app/Main_FRM.h"
#include "app/application.h"
#include "bench/benchsupport.h"
#include "platform/datepicker.h"
#include "platform/ui.h"
#include "tests/app_test_host.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>

namespace {

using benchsupport::WalkRuns;

// One extraction through "Estrai".
void extract(TfrmMain &w, WalkRuns &runs)
{
    benchsupport::timeWalk(w.findChild<QPushButton *>(QStringLiteral("btn_Carica")), runs, [&w] { return w.nVac(); });
}

void print(const char *what, const WalkRuns &r)
{
    std::printf("%-16s rows %5d kept %5d  median %8.1f ms  best %8.1f ms  %7.1f us/row  %7.1f us/kept row\n", what,
                r.walked, r.kept, r.median(), r.best(), r.median() * 1000.0 / std::max(r.walked, 1),
                r.median() * 1000.0 / std::max(r.kept, 1));
}

// The extraction with the window hidden and shown, and their ratio.
void hiddenAndShown(const char *what, TfrmMain &w, int rounds)
{
    WalkRuns hidden, shown;
    benchsupport::hiddenAndShown(w, rounds, hidden, shown, [&w](WalkRuns &runs) { extract(w, runs); });
    std::printf("%s\n", what);
    print("  window hidden", hidden);
    print("  window shown", shown);
    std::printf("  shown / hidden: %.2f (medians)\n", shown.median() / hidden.median());
}

} // namespace

int main(int argc, char **argv)
{
    benchsupport::offscreenByDefault();
    QApplication app(argc, argv);
    apptest::registerObjects();
    benchsupport::BenchUi ui;
    platform::setUi(&ui);

    const QDate today(2025, 1, 15);
    benchsupport::DemoPractice practice(today);
    application::SetNowSource([today] { return QDateTime(today, QTime(12, 0)); });

    int status = 0;
    {
        TfrmMain w;
        if (application::Terminated()) {
            std::fprintf(stderr, "sign-in failed\n");
            status = 1;
        } else {
            w.findChild<platform::DatePicker *>(QStringLiteral("edt_Dal"))->setDateTime(QDateTime(QDate(2024, 8, 31), QTime()));
            w.findChild<QRadioButton *>(QStringLiteral("rbTitolare"))->setChecked(true);

            const hostdemo::DemoSummary &summary = practice.summary();
            std::printf("Demo host: %d patients, %d vaccinations, %d refusals, %d seasons\n", summary.patients,
                        summary.vaccinations, summary.refusals, summary.seasons);
            std::printf("\"Estrai\", influenza, the doctor's patients, 31-08-2024 to 15-01-2025\n");
            practice.setLog(false);
            practice.settle();
            hiddenAndShown("call log off", w, 9);
            const QString log = practice.folder() + QStringLiteral("Temp/Log/quenbrik.log");
            const qint64 before = QFileInfo(log).size();
            practice.setLog(true);
            practice.settle();
            hiddenAndShown("call log on", w, 3);
            std::printf("call log grew by %lld bytes over the logged runs\n", QFileInfo(log).size() - before);
        }
    }
    platform::setUi(nullptr);
    return status;
}
