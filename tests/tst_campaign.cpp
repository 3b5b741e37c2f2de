// The campaign choice of the main window: the radio buttons' effect on buttons, cohort group and
// datasets, the vitamin-D view, which grid is shown, sorting by a title click, the labels.
#include "app/user.h"
#include "campaign_window.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "platform/datepicker.h"
#include "platform/elidedlabel.h"

#include <QAccessible>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>

using namespace platform;
using campaigntest::appendRecord;

namespace {

// The window's components used here, found by name.
struct Components {
    // Each C(type, name) expands to name(apptest::child<type>(w, "name")), so a member and its
    // object name are the same text. Members are set in the order they are declared below.
    explicit Components(QWidget *w)
#define C(type, name) name(apptest::child<type>(w, #name))
        : C(QRadioButton, chk_influenza), C(QRadioButton, chk_influenza_vit_D), C(QRadioButton, chk_pneumococco),
          C(QRadioButton, chk_covid), C(QRadioButton, rbEsecutore), C(QRadioButton, rbTitolare),
          C(QPushButton, btn_vaccinabili), C(QPushButton, btn_StampaVaccinabili), C(QPushButton, btn_Salva_Vaccinabili),
          C(QPushButton, btn_Salva), C(QPushButton, btn_save), C(QPushButton, btn_save_csv), C(QPushButton, btn_Carica),
          C(QPushButton, btn_EstraiNoVax), C(QPushButton, btn_Esci), C(QGroupBox, gb_coorti), C(QLabel, lb_coorti),
          C(QLineEdit, edt_coorte1), C(QLineEdit, edt_coorte2), C(QLabel, lbl_dottore), C(QLabel, lbl_campagna),
          C(platform::DatePicker, edt_Dal), C(QTableView, GridQuorvel), C(QTableView, GridPazienti)
#undef C
    {
    }
    // These are plain pointers into the window; they are valid only while the fixture that owns it
    // lives.
    QRadioButton *chk_influenza, *chk_influenza_vit_D, *chk_pneumococco, *chk_covid, *rbEsecutore, *rbTitolare;
    QPushButton *btn_vaccinabili, *btn_StampaVaccinabili, *btn_Salva_Vaccinabili, *btn_Salva, *btn_save,
        *btn_save_csv, *btn_Carica, *btn_EstraiNoVax, *btn_Esci;
    QGroupBox *gb_coorti;
    QLabel *lb_coorti;
    QLineEdit *edt_coorte1, *edt_coorte2;
    QLabel *lbl_dottore, *lbl_campagna;
    platform::DatePicker *edt_Dal;
    QTableView *GridQuorvel, *GridPazienti;
};

// Every record, those the filter hides included.
int allRecords(ClientDataSet *d)
{
    // The filter is turned off only to count, then set back as it was.
    const bool filtered = d->filtered();
    d->setFiltered(false);
    const int n = d->recordCount();
    d->setFiltered(filtered);
    return n;
}

// Reads every cell of a grid through the accessibility layer, as a screen reader that went over
// them all; the number of cells read.
int readEveryCell(QTableView *grid)
{
    // Returns -1 when the grid has no table interface. Otherwise it counts cells whose accessible
    // name equals the model's text, so a grid read in full gives rows times columns; a 2 by 3 grid
    // gives 6.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
    QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr;
    if (!table)
        return -1;
    int cells = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            const QAccessibleInterface *cell = table->cellAt(r, c);
            cells += cell && cell->text(QAccessible::Name) == grid->model()->index(r, c).data().toString();
        }
    return cells;
}

int accessibleRows(QTableView *grid)
{
    // Returns -1 when there is no table interface, so a 0 really means an empty accessible table.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
    return iface && iface->tableInterface() ? iface->tableInterface()->rowCount() : -1;
}

// isVisibleTo(window) is true when the widget would show if its window did, so it works before the
// window is shown.
bool shown(QWidget *w) { return w->isVisibleTo(w->window()); }

bool titleBold(QTableView *grid, int column)
{
    const QVariant font = grid->model()->headerData(column, Qt::Horizontal, Qt::FontRole);
    // No font in the header data counts as not bold.
    return font.isValid() && font.value<QFont>().bold();
}

// The values of one field over the records, in the dataset's order.
QStringList column(ClientDataSet *d, const QString &field)
{
    QStringList result;
    // This leaves the dataset's cursor at the end.
    for (d->first(); !d->eof(); d->next())
        result << d->fieldByName(field).asString();
    return result;
}

void clickTitle(QTableView *grid, const QString &fieldName)
{
    auto *model = qobject_cast<ClientDataSetModel *>(grid->model());
    const int c = model->columnOf(fieldName);
    // A failure here is recorded, but it returns only from this helper.
    QVERIFY2(c >= 0, qPrintable(fieldName));
    // What the header does on a click of the section.
    emit grid->horizontalHeader()->sectionClicked(c);
}

} // namespace

class TstCampaign : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole program, before the first test function.
    void initTestCase() { apptest::registerObjects(); }
    // Runs after each test function and data row, so every row starts with a new window.
    void cleanup() { m_fixture.reset(); }

    void startUpState();
    void campaignButtons_data();
    void campaignButtons();
    void choosingTheSelectedCampaignAgain_data();
    void choosingTheSelectedCampaignAgain();
    void campaignChangeEmptiesGridsAtOnce_data();
    void campaignChangeEmptiesGridsAtOnce();
    void vitaminDOnlyForInfluenza();
    void vitaminDFilter_data();
    void vitaminDFilter();
    void gridChoice_data();
    void gridChoice();
    void titleClickSorts_data();
    void titleClickSorts();
    void titleClickMovesBoldTitle();
    void titleClickIndexOfTheOtherGrid();
    void doctorLine();
    void doctorLineKeepsTheFiscalCode_data();
    void doctorLineKeepsTheFiscalCode();
    void campaignYearFollowsPeriodStart();
    void cohortFieldsNamedApart();

private:
    // Any earlier fixture is replaced. The window belongs to the fixture and is valid until
    // cleanup() or the next start().
    TfrmMain *start(const apptest::HostOptions &options = campaigntest::ssoHost())
    {
        m_fixture = std::make_unique<campaigntest::Fixture>(options);
        return m_fixture->start();
    }
    std::unique_ptr<campaigntest::Fixture> m_fixture;
};

void TstCampaign::startUpState()
{
    TfrmMain *w = start();
    Components f(w);
    QCOMPARE(w->TipoVaccino(), VAC_INFLUENZA);
    QVERIFY(!w->vitaminaD());
    QVERIFY(f.chk_influenza->isChecked());
    QVERIFY(shown(f.btn_vaccinabili) && f.btn_vaccinabili->isEnabled());
    QVERIFY(shown(f.btn_StampaVaccinabili) && !f.btn_StampaVaccinabili->isEnabled());
    QVERIFY(shown(f.btn_Salva_Vaccinabili) && !f.btn_Salva_Vaccinabili->isEnabled());
    QVERIFY(!f.btn_Salva->isEnabled());
    QVERIFY(!f.btn_save->isEnabled());
    QVERIFY(!shown(f.btn_save_csv) && !f.btn_save_csv->isEnabled());
    QVERIFY(f.btn_Carica->isEnabled() && f.btn_EstraiNoVax->isEnabled() && f.btn_Esci->isEnabled());
    QVERIFY(!shown(f.gb_coorti));
    QVERIFY(w->ClientDSQuorvel()->active() && w->ClientDSQuorvel()->isEmpty());
    QVERIFY(w->PazientiDS()->active() && w->PazientiDS()->isEmpty());
    // -1 means that no title has been clicked yet.
    QCOMPARE(w->PreviousColumnIndex(), -1);
    // The campaign's name, in the words the window uses.
    QCOMPARE(w->DammiNomeCampagna(), QStringLiteral("influenza"));
}

void TstCampaign::campaignButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("vitD");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("eligible");  // "Vaccinabili" shown and enabled, "Stampa...", "Salva Excel..." shown
    QTest::addColumn<bool>("cohorts");   // cohort group, label and edits shown, edits enabled
    QTest::addColumn<bool>("registry");  // registry button shown (enabled with "Riepilogo...", region "130")
    QTest::addColumn<bool>("riepilogo"); // "Riepilogo..." enabled: the extraction is still there, not in the vitamin-D view
    QTest::addColumn<bool>("saveKept");  // "Salva Excel ..." keeps its state (else disabled)
    QTest::addColumn<bool>("dataKept");  // both datasets keep their rows
    QTest::addColumn<bool>("stampa");    // "Stampa..." shown
    // Each row gives the radio button's name, the expected type, the vitamin-D flag, the
    // campaign's word and seven flags. Example: "Pneumococcica" shows the cohorts, hides the
    // registry button and empties both datasets.
    QTest::newRow("Influenzale") << "chk_influenza" << int(VAC_INFLUENZA) << false << "influenza" << true << false << true << true << true << true << true;
    QTest::newRow("Influenzale e Vit. D") << "chk_influenza_vit_D" << int(VAC_INFLUENZA) << true << "influenza" << true << false << true << false << true << true << false;
    QTest::newRow("Pneumococcica") << "chk_pneumococco" << int(VAC_PNEUMOCOCCO) << false << "pneumococco" << true << true << false << false << false << false << true;
    QTest::newRow("Meningococcica") << "chk_meningococco" << int(VAC_MENINGOCOCCO) << false << "meningococco" << false << false << false << false << false << false << false;
    QTest::newRow("Antitetanica") << "chk_tetano" << int(VAC_ANTITETANICA) << false << "tetano" << false << false << false << false << false << false << false;
    QTest::newRow("Covid") << "chk_covid" << int(VAC_COVID) << false << "Covid" << false << false << false << false << false << false << false;
    QTest::newRow("Zoster") << "chk_zoster" << int(VAC_ZOSTER) << false << "herpes zoster" << false << false << false << false << false << false << false;
}

void TstCampaign::campaignButtons()
{
    QFETCH(QString, button);
    QFETCH(int, type);
    QFETCH(bool, vitD);
    QFETCH(QString, word);
    QFETCH(bool, eligible);
    QFETCH(bool, cohorts);
    QFETCH(bool, registry);
    QFETCH(bool, riepilogo);
    QFETCH(bool, saveKept);
    QFETCH(bool, dataKept);
    QFETCH(bool, stampa);
    TfrmMain *w = start();
    Components f(w);
    // Buttons that Components lacks, such as chk_zoster, are found by name here.
    auto *radio = apptest::child<QRadioButton>(w, button.toLatin1().constData());
    // "Influenzale" is selected at start-up: come to it from the other influenza button.
    if (radio->isChecked())
        f.chk_influenza_vit_D->click();
    // After an influenza extraction (this host has no vaccinations: it finds none, truly), as if it
    // had found a row; and a row of an earlier search.
    QTest::mouseClick(f.btn_Carica, Qt::LeftButton);
    // The extraction enables "Salva" even though it found no rows.
    QVERIFY(f.btn_save->isEnabled());
    appendRecord(w->ClientDSQuorvel(), {{"Cognome", "Bianchi"}, {"Fascia", "44"}});
    appendRecord(w->PazientiDS(), {{"Cognome", "Verdi"}});
    // The counts match the rows appended just above.
    w->SetnVac(1);
    w->SetnVaccinabili(1);

    radio->click();

    QVERIFY(radio->isChecked());
    QCOMPARE(w->TipoVaccino(), typeVaccino(type));
    QCOMPARE(w->vitaminaD(), vitD);
    QCOMPARE(w->DammiNomeCampagna(), word);
    QCOMPARE(shown(f.btn_vaccinabili), eligible);
    QCOMPARE(f.btn_vaccinabili->isEnabled(), eligible);
    QCOMPARE(shown(f.btn_StampaVaccinabili), stampa);
    QCOMPARE(shown(f.btn_Salva_Vaccinabili), eligible);
    for (QWidget *c : {static_cast<QWidget *>(f.gb_coorti), static_cast<QWidget *>(f.lb_coorti),
                       static_cast<QWidget *>(f.edt_coorte1), static_cast<QWidget *>(f.edt_coorte2)})
        QCOMPARE(shown(c), cohorts);
    QCOMPARE(f.edt_coorte1->isEnabled(), cohorts);
    QCOMPARE(f.edt_coorte2->isEnabled(), cohorts);
    QCOMPARE(shown(f.btn_save_csv), registry);
    QCOMPARE(f.btn_save_csv->isEnabled(), registry && riepilogo);
    QVERIFY(shown(f.btn_Salva));
    QCOMPARE(f.btn_Salva->isEnabled(), riepilogo);
    QCOMPARE(f.btn_save->isEnabled(), saveKept);
    // allRecords counts hidden rows too, so this checks that the data was kept, whatever the
    // filter does.
    QCOMPARE(allRecords(w->ClientDSQuorvel()), dataKept ? 1 : 0);
    QCOMPARE(allRecords(w->PazientiDS()), dataKept ? 1 : 0);
    QCOMPARE(w->nVac(), dataKept ? 1 : 0);
    QCOMPARE(w->nVaccinabili(), 1); // the eligible patients' count is not reset
    // The vitamin-D view filters the dataset: this record (band 44) is out of it.
    QCOMPARE(w->ClientDSQuorvel()->filtered(), vitD);
    // recordCount counts only the rows the filter lets through. On the vitamin-D row the band-44
    // record is kept (allRecords gives 1), but it is hidden (0 here).
    QCOMPARE(w->ClientDSQuorvel()->recordCount(), dataKept && !vitD ? 1 : 0);

    // Choosing it again changes no data.
    appendRecord(w->ClientDSQuorvel(), {{"Cognome", "Neri"}, {"Fascia", "65"}, {"Nota", "vit D"}});
    // Hidden rows are counted too, so a change of filter cannot pass for a change of data.
    const int rows = allRecords(w->ClientDSQuorvel());
    // The second click is on a button that is already checked.
    radio->click();
    QCOMPARE(allRecords(w->ClientDSQuorvel()), rows);
}

void TstCampaign::choosingTheSelectedCampaignAgain_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Influenzale") << "chk_influenza";
    QTest::newRow("Influenzale e Vit. D") << "chk_influenza_vit_D";
    QTest::newRow("Pneumococcica") << "chk_pneumococco";
    QTest::newRow("Covid") << "chk_covid";
}

void TstCampaign::choosingTheSelectedCampaignAgain()
{
    QFETCH(QString, button);
    TfrmMain *w = start(); // region "130"
    Components f(w);
    auto *radio = apptest::child<QRadioButton>(w, button.toLatin1().constData());
    // The button must be selected before the state is taken.
    if (!radio->isChecked())
        radio->click();
    // As after an extraction: vaccinations shown, the exports enabled.
    appendRecord(w->ClientDSQuorvel(), {{"Cognome", "Bianchi"}, {"Fascia", "65"}, {"Nota", "vit D"}});
    // Shows the vaccinations grid, as an extraction would.
    w->MostraGriglia(true);
    f.btn_Salva->setEnabled(true);
    f.btn_save->setEnabled(true);
    // For each of the six buttons, whether it is shown and whether it is enabled: twelve values,
    // compared before and after the click.
    const auto state = [&] {
        QList<bool> s;
        for (QPushButton *b : {f.btn_vaccinabili, f.btn_StampaVaccinabili, f.btn_Salva_Vaccinabili, f.btn_Salva,
                               f.btn_save, f.btn_save_csv})
            s << shown(b) << b->isEnabled();
        return s;
    };
    const QList<bool> before = state();

    // Clicking the button that is already selected selects nothing new: no handler runs.
    radio->click();

    QVERIFY(radio->isChecked());
    QCOMPARE(state(), before);
    QCOMPARE(allRecords(w->ClientDSQuorvel()), 1);
}

void TstCampaign::campaignChangeEmptiesGridsAtOnce_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("filtered");
    QTest::newRow("Influenzale") << "chk_influenza" << false;
    QTest::newRow("Influenzale e Vit. D") << "chk_influenza_vit_D" << true;
}

void TstCampaign::campaignChangeEmptiesGridsAtOnce()
{
    // Row by row, every removed row made each cell an accessibility client had read move: with a
    // screen reader on the grids, the window froze for minutes.
    QFETCH(QString, view);
    QFETCH(bool, filtered);
    // There are 40 rows on each side. A removal row by row would show up in the spies below as
    // rowsAboutToBeRemoved signals.
    const int patients = 40;
    TfrmMain *w = start(campaigntest::vaccinatedPatients(patients));
    Components f(w);
    // The window is shown and exposed, so the grids have real views and the accessibility layer
    // has something to read.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *radio = apptest::child<QRadioButton>(w, view.toLatin1().constData());
    // A mouse click goes through the real input path, unlike click().
    if (!radio->isChecked())
        QTest::mouseClick(radio, Qt::LeftButton);
    QVERIFY(radio->isChecked());
    // "Carica" loads the vaccinations and "Vaccinabili" loads the eligible patients; the host
    // gives 40 of each.
    QTest::mouseClick(f.btn_Carica, Qt::LeftButton);
    QTest::mouseClick(f.btn_vaccinabili, Qt::LeftButton);
    QCOMPARE(allRecords(w->ClientDSQuorvel()), patients);
    QCOMPARE(w->nVac(), patients);
    QCOMPARE(w->PazientiDS()->recordCount(), patients);
    QCOMPARE(w->nVaccinabili(), patients);
    QVERIFY(shown(f.GridPazienti));
    QCOMPARE(w->ClientDSQuorvel()->filtered(), filtered);
    // Every cell is read first, so each one has an accessible object: the case the comment above
    // describes.
    for (QTableView *grid : {f.GridQuorvel, f.GridPazienti})
        QCOMPARE(readEveryCell(grid), grid->model()->rowCount() * grid->model()->columnCount());
    // One reset and no row removals on each model means that each grid was emptied in a single
    // step.
    QSignalSpy resetsQuorvel(f.GridQuorvel->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removalsQuorvel(f.GridQuorvel->model(), &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy resetsPazienti(f.GridPazienti->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removalsPazienti(f.GridPazienti->model(), &QAbstractItemModel::rowsAboutToBeRemoved);

    // Pneumococcal is a campaign that does not keep the data (see campaignButtons).
    QTest::mouseClick(f.chk_pneumococco, Qt::LeftButton);

    QCOMPARE(w->TipoVaccino(), VAC_PNEUMOCOCCO);
    QCOMPARE(resetsQuorvel.count(), 1);
    QCOMPARE(removalsQuorvel.count(), 0);
    QCOMPARE(resetsPazienti.count(), 1);
    QCOMPARE(removalsPazienti.count(), 0);
    for (QTableView *grid : {f.GridQuorvel, f.GridPazienti}) {
        QCOMPARE(grid->model()->rowCount(), 0);
        // The accessibility layer must report the empty grid as well, not the rows it held before.
        QCOMPARE(accessibleRows(grid), 0);
    }
    QCOMPARE(allRecords(w->ClientDSQuorvel()), 0);
    QCOMPARE(allRecords(w->PazientiDS()), 0);
    // The filter as it was (the vitamin-D choice means nothing outside influenza), the vaccinations'
    // count reset, the eligible patients' count not.
    QCOMPARE(w->ClientDSQuorvel()->filtered(), filtered);
    QVERIFY(!w->PazientiDS()->filtered());
    QCOMPARE(w->nVac(), 0);
    QCOMPARE(w->nVaccinabili(), patients);
    // The eligible patients' dataset goes back to its named index.
    QCOMPARE(w->PazientiDS()->indexName(), QStringLiteral("PazientiDSIndex1"));
    // The cohort group appears because pneumococcal is now selected.
    QVERIFY(shown(f.gb_coorti));
}

void TstCampaign::vitaminDOnlyForInfluenza()
{
    TfrmMain *w = start();
    Components f(w);
    f.chk_pneumococco->click();
    f.btn_Salva->setEnabled(false);
    // Outside influenza, turning vitamin D on is ignored: the flag stays off, no filter is set and
    // "Salva" stays disabled.
    w->SetvitaminaD(true);
    QVERIFY(!w->vitaminaD());
    QVERIFY(!w->ClientDSQuorvel()->filtered());
    QVERIFY(!f.btn_Salva->isEnabled());
    QVERIFY(shown(f.btn_StampaVaccinabili));

    // The vitamin-D view left on by another campaign lets every record through.
    f.chk_influenza_vit_D->click();
    // Choosing Covid after the vitamin-D view leaves vitaminaD() true but sets no filter. The
    // band-44 record, which that view would hide, is counted.
    f.chk_covid->click();
    QVERIFY(w->vitaminaD());
    appendRecord(w->ClientDSQuorvel(), {{"Fascia", "44"}});
    QCOMPARE(w->ClientDSQuorvel()->recordCount(), 1);
}

void TstCampaign::vitaminDFilter_data()
{
    QTest::addColumn<QString>("fascia");
    QTest::addColumn<QString>("nota");
    // The rows expect a record to pass only when its band is "65" and its note holds "vit" with a
    // "d" anywhere after it, in any case: "xx vit 3 dosi" passes, "d vit" does not.
    QTest::addColumn<bool>("accepted");
    QTest::newRow("vitamina d") << "65" << "vitamina d" << true;
    QTest::newRow("Vit. D") << "65" << "Vit. D" << true;
    QTest::newRow("VITD") << "65" << "VITD" << true;
    QTest::newRow("d far after") << "65" << "xx vit 3 dosi" << true;
    QTest::newRow("vitamina only") << "65" << "vitamina" << false;
    QTest::newRow("d before vit") << "65" << "d vit" << false;
    QTest::newRow("only VIT") << "65" << "VIT" << false;
    QTest::newRow("empty note") << "65" << "" << false;
    QTest::newRow("band 64") << "64" << "vitamina d" << false;
    QTest::newRow("band 6") << "6" << "vitamina d" << false;
    QTest::newRow("no band") << "" << "vitamina d" << false;
}

void TstCampaign::vitaminDFilter()
{
    QFETCH(QString, fascia);
    QFETCH(QString, nota);
    QFETCH(bool, accepted);
    TfrmMain *w = start();
    Components f(w);
    // An extraction that found none, then rows as if it had found them.
    QTest::mouseClick(f.btn_Carica, Qt::LeftButton);
    // Record A always passes, so the expected list is either [A] or [A, B] and is never empty.
    appendRecord(w->ClientDSQuorvel(), {{"Cognome", "A"}, {"Fascia", "65"}, {"Nota", "Vitamina D3"}});
    appendRecord(w->ClientDSQuorvel(), {{"Cognome", "B"}, {"Fascia", fascia}, {"Nota", nota}});

    // The vitamin-D view filters the rows, disables "Salva" and hides "Stampa...".
    f.chk_influenza_vit_D->click();
    QVERIFY(w->ClientDSQuorvel()->filtered());
    QCOMPARE(column(w->ClientDSQuorvel(), "Cognome"), (accepted ? QStringList{"A", "B"} : QStringList{"A"}));
    QVERIFY(!f.btn_Salva->isEnabled());
    QVERIFY(!shown(f.btn_StampaVaccinabili));

    // Going back to plain influenza removes the filter and shows and enables both buttons again.
    f.chk_influenza->click();
    QVERIFY(!w->ClientDSQuorvel()->filtered());
    QCOMPARE(column(w->ClientDSQuorvel(), "Cognome"), (QStringList{"A", "B"}));
    QVERIFY(f.btn_Salva->isEnabled());
    QVERIFY(shown(f.btn_StampaVaccinabili));
}

void TstCampaign::gridChoice_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("vaccinations");
    QTest::addColumn<bool>("registryShown");
    // Only region "130" with either influenza button shows the registry button, and only with the
    // vaccinations grid.
    QTest::newRow("130 influenza") << "130" << "chk_influenza" << true << true;
    QTest::newRow("130 influenza vit D") << "130" << "chk_influenza_vit_D" << true << true;
    QTest::newRow("090 influenza") << "090" << "chk_influenza" << true << false;
    QTest::newRow("130 Covid") << "130" << "chk_covid" << true << false;
    QTest::newRow("130 zoster") << "130" << "chk_zoster" << true << false;
    QTest::newRow("130 pneumococcal") << "130" << "chk_pneumococco" << true << false;
    QTest::newRow("130 tetanus") << "130" << "chk_tetano" << true << false;
    // Shows the eligible patients' grid instead of the vaccinations grid.
    QTest::newRow("130 eligible patients") << "130" << "chk_influenza" << false << false;
}

void TstCampaign::gridChoice()
{
    QFETCH(QString, region);
    QFETCH(QString, button);
    QFETCH(bool, vaccinations);
    QFETCH(bool, registryShown);
    TfrmMain *w = start(campaigntest::ssoHost(region));
    Components f(w);
    apptest::child<QRadioButton>(w, button.toLatin1().constData())->click();
    // The registry button is forced visible, so the test sees MostraGriglia hide it where
    // expected.
    f.btn_save_csv->setVisible(true);

    // true shows the vaccinations grid and false shows the eligible patients' grid.
    w->MostraGriglia(vaccinations);

    QCOMPARE(shown(f.GridQuorvel), vaccinations);
    QCOMPARE(shown(f.GridPazienti), !vaccinations);
    QCOMPARE(shown(f.btn_save), vaccinations);
    QCOMPARE(shown(f.btn_Salva), vaccinations);
    QCOMPARE(shown(f.btn_save_csv), registryShown);
    // Showing a grid enables no export: only a walk that loads it does.
    for (QPushButton *b : {f.btn_Salva, f.btn_save, f.btn_save_csv, f.btn_StampaVaccinabili, f.btn_Salva_Vaccinabili})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QCOMPARE(shown(f.btn_StampaVaccinabili), !vaccinations);
    QCOMPARE(shown(f.btn_Salva_Vaccinabili), !vaccinations);
    auto *model = qobject_cast<ClientDataSetModel *>(f.GridQuorvel->model());
    // "id" and "idrow" are columns only outside the vaccinations view, while "Data" is always a
    // column.
    QCOMPARE(model->columnOf("id") < 0, vaccinations);
    QCOMPARE(model->columnOf("idrow") < 0, vaccinations);
    QVERIFY(model->columnOf("Data") >= 0);
}

void TstCampaign::titleClickSorts_data()
{
    QTest::addColumn<QString>("field");
    // Example: sorting on Cognome puts the surnames in ascending order, giving C2, C3, C1; Fascia
    // sorts bands 17, 44, 65, giving C3, C2, C1.
    QTest::addColumn<QStringList>("order"); // of the fiscal codes
    QTest::newRow("Cognome") << "Cognome" << QStringList{"C2", "C3", "C1"};
    QTest::newRow("Nome") << "Nome" << QStringList{"C3", "C1", "C2"};
    QTest::newRow("DataNascita") << "DataNascita" << QStringList{"C1", "C3", "C2"};
    QTest::newRow("Fascia") << "Fascia" << QStringList{"C3", "C2", "C1"};
}

void TstCampaign::titleClickSorts()
{
    QFETCH(QString, field);
    QFETCH(QStringList, order);
    TfrmMain *w = start();
    Components f(w);
    appendRecord(w->PazientiDS(), {{"CodiceFiscale", "C1"}, {"Cognome", "Verdi"}, {"Nome", "Bruno"}, {"DataNascita", "01/01/1950"}, {"Fascia", "65"}});
    appendRecord(w->PazientiDS(), {{"CodiceFiscale", "C2"}, {"Cognome", "Bianchi"}, {"Nome", "Carla"}, {"DataNascita", "05/05/1990"}, {"Fascia", "44"}});
    appendRecord(w->PazientiDS(), {{"CodiceFiscale", "C3"}, {"Cognome", "Rossi"}, {"Nome", "Anna"}, {"DataNascita", "03/03/1960"}, {"Fascia", "17"}});
    // Shows the eligible patients' grid, whose title is clicked below.
    w->MostraGriglia(false);

    clickTitle(f.GridPazienti, field);

    // The click sorts by the field's name and drops the named index.
    QCOMPARE(w->PazientiDS()->indexFieldNames(), field);
    QVERIFY(w->PazientiDS()->indexName().isEmpty()); // "PazientiDSIndex1" is replaced
    QCOMPARE(column(w->PazientiDS(), "CodiceFiscale"), order);
    auto *model = qobject_cast<ClientDataSetModel *>(f.GridPazienti->model());
    const int c = model->columnOf(field);
    // The window remembers the clicked column, so it can clear that title's bold on the next
    // click.
    QCOMPARE(w->PreviousColumnIndex(), c);
    QVERIFY(titleBold(f.GridPazienti, c));
    // Only one title is bold.
    for (int other = 0; other < model->columnCount(); ++other)
        if (other != c)
            QVERIFY(!titleBold(f.GridPazienti, other));
}

void TstCampaign::titleClickMovesBoldTitle()
{
    TfrmMain *w = start();
    Components f(w);
    auto *model = qobject_cast<ClientDataSetModel *>(f.GridPazienti->model());
    const int cognome = model->columnOf("Cognome");
    const int nome = model->columnOf("Nome");
    clickTitle(f.GridPazienti, "Cognome");
    clickTitle(f.GridPazienti, "Nome");
    // The second click clears the first title's bold.
    QVERIFY(!titleBold(f.GridPazienti, cognome));
    QVERIFY(titleBold(f.GridPazienti, nome));
    QCOMPARE(w->PreviousColumnIndex(), nome);
    // The same title twice stays bold.
    clickTitle(f.GridPazienti, "Nome");
    QVERIFY(titleBold(f.GridPazienti, nome));
    // A second click on the same title keeps the ascending order on that field.
    QCOMPARE(w->PazientiDS()->indexFieldNames(), QStringLiteral("Nome"));
}

void TstCampaign::titleClickIndexOfTheOtherGrid()
{
    TfrmMain *w = start();
    Components f(w);
    appendRecord(w->ClientDSQuorvel(), {{"Cognome", "Rossi"}, {"Minsan", "B"}});
    appendRecord(w->ClientDSQuorvel(), {{"Cognome", "Bianchi"}, {"Minsan", "A"}});
    // A column far to the right of the vaccinations grid: the eligible patients have no such column.
    auto *quorvel = qobject_cast<ClientDataSetModel *>(f.GridQuorvel->model());
    const int condizione = quorvel->columnOf("Condizione Descrizione");
    // This checks the premise: the column's index is past the last field of the eligible patients'
    // dataset.
    QVERIFY(condizione >= w->PazientiDS()->fieldCount());
    clickTitle(f.GridQuorvel, "Condizione Descrizione");
    // PreviousColumnIndex is one value that both grids share.
    QCOMPARE(w->PreviousColumnIndex(), condizione);
    QCOMPARE(w->ClientDSQuorvel()->indexFieldNames(), QStringLiteral("Condizione Descrizione"));

    clickTitle(f.GridPazienti, "Nome");
    auto *pazienti = qobject_cast<ClientDataSetModel *>(f.GridPazienti->model());
    QCOMPARE(w->PreviousColumnIndex(), pazienti->columnOf("Nome"));
    QVERIFY(titleBold(f.GridPazienti, pazienti->columnOf("Nome")));
    // One index serves both grids: the title of the other grid is not touched.
    QVERIFY(titleBold(f.GridQuorvel, condizione));

    // "A" sorts before "B", so the record appended second comes first.
    clickTitle(f.GridQuorvel, "Minsan");
    QCOMPARE(column(w->ClientDSQuorvel(), "Cognome"), (QStringList{"Bianchi", "Rossi"}));
    QVERIFY(titleBold(f.GridQuorvel, quorvel->columnOf("Minsan")));
}

void TstCampaign::doctorLine()
{
    TfrmMain *w = start();
    Components f(w);
    const QString doctor = QStringLiteral("Rossi Giuseppe cf: RSSGPP60A01H501X");
    QCOMPARE(f.lbl_dottore->text(), QStringLiteral("Vaccinazioni eseguite da ") + doctor);
    // "Titolare" changes only the opening words of the line; the name and fiscal code stay.
    f.rbTitolare->click();
    QCOMPARE(f.lbl_dottore->text(), QStringLiteral("Vaccinazioni dei pazienti di ") + doctor);
    f.rbEsecutore->click();
    QCOMPARE(f.lbl_dottore->text(), QStringLiteral("Vaccinazioni eseguite da ") + doctor);
}

void TstCampaign::doctorLineKeepsTheFiscalCode_data()
{
    QTest::addColumn<int>("nameLength"); // surname, blank and first name
    QTest::addColumn<int>("width");      // of the window
    // 850 is the narrowest width these rows use.
    QTest::addColumn<bool>("mustElide"); // the whole line cannot fit
    QTest::newRow("short name, design width") << 14 << 920 << false;
    QTest::newRow("38 characters, design width") << 38 << 920 << false;
    QTest::newRow("38 characters, smallest width") << 38 << 850 << false;
    QTest::newRow("60 characters, smallest width") << 60 << 850 << true;
}

void TstCampaign::doctorLineKeepsTheFiscalCode()
{
    QFETCH(int, nameLength);
    QFETCH(int, width);
    QFETCH(bool, mustElide);
    hostdemo::User doctor = apptest::doctor();
    doctor.codiceRegione = QStringLiteral("130");
    doctor.nome = QStringLiteral("Giuseppe");
    // The surname is cut so that surname, blank and first name have exactly nameLength characters.
    // For 14 with an eight-character first name, the surname keeps 5 characters.
    doctor.cognome = QStringLiteral("Bevilacqua Dell'Acqua Santambrogio Fontanarossa Vallelunga Rossi")
                         .left(nameLength - 1 - doctor.nome.size());
    TfrmMain *w = start(apptest::ssoHostOptions(doctor));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // QTRY waits until the window really has the width, since a resize can be applied later.
    w->resize(width, 534);
    QTRY_COMPARE(w->width(), width);
    auto *line = apptest::child<platform::ElidedLabel>(w, "lbl_dottore");
    // The tail is the part that must always be drawn whole.
    const QString tail = QStringLiteral(" cf: ") + doctor.codiceFiscale;
    const QString whole = QStringLiteral("Vaccinazioni eseguite da ") + doctor.cognome + QStringLiteral(" ") + doctor.nome + tail;
    QCOMPARE(line->text(), whole);
    QCOMPARE(line->toolTip(), whole);
    // What is drawn fits the label, which fits the window, and ends with the whole fiscal code.
    const QString shown = line->shownText();
    QVERIFY2(shown.endsWith(tail), qPrintable(shown));
    const bool fits = line->fontMetrics().horizontalAdvance(whole) <= line->contentsRect().width();
    // The drawn text equals the whole text exactly when the whole text fits the label's content
    // width.
    QCOMPARE(shown == whole, fits);
    if (!fits)
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    if (mustElide)
        QVERIFY(!fits);
    QVERIFY2(line->fontMetrics().horizontalAdvance(shown) <= line->contentsRect().width(), qPrintable(shown));
    // The label lies fully inside the window.
    QVERIFY(w->rect().contains(QRect(line->mapTo(w, QPoint(0, 0)), line->size())));
    // The buttons keep their place at the right, clear of the line.
    const QRect vaccinabili(apptest::child<QPushButton>(w, "btn_vaccinabili")->mapTo(w, QPoint(0, 0)),
                            apptest::child<QPushButton>(w, "btn_vaccinabili")->size());
    QVERIFY(!vaccinabili.intersects(QRect(line->mapTo(w, QPoint(0, 0)), line->size())));
}

void TstCampaign::campaignYearFollowsPeriodStart()
{
    TfrmMain *w = start();
    Components f(w);
    QCOMPARE(w->Campagna(), QStringLiteral("2025"));
    // The picker is set to a date in an earlier year.
    f.edt_Dal->setDateTime(QDateTime(QDate(2022, 8, 31), QTime(0, 0)));
    // The label follows the picker only when the campaign is initialised again.
    QCOMPARE(f.lbl_campagna->text(), QStringLiteral("Campagna vaccinale 2025"));
    // Every export is enabled and shown, so the reset done by InizializzaCampagna can be seen.
    for (QPushButton *b : {f.btn_Salva, f.btn_save, f.btn_save_csv, f.btn_StampaVaccinabili, f.btn_Salva_Vaccinabili}) {
        b->setEnabled(true);
        b->setVisible(true);
    }
    // Takes the year from the picker, updates the label, disables the exports and hides the
    // registry button.
    w->InizializzaCampagna();
    QCOMPARE(w->Campagna(), QStringLiteral("2022"));
    QCOMPARE(f.lbl_campagna->text(), QStringLiteral("Campagna vaccinale 2022"));
    for (QPushButton *b : {f.btn_Salva, f.btn_save, f.btn_save_csv, f.btn_StampaVaccinabili, f.btn_Salva_Vaccinabili})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(!shown(f.btn_save_csv));
}

// A screen reader names each cohort edit on its own: without a name of its own, each would read
// the group's title, "Coorti", and the two could not be told apart.
void TstCampaign::cohortFieldsNamedApart()
{
    TfrmMain *w = start();
    Components f(w);
    // Pneumococcal shows the cohort edits (see campaignButtons).
    f.chk_pneumococco->click();
    QVERIFY(shown(f.edt_coorte1) && shown(f.edt_coorte2));
    const auto name = [](QWidget *edit) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(edit);
        // An edit with no accessible interface gives an empty name, which fails the comparisons
        // below.
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    QCOMPARE(name(f.edt_coorte1), QStringLiteral("Prima coorte (anno di nascita)"));
    QCOMPARE(name(f.edt_coorte2), QStringLiteral("Seconda coorte (anno di nascita)"));
}

// A full GUI main, because the window and its widgets need a QApplication.
QTEST_MAIN(TstCampaign)
#include "tst_campaign.moc"
