// "Vaccinabili" on the demo practice (about 1,500 patients): the whole eligible-patient search
// through the main window, the bridge and the server stand-in, for influenza and pneumococcal,
// with the time and the number of server calls (probes apart) per patient walked and per patient kept.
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
#include <vector>

namespace {

// Counts the patients walked: the search shows "i di N" on its button for each.
class CountingUi : public platform::ScriptedUi {
public:
    QPushButton *button = nullptr;
    QString last;
    int walked = 0;
    QWidget *foregroundWindow() override
    {
        if (button && button->text() != last) {
            last = button->text();
            walked += last.contains(QStringLiteral(" di "));
        }
        return ScriptedUi::foregroundWindow();
    }
};

void run(TfrmMain &w, CountingUi &ui, const char *campaign, int rounds)
{
    w.findChild<QRadioButton *>(QString::fromLatin1(campaign))->click();
    auto *button = w.findChild<QPushButton *>(QStringLiteral("btn_vaccinabili"));
    ui.button = button;
    std::vector<double> times;
    int walked = 0;
    int calls = 0;
    for (int i = 0; i < rounds; ++i) {
        ui.walked = 0;
        ui.last.clear();
        hostserver::TestControl::clearCalls();
        hostserver::TestControl::setRecording(i == 0); // calls counted once, times taken without recording
        times.push_back(benchsupport::millisecondsOf([button] { button->click(); }));
        if (i == 0) {
            walked = ui.walked;
            // Each bridge operation is a connection probe ("get_error") and the call itself.
            for (const hostserver::RecordedCall &c : hostserver::TestControl::calls())
                calls += c.method.compare(QLatin1String("get_error"), Qt::CaseInsensitive) != 0;
        }
    }
    hostserver::TestControl::setRecording(false);
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const int kept = w.nVaccinabili;
    std::printf("%-16s walked %5d kept %5d  median %8.1f ms  best %8.1f ms  %6.1f us/patient  "
                "%5.1f calls/patient  %6.1f calls/kept\n",
                campaign, walked, kept, median, times.front(), median * 1000.0 / std::max(walked, 1),
                double(calls) / std::max(walked, 1), double(calls) / std::max(kept, 1));
}

} // namespace

int main(int argc, char **argv)
{
    benchsupport::offscreenByDefault();
    QApplication app(argc, argv);
    apptest::registerObjects();
    CountingUi ui;
    platform::setUi(&ui);

    const QDate today(2025, 11, 15);
    benchsupport::DemoPractice practice(today);
    practice.setLog(false);
    application::SetNowSource([today] { return QDateTime(today, QTime(12, 0)); });

    TfrmMain w;
    if (application::Terminated()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    std::printf("Demo host: %d patients; \"Vaccinabili\" from 31-08-2025 to 15-11-2025, call log off\n",
                practice.summary().patients);
    run(w, ui, "chk_influenza", 5);
    run(w, ui, "chk_pneumococco", 5);
    platform::setUi(nullptr);
    return 0;
}
