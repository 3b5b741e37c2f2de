// "Vaccinabili" through the main window, the bridge and the server stand-in: on the demo practice
// (about 1,500 patients) for influenza and pneumococcal, with the window hidden and shown (rounds
// taken in turn, in one run) and the ratio of the two, the server calls (probes apart) per patient
// walked and per patient kept; then, with --patients N[,N...], influenza on generated practices of
// that many patients, window hidden, with the time per patient against the smallest practice.
#include "app/Main_FRM.h"
#include "app/application.h"
#include "bench/benchsupport.h"
#include "host/server/hostserver.h"
#include "platform/ui.h"
#include "tests/app_test_host.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const QDate kToday(2025, 11, 15);

using benchsupport::WalkRuns;

// One search through "Vaccinabili".
void search(TfrmMain &w, WalkRuns &runs)
{
    benchsupport::timeWalk(w.findChild<QPushButton *>(QStringLiteral("btn_vaccinabili")), runs,
                           [&w] { return w.nVaccinabili(); });
}

// Server calls of one search, connection probes apart (each bridge operation is a probe and the call).
int callsOfOneSearch(TfrmMain &w)
{
    hostserver::TestControl::clearCalls();
    hostserver::TestControl::setRecording(true);
    WalkRuns ignored;
    search(w, ignored);
    hostserver::TestControl::setRecording(false);
    int calls = 0;
    for (const hostserver::RecordedCall &c : hostserver::TestControl::calls())
        calls += c.method.compare(QLatin1String("get_error"), Qt::CaseInsensitive) != 0;
    hostserver::TestControl::clearCalls();
    return calls;
}

void print(const char *what, const WalkRuns &r)
{
    std::printf("  %-14s walked %5d kept %5d  median %8.1f ms  best %8.1f ms  %6.1f us/patient\n", what, r.walked,
                r.kept, r.median(), r.best(), r.median() * 1000.0 / std::max(r.walked, 1));
}

void hiddenAndShown(TfrmMain &w, const char *campaign, int rounds)
{
    w.findChild<QRadioButton *>(QString::fromLatin1(campaign))->click();
    const int calls = callsOfOneSearch(w);
    WalkRuns hidden, shown;
    benchsupport::hiddenAndShown(w, rounds, hidden, shown, [&w](WalkRuns &runs) { search(w, runs); });
    std::printf("%s: %.1f calls/patient, %.1f calls/kept\n", campaign, double(calls) / std::max(hidden.walked, 1),
                double(calls) / std::max(hidden.kept, 1));
    print("window hidden", hidden);
    print("window shown", shown);
    std::printf("  shown / hidden: %.2f (medians)\n", shown.median() / hidden.median());
}

// A signed-in window on a practice of that many patients; nullptr when the sign-in failed.
std::unique_ptr<TfrmMain> signIn()
{
    application::ResetTerminated();
    auto w = std::make_unique<TfrmMain>();
    if (application::Terminated()) {
        std::fprintf(stderr, "sign-in failed\n");
        return nullptr;
    }
    return w;
}

int demoPractice()
{
    benchsupport::DemoPractice practice(kToday);
    practice.setLog(false);
    practice.settle();
    auto w = signIn();
    if (!w)
        return 1;
    std::printf("Demo host: %d patients; \"Vaccinabili\" from 31-08-2025 to 15-11-2025, call log off\n",
                practice.summary().patients);
    hiddenAndShown(*w, "chk_influenza", 5);
    hiddenAndShown(*w, "chk_pneumococco", 5);
    return 0;
}

int growth(const QList<int> &sizes)
{
    std::printf("Influenza, window hidden, call log off, generated practices:\n");
    double first = 0;
    for (int patients : sizes) {
        benchsupport::DemoPractice practice(kToday, patients);
        practice.setLog(false);
        practice.settle();
        auto w = signIn();
        if (!w)
            return 1;
        WalkRuns runs;
        for (int i = 0; i < 3; ++i)
            search(*w, runs);
        const double perPatient = runs.median() * 1000.0 / std::max(runs.walked, 1);
        if (first == 0)
            first = perPatient;
        std::printf("  %6d patients: walked %6d kept %6d  median %8.1f ms  best %8.1f ms  %6.1f us/patient  "
                    "(x%.2f per patient)\n",
                    practice.summary().patients, runs.walked, runs.kept, runs.median(), runs.best(), perPatient,
                    perPatient / first);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    benchsupport::offscreenByDefault();
    QApplication app(argc, argv);
    apptest::registerObjects();
    benchsupport::BenchUi ui;
    platform::setUi(&ui);
    application::SetNowSource([] { return QDateTime(kToday, QTime(12, 0)); });

    QList<int> sizes;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--patients") == 0) {
            for (const QString &n : QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(',')))
                sizes << n.toInt();
        }
    }
    const int status = sizes.isEmpty() ? demoPractice() : growth(sizes);
    platform::setUi(nullptr);
    return status;
}
