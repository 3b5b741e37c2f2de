// Client dataset at the size of a large practice: 65,000 vaccinations of 36 fields.
// Appends (in random and in date order, with and without a grid model), sorts by the grouping
// index, walks with the vitamin D filter, reads every field as an export does, and empties: row by
// row, then, filled again, at once.
#include "app/datasets.h"
#include "platform/dataset/ClientDataSetModel.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

using platform::ClientDataSet;

namespace {

constexpr int kRows = 65000;

struct Timer {
    QElapsedTimer t;
    Timer() { t.start(); }
    // An extra of -1 prints only the time; each call prints the time since the previous print,
    // because it restarts the clock.
    void print(const char *what, qint64 extra = -1)
    {
        if (extra >= 0)
            std::printf("%-58s %8.1f ms  (%lld)\n", what, double(t.nsecsElapsed()) / 1e6, static_cast<long long>(extra));
        else
            std::printf("%-58s %8.1f ms\n", what, double(t.nsecsElapsed()) / 1e6);
        t.restart();
    }
};

const char *const kSurnames[] = {"ROSSI", "BIANCHI", "D'ANGELO", "NICOLÒ", "ESPOSITO", "COLOMBO", "MANCINI", "GALLO"};
const char *const kNotes[] = {"", "vitamina D consegnata", "VIT. D3", "nessuna reazione", "dose di richiamo con nota lunga che supera i sessanta caratteri del campo"};
const char *const kTipi[] = {"FLU01", "FLU02", "PNE13", "PNE23"};
const char *const kFasce[] = {"64", "65", "75", "85", "60"};

// Values as the host would hand them over: made before the clock starts.
struct Pool {
    // Six text pools of 4096 values each; a column takes the pool given by its index modulo six.
    std::vector<QString> texts[6];
    std::vector<double> randomDates;
    std::vector<quint32> picks;

    Pool()
    {
        // A fixed seed gives every run, and all three runs in one process, the same values.
        QRandomGenerator rng(42);
        for (int i = 0; i < 4096; ++i) {
            texts[0].push_back(QString::fromUtf8(kSurnames[rng.bounded(8)]) + QString::number(i % 97));
            texts[1].push_back(QString::fromUtf8(kNotes[rng.bounded(5)]));
            texts[2].push_back(QString::fromUtf8(kTipi[rng.bounded(4)]));
            texts[3].push_back(QString::fromUtf8(kFasce[rng.bounded(5)]));
            texts[4].push_back(QString::number(rng.bounded(100000)));
            texts[5].push_back(QString::fromUtf8("Via Garibaldi %1 € 00100 Città").arg(i));
        }
        for (int i = 0; i < kRows; ++i)
            randomDates.push_back(45000.0 + rng.bounded(365));
        // A row takes one pick per text field plus two, at most 38 with 36 fields, so 40 per row
        // are enough.
        for (int i = 0; i < kRows * 40; ++i)
            picks.push_back(rng.bounded(4096));
    }
};

void fill(ClientDataSet &ds, const Pool &pool, bool dateOrder)
{
    const int n = ds.fieldCount();
    auto &fascia = ds.fieldByName("Fascia");
    auto &nota = ds.fieldByName("Nota");
    // The count starts at zero on each fill, so a refill reuses the same picks.
    size_t pick = 0;
    for (int i = 0; i < kRows; ++i) {
        ds.append();
        for (int f = 0; f < n; ++f) {
            auto &field = ds.field(f);
            if (field.dataType() == platform::FieldType::Date)
                field.setAsDateTime(dateOrder ? 45000.0 + i / 300 : pool.randomDates[size_t(i)]);
            else
                field.setAsString(pool.texts[f % 6][pool.picks[pick++]]);
        }
        // Fascia and Nota are written again after the loop, so the filter sees values from their
        // own pools whatever pool their column index chose.
        fascia.setAsString(pool.texts[3][pool.picks[pick++]]);
        nota.setAsString(pool.texts[1][pool.picks[pick++]]);
        ds.post();
    }
}

bool vitaminD(ClientDataSet &ds)
{
    if (ds.fieldByName("Fascia").asString() != QLatin1String("65"))
        return false;
    const QString nota = ds.fieldByName("Nota").asString().toUpper();
    const qsizetype vit = nota.indexOf(QLatin1String("VIT"));
    // A D at least three characters after VIT: in "VIT. D3" VIT is at 0 and D at 5; a row whose
    // Fascia is not "65" fails before the note is read.
    return vit >= 0 && nota.indexOf(u'D', vit + 3) >= 0;
}

void run(const Pool &pool, const char *title, bool dateOrder, bool withModel)
{
    std::printf("-- %s\n", title);
    ClientDataSet ds;
    defineClientDSQuorvel(ds); // ordered by "Data", as the grid shows it
    // Set before the dataset is created; the predicate is used once Filtered is switched on below.
    ds.setFilterPredicate(vitaminD);
    ds.createDataSet();
    std::unique_ptr<platform::ClientDataSetModel> model;
    // Attached before the fill, so every append and post also goes through the model.
    if (withModel)
        model = std::make_unique<platform::ClientDataSetModel>(&ds);

    // Started after the setup, so only the steps below are timed.
    Timer t;
    fill(ds, pool, dateOrder);
    t.print("append + post 65,000 rows x 36 fields", ds.recordCount());
    ds.setIndexName("ClientDSQuorvelIndex2");
    t.print("sort by ClientDSQuorvelIndex2 (Tipo;Minsan;Categoria;fascia)");
    ds.setFiltered(true);
    // recordCount is taken with the filter on, so it prints the number of kept rows.
    t.print("filter on (vitamin D view)", ds.recordCount());
    qint64 chars = 0;
    for (ds.first(); !ds.eof(); ds.next())
        chars += ds.fieldByName("Nota").asString().size() + ds.fieldByName("Data").asString().size();
    t.print("walk the filtered rows reading two fields", chars);
    ds.setFiltered(false);
    chars = 0;
    const int n = ds.fieldCount();
    for (ds.first(); !ds.eof(); ds.next())
        for (int f = 0; f < n; ++f)
            chars += ds.field(f).asString().size();
    t.print("filter off; walk all rows reading 36 fields as text", chars);
    ds.setIndexFieldNames("Cognome");
    t.print("sort by a clicked title (Cognome)");
    // Each delete leaves the dataset on another record, so the loop deletes until none is left.
    ds.first();
    while (!ds.isEmpty())
        ds.deleteRecord();
    t.print("delete the first record until none is left");
    fill(ds, pool, dateOrder);
    // Discards the refill's time, so the line that follows times emptyDataSet alone.
    t.t.restart();
    ds.emptyDataSet();
    t.print("append again; emptyDataSet (one reset)");
}

} // namespace

int main()
{
    // Built once before any timing and shared by the three runs, so they append the same values.
    const Pool pool;
    run(pool, "random dates, no grid", false, false);
    run(pool, "dates in order, no grid", true, false);
    run(pool, "random dates, grid model attached", false, true);
    return 0;
}
