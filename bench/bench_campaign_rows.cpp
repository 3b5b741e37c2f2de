// What the campaign reports do once or more per row of an extraction or search: the campaign
// filter on a vaccine code (IsVaccinoDelTipoScelto, over the kept code list) and the band of an
// age (TFascia::DecodeFascia, over a pneumococcal table with two birth cohorts). Also counts the
// host queries that a whole run of membership tests sends.
#include "app/Main_FRM.h"
#include "app/application.h"
#include "bench/benchsupport.h"
#include "tests/app_test_host.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"

#include <QApplication>
#include <cstdio>

using benchsupport::nanosPerCall;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::ScopedScriptedUi ui;
    apptest::registerObjects();
    apptest::TestHost host(apptest::ssoHostOptions());
    TfrmMain w;
    if (application::Terminated()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }

    const QStringList codes{"IADV", "ISUB", "000Q", "AHZ0", "CO03", "0012", "XXXX", "IVRS"};
    hostserver::TestControl::setRecording(true);
    hostserver::TestControl::clearCalls();
    const int n = 1000000;
    int hits = 0;
    const double member = nanosPerCall(n, [&](int i) { hits += w.IsVaccinoDelTipoScelto(codes.at(i % codes.size())); });
    int queries = 0;
    for (const auto &c : hostserver::TestControl::calls())
        queries += c.method.compare(QLatin1String("sql_into"), Qt::CaseInsensitive) == 0;

    TFascia f;
    f.SetTipo(VAC_PNEUMOCOCCO);
    f.FaCoorti = {QStringLiteral("1959"), QStringLiteral("1960")};
    f.AggiungiCoorti();
    int sum = 0;
    const double band = nanosPerCall(n, [&](int i) { sum += f.DecodeFascia(i % 130, 0).size(); });

    std::printf("IsVaccinoDelTipoScelto: %.0f ns per call (%d calls, %d members, %d host queries)\n", member, n, hits, queries);
    std::printf("DecodeFascia (10 bands): %.0f ns per call (checksum %d)\n", band, sum);
    return 0;
}
