// The exports of the main window as the doctor meets them: each is offered only for rows that a
// walk loaded for the campaign now chosen (also none, when the walk found none), and one turned off by
// a change of the period, or by a field of the period that shows no date, says so, also under the
// click that ended the typing, which leaves the focus on the walk to run again, never on "Esci"; every export, done,
// cancelled or failed, leaves the grid in the order, on the row and selection, under the bold title
// and scrolled as the user left it, also while its boxes are up; the question before a summary's
// PDF is off the screen, the window painted again and the hourglass on before the PDF is rendered.
#include "app/Main_FRM.h"
#include "app/frmAmbulatorio.h"
#include "platform/datepicker.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "clinic_dialog.h"
#include "summary_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <functional>

using apptest::answerClinicDialog;
using apptest::child;
using platform::ClientDataSetModel;

namespace {

const QDateTime kNow(QDate(2024, 11, 15), QTime(10, 30, 0));

// Surnames in no order of the dates, the fiscal codes or the bands.
const QStringList kSurnames{"Neri", "Bianchi", "Rossi", "Verdi", "Gialli", "Azzurri", "Marrone", "Bruni", "Ferri", "Conti"};

// Patients of the test doctor born 1935 to 1980 (of each ten, the first six over sixty, eligible
// for influenza), each vaccinated in the period with one of two influenza vaccines, or with a Covid
// vaccine; and the clinic's municipality of the regional file. Past the first ten the surnames take
// a number.
apptest::HostOptions practice(const QString &code1 = QStringLiteral("IADV"), const QString &code2 = QStringLiteral("ISUB"),
                              int patients = 10)
{
    apptest::HostOptions o = apptest::ssoHostOptions(apptest::doctor());
    o.rows = [code1, code2, patients](hostdemo::HostBuilder &b) {
        for (int i = 0; i < patients; ++i) {
            const int n = int(i % kSurnames.size());
            hostdemo::Patient p;
            p.id = QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'));
            p.codiceFiscale = QStringLiteral("CF%1").arg(i, 2, 10, QLatin1Char('0')).leftJustified(16, QLatin1Char('X'));
            p.cognome = kSurnames.at(n) + (i < kSurnames.size() ? QString() : QString::number(i / kSurnames.size()));
            p.nome = QStringLiteral("Maria");
            p.sesso = QStringLiteral("F");
            p.dataNascita = QStringLiteral("%1-03-01").arg(1935 + 5 * n);
            p.titolare = apptest::doctor().userId;
            p.dataScelta = QStringLiteral("2000-01-01");
            b.addPatient(p);
            hostdemo::Vaccination v =
                apptest::vaccination(p.id, i % 2 ? code1 : code2, QStringLiteral("2024-10-%1").arg(10 + i % 20));
            v.minsan = i % 2 ? QStringLiteral("012345678") : QStringLiteral("087654321");
            b.addVaccination(v);
        }
        hostdemo::Municipality teramo;
        teramo.istat = QStringLiteral("067041");
        teramo.nome = QStringLiteral("Teramo");
        teramo.siglaProvincia = QStringLiteral("TE");
        teramo.regione = QStringLiteral("130");
        b.addMunicipality(teramo);
    };
    return o;
}

// The scripted dialogs, with a look at the window each time a message box shows.
class WatchingUi : public platform::ScriptedUi {
public:
    std::function<void(const platform::MessageBoxRequest &)> onBox;
    int messageBox(const platform::MessageBoxRequest &request) override
    {
        if (onBox)
            onBox(request);
        return ScriptedUi::messageBox(request);
    }
};

// The real message boxes and wait cursor; the save dialog answered from a queue, the PDF viewer
// never started.
class RealBoxes : public platform::QtUi {
public:
    QList<std::optional<QString>> saveAnswers;
    QStringList exceptions;
    std::optional<QString> saveFileName(const platform::SaveDialogRequest &) override
    {
        return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
    }
    void showException(const QString &message) override { exceptions << message; }
    bool openWithDefaultApplication(const QString &) override { return true; }
};

// A renderer in place of FOP: it runs `onRender`, then writes a small PDF, or raises.
class Renderer : public platform::MethodTableDispatch {
public:
    explicit Renderer(bool fails = false, std::function<void()> onRender = {})
    {
        addMethod(QStringLiteral("RenderToPath"), [fails, onRender](platform::OleArgs &args) -> platform::OleVariant {
            if (onRender)
                onRender();
            if (fails)
                throw platform::AutomationError(QStringLiteral("pagina troppo stretta"));
            QFile pdf(arg(args, 1).toString());
            if (pdf.open(QIODevice::WriteOnly))
                pdf.write("%PDF-1.4 finto");
            return platform::OleVariant();
        });
    }
};

// The main window shown, signed in on the practice, with an output folder of its own (the window
// fixture gives it a roaming folder of its own).
class Window : public windowtest::SignedInWindow {
public:
    explicit Window(platform::UiService *service, const apptest::HostOptions &options = practice())
        : SignedInWindow(kNow, service)
    {
        platform::setProgramDirectory(testsupport::runtimeDir());
        makeHost(options);
        signIn();
        child<platform::DatePicker>(window.get(), "edt_Dal")->setDateTime(QDateTime(QDate(2024, 9, 1), QTime(0, 0)));
        child<platform::DatePicker>(window.get(), "edt_Al")->setDateTime(QDateTime(QDate(2025, 1, 31), QTime(0, 0)));
        window->resize(920, 534);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the main window was not shown");
    }
    ~Window() { window.reset(); } // before the folders go

    // A click near the left end: on a radio button's circle, inside a push button.
    void click(const char *name)
    {
        QWidget *w = child<QWidget>(window.get(), name);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(std::min(8, w->width() / 2), w->height() / 2));
    }
    // A click into the text of a date field, which then has the focus.
    void clickInto(const char *field)
    {
        auto *picker = child<platform::DatePicker>(window.get(), field);
        const QPoint inField(8, picker->height() / 2);
        QWidget *text = picker->childAt(inField);
        QTest::mouseClick(text ? text : picker, Qt::LeftButton, {}, text ? text->mapFrom(picker, inField) : inField);
        QTRY_VERIFY(picker->hasFocus() || picker->isAncestorOf(QApplication::focusWidget()));
    }
    QString out(const QString &name) const { return m_out.filePath(name); }

private:
    QTemporaryDir m_out;
};

const QStringList kExports{"btn_Salva", "btn_save", "btn_save_csv", "btn_StampaVaccinabili", "btn_Salva_Vaccinabili"};

QStringList enabledExports(TfrmMain *w)
{
    QStringList enabled;
    for (const QString &name : kExports)
        if (child<QPushButton>(w, qPrintable(name))->isEnabled())
            enabled << name;
    return enabled;
}

// What a grid shows: the surnames in row order, the current row, the bold titles, the selected
// cells (row, column) and the scroll position.
struct GridView {
    QStringList surnames;
    int row = -1;
    QList<int> bold;
    QList<QPoint> selected;
    int vertical = -1, horizontal = -1;
    bool operator==(const GridView &) const = default;
};

GridView viewOf(QTableView *grid)
{
    auto *model = qobject_cast<ClientDataSetModel *>(grid->model());
    GridView v;
    const int c = model->columnOf(QStringLiteral("Cognome"));
    for (int r = 0; r < model->rowCount(); ++r)
        v.surnames << model->index(r, c).data().toString();
    v.row = grid->currentIndex().row();
    for (int col = 0; col < model->columnCount(); ++col) {
        const QVariant font = model->headerData(col, Qt::Horizontal, Qt::FontRole);
        if (font.isValid() && font.value<QFont>().bold())
            v.bold << col;
    }
    for (const QModelIndex &i : grid->selectionModel()->selectedIndexes())
        v.selected << QPoint(i.row(), i.column());
    std::sort(v.selected.begin(), v.selected.end(),
              [](QPoint a, QPoint b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); });
    v.vertical = grid->verticalScrollBar()->value();
    v.horizontal = grid->horizontalScrollBar()->value();
    return v;
}

QString describe(const GridView &v)
{
    QStringList selected;
    for (QPoint p : v.selected)
        selected << QStringLiteral("%1:%2").arg(p.x()).arg(p.y());
    return v.surnames.join(QLatin1Char(',')) + QStringLiteral(" row ") + QString::number(v.row) + QStringLiteral(" bold ")
           + QString::number(v.bold.value(0, -1)) + QStringLiteral(" selected ") + selected.join(QLatin1Char(','))
           + QStringLiteral(" scrolled ") + QString::number(v.vertical) + QLatin1Char(',') + QString::number(v.horizontal);
}

// Sorts the grid by a click on "Cognome", scrolls it a page down by a click below the scroll bar's
// handle and clicks the fifth row shown; `before` is what the grid then shows.
void standInTheGrid(QTableView *grid, GridView &before)
{
    auto *model = qobject_cast<ClientDataSetModel *>(grid->model());
    QHeaderView *header = grid->horizontalHeader();
    const int cognome = model->columnOf(QStringLiteral("Cognome"));
    grid->scrollTo(model->index(0, cognome));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(cognome) + 5, header->height() / 2));
    QScrollBar *scrollBar = grid->verticalScrollBar();
    QVERIFY(scrollBar->isVisible());
    QTest::mouseClick(scrollBar, Qt::LeftButton, {}, QPoint(scrollBar->width() / 2, scrollBar->height() * 3 / 4));
    const int top = grid->rowAt(0);
    QVERIFY2(top > 0 && scrollBar->value() > 0, qPrintable(QString::number(top)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(top + 4, cognome)).center());
    before = viewOf(grid);
    QCOMPARE(before.row, top + 4);
    QCOMPARE(before.selected.size(), model->columnCount()); // the whole row
    QCOMPARE(before.bold, QList<int>{cognome});
    QStringList sorted = before.surnames;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(before.surnames, sorted);
}

} // namespace

class TstExports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void exportsFollowTheWalks_data();
    void exportsFollowTheWalks();
    void periodTypedThenExportClicked_data();
    void periodTypedThenExportClicked();
    void periodNoDateThenExportClicked_data();
    void periodNoDateThenExportClicked();
    void trueEmptyExtraction();
    void gridKeptByExports_data();
    void gridKeptByExports();
    void rowOfAValueToldThenGridBack();
    void questionGoneBeforeRendering();
};

void TstExports::initTestCase() { summarytest::registerObjects(); }

void TstExports::exportsFollowTheWalks_data()
{
    // clicked in order; "fail" makes the next load fail, "period" moves the start of the period a day on
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("Estrai") << QStringList{"btn_Carica"} << QStringList{"btn_Salva", "btn_save", "btn_save_csv"};
    QTest::newRow("Estrai, another campaign and back")
        << QStringList{"btn_Carica", "chk_pneumococco", "chk_influenza"} << QStringList{};
    QTest::newRow("Estrai, another campaign") << QStringList{"btn_Carica", "chk_covid"} << QStringList{};
    QTest::newRow("Estrai, another campaign, Estrai")
        << QStringList{"btn_Carica", "chk_covid", "btn_Carica"} << QStringList{"btn_Salva", "btn_save"};
    QTest::newRow("Estrai, vitamin-D view") << QStringList{"btn_Carica", "chk_influenza_vit_D"} << QStringList{"btn_save"};
    QTest::newRow("Estrai, vitamin-D view and back")
        << QStringList{"btn_Carica", "chk_influenza_vit_D", "chk_influenza"} << QStringList{"btn_Salva", "btn_save", "btn_save_csv"};
    QTest::newRow("Estrai NO VAX") << QStringList{"btn_EstraiNoVax"} << QStringList{"btn_save"};
    QTest::newRow("Estrai that fails") << QStringList{"btn_Carica", "fail", "btn_Carica"} << QStringList{};
    QTest::newRow("Vaccinabili") << QStringList{"btn_vaccinabili"} << QStringList{"btn_StampaVaccinabili", "btn_Salva_Vaccinabili"};
    QTest::newRow("Vaccinabili, another campaign")
        << QStringList{"btn_vaccinabili", "chk_pneumococco"} << QStringList{};
    QTest::newRow("Vaccinabili, another campaign, Vaccinabili")
        << QStringList{"btn_vaccinabili", "chk_pneumococco", "btn_vaccinabili"}
        << QStringList{"btn_StampaVaccinabili", "btn_Salva_Vaccinabili"};
    QTest::newRow("Vaccinabili, then Estrai") << QStringList{"btn_vaccinabili", "btn_Carica"}
                                              << QStringList{"btn_Salva", "btn_save", "btn_save_csv"};
    QTest::newRow("Vaccinabili that fails") << QStringList{"btn_vaccinabili", "fail", "btn_vaccinabili"} << QStringList{};
    QTest::newRow("Estrai, period changed") << QStringList{"btn_Carica", "period"} << QStringList{};
    QTest::newRow("Estrai, period changed, Estrai")
        << QStringList{"btn_Carica", "period", "btn_Carica"} << QStringList{"btn_Salva", "btn_save", "btn_save_csv"};
    QTest::newRow("Vaccinabili, period changed") << QStringList{"btn_vaccinabili", "period"} << QStringList{};
}

void TstExports::exportsFollowTheWalks()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, enabled);
    WatchingUi ui;
    Window f(&ui);
    TfrmMain *w = f.window.get();
    QStringList offeredBeforePeriod;
    for (const QString &step : steps) {
        if (step == u"fail") {
            hostserver::TestControl::injectError(QStringLiteral("call_method_pipe"), QStringLiteral("errore"), -1, QStringLiteral("carica"));
            hostserver::TestControl::injectError(QStringLiteral("carica"));
        }
        else if (step == u"period") {
            offeredBeforePeriod = enabledExports(w);
            auto *dal = child<platform::DatePicker>(w, "edt_Dal");
            const QDate before = dal->date();
            f.click("edt_Dal");
            QTest::keyClick(dal, Qt::Key_Up);
            QCOMPARE(dal->date(), before.addDays(1));
        }
        else
            f.click(qPrintable(step));
    }
    QCOMPARE(ui.exceptions().size(), steps.contains(QStringLiteral("fail")) ? 1 : 0);
    QCOMPARE(enabledExports(w), enabled);

    // Qt gives a button that is off no click, so it writes nothing: off by its own state, not only
    // through a parent that a later change may enable. It says why when the period change turned
    // it off; one that is offered says nothing.
    for (const QString &name : kExports) {
        QPushButton *button = child<QPushButton>(w, qPrintable(name));
        if (enabled.contains(name)) {
            QVERIFY2(button->toolTip().isEmpty(), qPrintable(name + QStringLiteral(": ") + button->toolTip()));
            continue;
        }
        QVERIFY2(button->testAttribute(Qt::WA_ForceDisabled), qPrintable(name));
        if (offeredBeforePeriod.contains(name)) {
            const QString walk = name.endsWith(QLatin1String("Vaccinabili")) ? QStringLiteral("Vaccinabili") : QStringLiteral("Estrai");
            QCOMPARE(button->toolTip(), QStringLiteral("Il periodo è cambiato: premere \"%1\" per aggiornare i dati.").arg(walk));
        }
    }
}

void TstExports::periodTypedThenExportClicked_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("exportButton");
    QTest::newRow("dal, Riepilogo...") << "btn_Carica" << "edt_Dal" << "02/09/2024" << QDate(2024, 9, 2) << "btn_Salva";
    QTest::newRow("al, Salva Excel ...") << "btn_Carica" << "edt_Al" << "30/01/2025" << QDate(2025, 1, 30) << "btn_save";
    QTest::newRow("dal, Salva [CSV]...") << "btn_Carica" << "edt_Dal" << "02/09/2024" << QDate(2024, 9, 2) << "btn_save_csv";
    QTest::newRow("al, Stampa...") << "btn_vaccinabili" << "edt_Al" << "30/01/2025" << QDate(2025, 1, 30)
                                   << "btn_StampaVaccinabili";
    QTest::newRow("dal, Salva Excel... of the eligible")
        << "btn_vaccinabili" << "edt_Dal" << "02/09/2024" << QDate(2024, 9, 2) << "btn_Salva_Vaccinabili";
}

// A new date typed and an export clicked at once: the click ends the typing, the changed period
// turns the export off under the pointer. The focus goes to the walk that loads the rows again,
// where a stray Space runs it rather than ending the program; the export tells why it is off.
void TstExports::periodTypedThenExportClicked()
{
    QFETCH(QString, walk);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QString, exportButton);
    WatchingUi ui;
    Window f(&ui);
    TfrmMain *w = f.window.get();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    QPushButton *button = child<QPushButton>(w, qPrintable(exportButton));
    QPushButton *refuge = child<QPushButton>(w, qPrintable(walk));
    QCOMPARE(button->toolTip(), QStringLiteral("Nessun dato da esportare: premere \"%1\".").arg(refuge->text()));
    f.click(qPrintable(walk));
    QVERIFY(button->isEnabled());
    QVERIFY(button->toolTip().isEmpty());

    auto *picker = child<platform::DatePicker>(w, qPrintable(field));
    f.clickInto(qPrintable(field));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), typed);
    ui.clear();
    ui.saveAnswers << f.out(QStringLiteral("esportato"));
    f.click(qPrintable(exportButton));

    QCOMPARE(picker->date(), date);
    QVERIFY(!button->isEnabled());
    QVERIFY2(ui.calls.isEmpty(), qPrintable(QString::number(ui.calls.size())));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus == refuge, qPrintable(focus ? focus->objectName() : QStringLiteral("nessuno")));
    const QString why = QStringLiteral("Il periodo è cambiato: premere \"%1\" per aggiornare i dati.").arg(refuge->text());
    QCOMPARE(button->toolTip(), why);
    // Shown on the button that is off, when the pointer rests on it.
    const QPoint onButton(8, button->height() / 2);
    QHelpEvent rest(QEvent::ToolTip, onButton, button->mapToGlobal(onButton));
    QApplication::sendEvent(button, &rest);
    QCOMPARE(QToolTip::text(), why);
    QToolTip::hideText();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(w->isVisible());
    QCOMPARE(lastClosed.count(), 0);
    QVERIFY(ui.exceptions().isEmpty());
    // The rows loaded again for the new period: the export is offered again and says nothing.
    QVERIFY(button->isEnabled());
    QVERIFY(button->toolTip().isEmpty());
}

void TstExports::periodNoDateThenExportClicked_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<QStringList>("exports");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("walked"); // the date of the field at the walk
    QTest::addColumn<QString>("other");  // another date
    QTest::addColumn<QString>("why");    // the tooltip of the exports while the field shows no date
    QTest::addColumn<bool>("pasted");
    const QString dal = QStringLiteral("La data di inizio del periodo (dal) non è valida: correggerla per esportare i dati.");
    const QString al = QStringLiteral("La data di fine del periodo (al) non è valida: correggerla per esportare i dati.");
    const QStringList vaccinations{"btn_Salva", "btn_save", "btn_save_csv"};
    const QStringList eligible{"btn_StampaVaccinabili", "btn_Salva_Vaccinabili"};
    for (const bool pasted : {false, true}) {
        const char *how = pasted ? "pasted" : "typed";
        QTest::addRow("dal, Estrai, %s", how)
            << "btn_Carica" << vaccinations << "edt_Dal" << "01/09/2024" << "02/09/2024" << dal << pasted;
        QTest::addRow("al, Estrai, %s", how)
            << "btn_Carica" << vaccinations << "edt_Al" << "31/01/2025" << "30/01/2025" << al << pasted;
        QTest::addRow("dal, Vaccinabili, %s", how)
            << "btn_vaccinabili" << eligible << "edt_Dal" << "01/09/2024" << "02/09/2024" << dal << pasted;
        QTest::addRow("al, Vaccinabili, %s", how)
            << "btn_vaccinabili" << eligible << "edt_Al" << "31/01/2025" << "30/01/2025" << al << pasted;
    }
}

// A text that is no date typed or pasted into a field of the period, and an export clicked at
// once: the click ends the typing, the field shows no period, and the exports of the walk go off
// under the pointer, saying why, rather than write the period of the walk. The walk's date given
// back turns them on again; another date leaves them off as a changed period does.
void TstExports::periodNoDateThenExportClicked()
{
    QFETCH(QString, walk);
    QFETCH(QStringList, exports);
    QFETCH(QString, field);
    QFETCH(QString, walked);
    QFETCH(QString, other);
    QFETCH(QString, why);
    QFETCH(bool, pasted);
    WatchingUi ui;
    Window f(&ui);
    TfrmMain *w = f.window.get();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *picker = child<platform::DatePicker>(w, qPrintable(field));
    f.click(qPrintable(walk));
    QCOMPARE(enabledExports(w), exports);

    const auto enter = [&](const QString &text, bool paste) {
        f.clickInto(qPrintable(field));
        if (paste) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), text);
        }
        QCOMPARE(picker->text(), text);
    };
    const auto tooltips = [&] {
        QStringList t;
        for (const QString &name : exports)
            t << child<QPushButton>(w, qPrintable(name))->toolTip();
        return t;
    };
    enter(QStringLiteral("ciao"), pasted);
    ui.clear();
    ui.saveAnswers << f.out(QStringLiteral("esportato"));
    f.click(qPrintable(exports.first()));
    QVERIFY(!picker->isDateAccepted());
    QCOMPARE(picker->text(), QStringLiteral("ciao"));
    QVERIFY2(ui.calls.isEmpty(), qPrintable(QString::number(ui.calls.size())));
    QCOMPARE(enabledExports(w), QStringList());
    QCOMPARE(tooltips(), QStringList(exports.size(), why));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus == child<QPushButton>(w, qPrintable(walk)),
             qPrintable(focus ? focus->objectName() : QStringLiteral("nessuno")));

    // The date of the walk again: the rows are those of the period shown.
    enter(walked, false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(picker->isDateAccepted());
    QCOMPARE(enabledExports(w), exports);
    QCOMPARE(tooltips(), QStringList(exports.size(), QString()));

    // No date, then another date: the period changed.
    enter(QStringLiteral("ciao"), pasted);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(enabledExports(w), QStringList());
    enter(other, false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(picker->isDateAccepted());
    QCOMPARE(enabledExports(w), QStringList());
    const QString changed = QStringLiteral("Il periodo è cambiato: premere \"%1\" per aggiornare i dati.")
                                .arg(child<QPushButton>(w, qPrintable(walk))->text());
    QCOMPARE(tooltips(), QStringList(exports.size(), changed));
    QVERIFY(ui.exceptions().isEmpty());
}

void TstExports::trueEmptyExtraction()
{
    // A host without vaccinations: the extraction truly finds none, and says so in its summary.
    apptest::HostOptions o = apptest::ssoHostOptions(apptest::doctor());
    WatchingUi ui;
    Window f(&ui, o);
    TfrmMain *w = f.window.get();
    if (QStandardPaths::findExecutable(QStringLiteral("fop")).isEmpty())
        QSKIP("Apache FOP is not installed");
    f.click("btn_Carica");
    QVERIFY2(ui.exceptions().isEmpty(), qPrintable(ui.exceptions().join(QLatin1Char('\n'))));
    QCOMPARE(w->ClientDSQuorvel()->recordCount(), 0);
    QCOMPARE(enabledExports(w), (QStringList{"btn_Salva", "btn_save", "btn_save_csv"}));
    ui.saveAnswers << f.out(QStringLiteral("vuoto.pdf"));
    ui.messageBoxAnswers << platform::IDNO; // no workbook
    f.click("btn_Salva");
    QVERIFY2(ui.exceptions().isEmpty(), qPrintable(ui.exceptions().join(QLatin1Char('\n'))));
    QCOMPARE(summarytest::xpath(w->FileXml(), QStringLiteral("count(/vaccinazioni/Tipo)")), QStringLiteral("0"));
    QVERIFY(summarytest::pdfText(f.out(QStringLiteral("vuoto.pdf"))).contains(QStringLiteral("Nessuna vaccinazione nel periodo.")));
}

void TstExports::gridKeptByExports_data()
{
    QTest::addColumn<QString>("campaign");
    QTest::addColumn<QString>("walk");
    QTest::addColumn<QString>("exportButton");
    QTest::addColumn<QString>("end"); // "done", "cancelled" (the first save dialog), "failed"
    const struct {
        const char *name, *campaign, *walk, *button;
    } exports[] = {
        {"Riepilogo... and its workbook", "chk_influenza", "btn_Carica", "btn_Salva"},
        {"Riepilogo..., list form", "chk_covid", "btn_Carica", "btn_Salva"},
        {"Salva Excel ...", "chk_influenza", "btn_Carica", "btn_save"},
        {"Salva Excel ..., list form", "chk_covid", "btn_Carica", "btn_save"},
        {"Salva [CSV]...", "chk_influenza", "btn_Carica", "btn_save_csv"},
        {"Stampa...", "chk_influenza", "btn_vaccinabili", "btn_StampaVaccinabili"},
        {"Salva Excel... of the eligible", "chk_influenza", "btn_vaccinabili", "btn_Salva_Vaccinabili"},
    };
    for (const auto &e : exports) {
        for (const char *end : {"done", "cancelled", "failed"})
            QTest::addRow("%s, %s", e.name, end) << e.campaign << e.walk << e.button << end;
    }
}

void TstExports::gridKeptByExports()
{
    QFETCH(QString, campaign);
    QFETCH(QString, walk);
    QFETCH(QString, exportButton);
    QFETCH(QString, end);
    WatchingUi ui;
    // Enough patients for a scroll bar in the grid, also among the eligible.
    Window f(&ui, practice(campaign == u"chk_covid" ? QStringLiteral("CO01") : QStringLiteral("IADV"),
                           campaign == u"chk_covid" ? QStringLiteral("CO02") : QStringLiteral("ISUB"), 60));
    TfrmMain *w = f.window.get();
    w->SetFOEngine(platform::OleVariant(platform::DispatchPtr(std::make_shared<Renderer>(end == u"failed"))));
    w->Quenbrik()->set_opzione(QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio"), QStringLiteral("067041"));
    if (campaign != u"chk_influenza")
        f.click(qPrintable(campaign));
    f.click(qPrintable(walk));
    QVERIFY(ui.exceptions().isEmpty());
    auto *grid = child<QTableView>(w, walk == u"btn_vaccinabili" ? "GridPazienti" : "GridQuorvel");
    auto *model = qobject_cast<ClientDataSetModel *>(grid->model());
    QVERIFY(model->rowCount() >= 5);

    GridView before;
    standInTheGrid(grid, before);
    if (QTest::currentTestFailed())
        return;

    // What the grid shows while each box is up, and after the export.
    QStringList seenAtBoxes;
    ui.onBox = [&](const platform::MessageBoxRequest &box) {
        if (!(viewOf(grid) == before))
            seenAtBoxes << box.text + QStringLiteral(": ") + describe(viewOf(grid));
    };
    const QString folder = end == u"failed" ? QStringLiteral("manca/") : QString();
    if (end != u"cancelled") {
        ui.saveAnswers << f.out(folder + QStringLiteral("primo")) << f.out(folder + QStringLiteral("secondo.xls"));
        ui.messageBoxAnswers << platform::IDYES; // the workbook by band after the summary
    }
    if (exportButton == u"btn_save_csv")
        answerClinicDialog();
    f.click(qPrintable(exportButton));

    QVERIFY2(seenAtBoxes.isEmpty(), qPrintable(seenAtBoxes.join(QLatin1Char('\n'))));
    QCOMPARE(describe(viewOf(grid)), describe(before));
    QVERIFY(!ui.waitCursorOn);
    // Something was done indeed: a file, or a box that told the failure.
    if (end == u"done")
        QVERIFY(QFileInfo::exists(f.out(QStringLiteral("primo"))) || QFileInfo::exists(f.out(QStringLiteral("primo.pdf")))
                || QFileInfo::exists(f.out(QStringLiteral("primo.xls"))));
    if (end == u"failed")
        QVERIFY2(!ui.messageBoxes().isEmpty(), qPrintable(ui.exceptions().join(QLatin1Char('\n'))));
}

// A value that would break the regional file is told with its row shown in the grid; then the grid
// is as the user left it.
void TstExports::rowOfAValueToldThenGridBack()
{
    WatchingUi ui;
    Window f(&ui, practice(QStringLiteral("IADV"), QStringLiteral("ISUB"), 60));
    TfrmMain *w = f.window.get();
    w->Quenbrik()->set_opzione(QStringLiteral("macchina"), QStringLiteral("codice_comune_ambulatorio"), QStringLiteral("067041"));
    f.click("btn_Carica");
    QVERIFY(ui.exceptions().isEmpty());
    platform::ClientDataSet &ds = *w->ClientDSQuorvel();
    for (ds.first(); !ds.eof() && ds.fieldByName(QStringLiteral("Cognome")).asString() != u"Neri3"; ds.next()) {
    }
    QVERIFY(!ds.eof());
    ds.edit();
    ds.fieldByName(QStringLiteral("Minsan")).setAsString(QStringLiteral("01;2"));
    ds.post();
    auto *grid = child<QTableView>(w, "GridQuorvel");
    GridView before;
    standInTheGrid(grid, before);
    if (QTest::currentTestFailed())
        return;

    // The surname of the current row, when the grid shows it.
    const int cognome = qobject_cast<ClientDataSetModel *>(grid->model())->columnOf(QStringLiteral("Cognome"));
    QString shownAtBox;
    ui.onBox = [&](const platform::MessageBoxRequest &) {
        const QModelIndex current = grid->currentIndex().siblingAtColumn(cognome);
        if (grid->viewport()->rect().contains(grid->visualRect(current).center()))
            shownAtBox = current.data().toString();
    };
    answerClinicDialog();
    f.click("btn_save_csv");
    QCOMPARE(ui.messageBoxes().size(), 1);
    QVERIFY(ui.messageBoxes().at(0).text.contains(QStringLiteral("Neri3")));
    QCOMPARE(shownAtBox, QStringLiteral("Neri3"));
    QCOMPARE(describe(viewOf(grid)), describe(before));
}

void TstExports::questionGoneBeforeRendering()
{
    RealBoxes ui;
    Window f(&ui);
    TfrmMain *w = f.window.get();
    f.click("btn_Carica");
    QVERIFY(ui.exceptions.isEmpty());

    // The window's paints after the question's "Sì"; what the renderer finds when it starts.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    w->installEventFilter(&counter);
    QString question;
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer.stop();
        question = box->text();
        QPushButton *yes = qobject_cast<QPushButton *>(box->button(QMessageBox::Yes));
        counter.paints = 0;
        QTest::mouseClick(yes, Qt::LeftButton);
    });
    answer.start();
    bool boxShown = true, waitCursor = false;
    int paintsBeforeRender = -1;
    w->SetFOEngine(platform::OleVariant(platform::DispatchPtr(std::make_shared<Renderer>(false, [&] {
        boxShown = false;
        for (QWidget *top : QApplication::topLevelWidgets())
            boxShown = boxShown || (qobject_cast<QMessageBox *>(top) && top->isVisible());
        waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        paintsBeforeRender = counter.paints;
    }))));
    ui.saveAnswers << f.out(QStringLiteral("riepilogo.pdf")); // the band workbook's dialog is then cancelled
    f.click("btn_Salva");

    QCOMPARE(question, QStringLiteral("Salvo anche formato excel?"));
    QVERIFY(!boxShown);
    QVERIFY(waitCursor);
    QVERIFY2(paintsBeforeRender > 0, qPrintable(QString::number(paintsBeforeRender)));
    QVERIFY(QFileInfo::exists(f.out(QStringLiteral("riepilogo.pdf"))));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(ui.exceptions.isEmpty());
}

QTEST_MAIN(TstExports)
#include "tst_exports.moc"
