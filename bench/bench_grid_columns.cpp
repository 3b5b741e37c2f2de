// Sizing the columns of the vaccinations grid after a load of 65,000 rows: the model's sizing,
// which measures a sample of rows per column, next to Qt's sizing over every row.
#include "app/datasets.h"
#include "benchsupport.h"
#include "platform/dataset/ClientDataSetModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>

namespace {

constexpr int kRows = 65000;

void fill(platform::ClientDataSet &ds)
{
    for (int i = 0; i < kRows; ++i) {
        ds.append();
        // Integer division moves the date forward one day every 300 rows: rows 0 to 299 get 45000,
        // and the last row, 64999, gets 45216.
        ds.fieldByName("Data").setAsDateTime(45000.0 + i / 300);
        ds.fieldByName("CodiceFiscale")
            .setAsString(QStringLiteral("RSSMRA%1A01H501Z").arg(i % 100, 2, 10, QLatin1Char('0')));
        ds.fieldByName("Cognome").setAsString(QStringLiteral("Cognome %1").arg(i % 977));
        ds.fieldByName("Nome").setAsString(QStringLiteral("Nome %1").arg(i % 313));
        ds.fieldByName("Indirizzo").setAsString(QStringLiteral("Via Garibaldi %1 00100 Roma (RM)").arg(i % 200));
        // Only every seventh row (i % 7 == 0) has a note; the others leave it empty.
        ds.fieldByName("Nota").setAsString(i % 7 ? QString() : QStringLiteral("vitamina D consegnata"));
        ds.post();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    benchsupport::offscreenByDefault();
    QApplication app(argc, argv);
    platform::ClientDataSet ds;
    defineClientDSQuorvel(ds);
    ds.createDataSet();
    platform::ClientDataSetModel model(&ds);
    QTableView view;
    view.resize(900, 300);
    model.attachView(&view);
    view.show();
    fill(ds);

    const double sampled = benchsupport::millisecondsOf([&] { model.showLoaded(); });
    std::printf("%-52s %8.1f ms  (%d rows x %d columns)\n", "showLoaded (a sample of rows measured)", sampled,
                model.rowCount(), model.columnCount());
    // A precision of -1 makes Qt's header measure every row, not a sample, so the next timing is
    // the full-scan baseline set against showLoaded.
    view.horizontalHeader()->setResizeContentsPrecision(-1);
    const double every = benchsupport::millisecondsOf([&] { view.resizeColumnsToContents(); });
    std::printf("%-52s %8.1f ms\n", "every row measured (resizeColumnsToContents)", every);
    std::printf("%-52s %8.1f x\n", "every row / sampled", every / sampled);
    return 0;
}
