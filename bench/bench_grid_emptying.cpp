// A change of campaign on a signed-in main window whose eligible-patients grid is shown with 906
// and 24,000 rows: the click on "Pneumococcica" (the datasets emptied at once, one reset of each
// grid) next to the loop that deletes the first record until none is left, one row removal at a
// time; with no accessibility client, and after one has read the grid's cells through QAccessible.
// Each cell interface it keeps holds a persistent index on the grid's model, which the model moves
// at every removed row. Each run has a window of its own: the accessibility layer keeps the cells
// it made as long as the grid lives.
//   bench_grid_emptying [--rows 906,24000] [--budget 30] [--slow-read-rows 100]
// --budget: seconds after which a row-by-row emptying gives up; --slow-read-rows: the rows whose
// cells are read before a row-by-row emptying (all of them are read before one at once).
#include "app/Main_FRM.h"
#include "app/application.h"
#include "bench/benchsupport.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "tests/app_test_host.h"
#include "tests/scriptedui.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Records as a search leaves them, written also to the fields its end makes read-only.
void fill(platform::ClientDataSet &ds, int rows)
{
    std::vector<bool> readOnly;
    for (int f = 0; f < ds.fieldCount(); ++f) {
        readOnly.push_back(ds.field(f).readOnly());
        ds.field(f).setReadOnly(false);
    }
    for (int i = 0; i < rows; ++i) {
        ds.append();
        for (int f = 0; f < ds.fieldCount(); ++f) {
            platform::Field &field = ds.field(f);
            if (field.dataType() == platform::FieldType::Date)
                field.setAsDateTime(15000.0 + i % 20000);
            else
                field.setAsString(field.fieldName().left(3) + QString::number((i * 7919 + f) % 100000));
        }
        ds.post();
    }
    for (int f = 0; f < ds.fieldCount(); ++f)
        ds.field(f).setReadOnly(readOnly[size_t(f)]);
}

// What a screen reader that went over the grid's first rows leaves: an interface for each cell.
int readCells(QTableView *grid, int rows)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
    QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr;
    int cells = 0;
    for (int r = 0; table && r < std::min(rows, table->rowCount()); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            cells += table->cellAt(r, c) != nullptr;
    return cells;
}

// The loop a change of campaign ran before, on one dataset; it gives up after the budget.
bool deleteRowByRow(platform::ClientDataSet &ds, const QElapsedTimer &clock, qint64 budgetMs, double &firstMs)
{
    const bool filtered = ds.filtered();
    ds.setFiltered(false);
    ds.first();
    while (!ds.isEmpty()) {
        if (clock.elapsed() > budgetMs)
            return false;
        ds.deleteRecord();
        if (firstMs < 0)
            firstMs = double(clock.nsecsElapsed()) / 1e6;
    }
    ds.setFiltered(filtered);
    return true;
}

struct Run {
    double ms = 0;
    int cells = 0;
    int removed = 0; // rows gone when a row-by-row run gave up
    double firstMs = -1; // the first row removed
    double handlerMs = 0; // without the repaint after it
    bool finished = true;
};

// One change of campaign on a new window, its eligible-patients grid shown with `rows` rows, the
// cells of the first `readRows` read.
Run changeCampaign(int rows, int readRows, bool rowByRow, qint64 budgetMs)
{
    TfrmMain w;
    if (application::Terminated()) {
        std::fprintf(stderr, "sign-in failed\n");
        std::exit(1);
    }
    w.MostraGriglia(false);
    auto *grid = w.findChild<QTableView *>(QStringLiteral("GridPazienti"));
    auto *model = qobject_cast<platform::ClientDataSetModel *>(grid->model());
    {
        platform::ClientDataSetModel::ViewHold hold(*model, platform::ClientDataSetModel::ViewHold::End::FollowCurrent);
        fill(*w.PazientiDS(), rows);
    }
    model->showLoaded();
    benchsupport::showExposed(w);
    Run run;
    run.cells = readCells(grid, readRows);
    auto *pneumococco = w.findChild<QRadioButton *>(QStringLiteral("chk_pneumococco"));
    QElapsedTimer clock;
    clock.start();
    if (rowByRow) {
        double ignored = -1;
        run.finished = deleteRowByRow(*w.ClientDSQuorvel(), clock, budgetMs, ignored)
                       && deleteRowByRow(*w.PazientiDS(), clock, budgetMs, run.firstMs);
        run.removed = rows - w.PazientiDS()->recordCount();
    } else {
        pneumococco->click();
    }
    run.handlerMs = double(clock.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents(); // the grid painted empty
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    if (!rowByRow && !w.PazientiDS()->isEmpty()) {
        std::fprintf(stderr, "the campaign change left rows\n");
        std::exit(1);
    }
    w.hide();
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    benchsupport::offscreenByDefault();
    QApplication app(argc, argv);
    QList<int> sizes{906, 24000};
    qint64 budgetMs = 30000;
    int slowReadRows = 100;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--rows") {
            sizes.clear();
            for (const QString &n : args[i + 1].split(u','))
                sizes << n.toInt();
        } else if (args[i] == u"--budget") {
            budgetMs = args[i + 1].toLongLong() * 1000;
        } else if (args[i] == u"--slow-read-rows") {
            slowReadRows = args[i + 1].toInt();
        }
    }
    benchsupport::BenchUi ui;
    platform::setUi(&ui);
    apptest::registerObjects();
    apptest::TestHost host(apptest::ssoHostOptions());

    std::printf("%-7s %-18s %-16s %12s %8s\n", "rows", "accessibility", "emptying", "time", "cells");
    const auto line = [](int rows, const char *client, const char *how, const Run &run, const QString &note) {
        std::printf("%-7d %-18s %-16s %9.1f ms %8d  %s\n", rows, client, how, run.ms, run.cells, qPrintable(note));
        std::fflush(stdout);
    };
    for (const int rows : sizes) {
        for (const bool client : {false, true}) {
            const char *who = client ? "cells read" : "no client";
            std::vector<double> times;
            Run run;
            for (int round = 0; round < 3; ++round) {
                run = changeCampaign(rows, client ? rows : 0, false, budgetMs);
                times.push_back(run.ms);
            }
            run.ms = median(times);
            line(rows, who, "at once (click)", run,
                 QStringLiteral("median of 3; the handler alone %1 ms").arg(run.handlerMs, 0, 'f', 1));
            // Row by row, a client that read every cell would hold the machine for hours: it reads
            // the first rows only, and the loop gives up after the budget.
            const Run slow = changeCampaign(rows, client ? slowReadRows : 0, true, budgetMs);
            QString note = QStringLiteral("first row %1 ms").arg(slow.firstMs, 0, 'f', 1);
            if (!slow.finished)
                note += QStringLiteral("; gave up: %1 of %2 rows removed").arg(slow.removed).arg(rows);
            line(rows, who, "row by row", slow, note);
        }
    }
    platform::setUi(nullptr);
    return 0;
}
