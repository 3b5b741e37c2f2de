// The main window as the doctor meets it on a machine whose locale is not Italian (this suite runs
// under the C locale): the date pickers take a date typed in one go, their calendars and the
// standard buttons speak Italian; after a load the grids show readable columns from their first row; the bold title
// follows the order of the rows across extractions; the keyboard moves in and out of the grids and
// Enter presses the focused button.
#include "campaign_window.h"
#include "host/demo/codicefiscale.h"
#include "platform/dataset/ClientDataSetModel.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <cstdlib>

using platform::ClientDataSetModel;

namespace {

constexpr int kPatients = 40; // more rows than the grid shows at the design size

// Surnames as long as their field (30 characters) alternate with short ones.
QString surname(int i)
{
    return i % 2 ? QStringLiteral("Cognome%1").arg(i)
                 : QStringLiteral("Dell'Acqua Bevilacqua Rossi%1").arg(i, 3, 10, QLatin1Char('0'));
}

hostdemo::Patient patient(int i)
{
    hostdemo::Patient p;
    p.id = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
    p.cognome = surname(i);
    p.nome = QStringLiteral("Maria");
    p.sesso = QStringLiteral("F");
    const QDate birth(1940 + i % 15, 1 + i % 12, 1 + i % 28);
    p.dataNascita = birth.toString(QStringLiteral("yyyy-MM-dd"));
    p.codiceFiscale = hostdemo::fiscalCode(p.cognome, p.nome, birth, true, QStringLiteral("H501"));
    p.titolare = apptest::doctor().userId;
    p.dataScelta = QStringLiteral("2000-01-01");
    return p;
}

// Patients over sixty (eligible for influenza), each given influenza and tetanus in the period and
// every fifth refusing the Covid vaccine.
apptest::HostOptions practice()
{
    apptest::HostOptions o = campaigntest::ssoHost();
    o.rows = [](hostdemo::HostBuilder &b) {
        for (int i = 0; i < kPatients; ++i) {
            const hostdemo::Patient p = patient(i);
            b.addPatient(p);
            const QString day = QStringLiteral("2025-10-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            hostdemo::Vaccination influenza = apptest::vaccination(p.id, QStringLiteral("IADV"), day);
            influenza.nota = QStringLiteral("nota %1").arg(kPatients - i);
            b.addVaccination(influenza);
            b.addVaccination(apptest::vaccination(p.id, QStringLiteral("0001"), day));
            if (i % 5 == 0) {
                hostdemo::Vaccination rifiuto = apptest::vaccination(p.id, QStringLiteral("IADV"), day);
                rifiuto.flagVari = QStringLiteral("X");
                rifiuto.codiceNoVax = QStringLiteral("R1");
                b.addVaccination(rifiuto);
            }
        }
    };
    return o;
}

ClientDataSetModel *modelOf(QTableView *grid) { return qobject_cast<ClientDataSetModel *>(grid->model()); }

QList<int> boldColumns(QTableView *grid)
{
    QList<int> bold;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QVariant font = grid->model()->headerData(c, Qt::Horizontal, Qt::FontRole);
        if (font.isValid() && font.value<QFont>().bold())
            bold << c;
    }
    return bold;
}

void clickTitle(QTableView *grid, const QString &fieldName)
{
    const int c = modelOf(grid)->columnOf(fieldName);
    QVERIFY2(c >= 0, qPrintable(fieldName));
    QHeaderView *header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
}

} // namespace

class TstDesk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { m_fixture.reset(); }

    void calendarSpeaksItalian();
    void standardButtonsSpeakItalian();
    void dateTypedDigitByDigit_data();
    void dateTypedDigitByDigit();
    void gridAfterALoad_data();
    void gridAfterALoad();
    void boldTitleFollowsTheOrder_data();
    void boldTitleFollowsTheOrder();
    void tabLeavesTheGrid_data();
    void tabLeavesTheGrid();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();

private:
    TfrmMain *start();
    std::unique_ptr<campaigntest::Fixture> m_fixture;
};

void TstDesk::initTestCase()
{
    // The machine speaks C; the program speaks Italian all the same.
    QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
    QCOMPARE(QLocale().monthName(9), QStringLiteral("September"));
    apptest::registerObjects();
    application::SpeakItalian();
}

void TstDesk::init() { m_fixture = std::make_unique<campaigntest::Fixture>(practice()); }

TfrmMain *TstDesk::start()
{
    TfrmMain *w = m_fixture->start();
    w->resize(920, 534);
    w->show();
    if (!QTest::qWaitForWindowActive(w))
        qFatal("the main window was not activated");
    return w;
}

void TstDesk::calendarSpeaksItalian()
{
    TfrmMain *w = start();
    auto *picker = apptest::child<QDateTimeEdit>(w, "edt_Dal");
    picker->setDate(QDate(2025, 9, 1));
    // A click on the arrow at the right end opens the calendar.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
    QCalendarWidget *calendar = picker->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"))->text(),
             QStringLiteral("settembre"));
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QStringList dayNames;
    for (int c = 0; c < days->model()->columnCount(); ++c)
        if (!days->isColumnHidden(c))
            dayNames << days->model()->index(0, c).data().toString();
    QCOMPARE(dayNames, (QStringList{"lun", "mar", "mer", "gio", "ven", "sab", "dom"}));
    // The month menu lists the Italian names too.
    auto *monthButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    QStringList months;
    for (QAction *a : monthButton->menu()->actions())
        months << a->text();
    QCOMPARE(months.value(0), QStringLiteral("gennaio"));
    QCOMPARE(months.value(11), QStringLiteral("dicembre"));
}

void TstDesk::standardButtonsSpeakItalian()
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Annulla"));
    QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sì"));
    QCOMPARE(box.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("No"));
}

void TstDesk::dateTypedDigitByDigit_data()
{
    QTest::addColumn<QString>("focus"); // "click": a click on the text; "tab": the Tab key from the other picker
    QTest::addColumn<int>("clicks");    // clicks on the text, the first giving the focus
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("click, with slashes") << "click" << 1 << "01/09/2025" << QDate(2025, 9, 1);
    QTest::newRow("click, digits only") << "click" << 1 << "01092025" << QDate(2025, 9, 1);
    QTest::newRow("click, single digits and slashes") << "click" << 1 << "1/9/2025" << QDate(2025, 9, 1);
    QTest::newRow("click, with dashes") << "click" << 1 << "15-03-2024" << QDate(2024, 3, 15);
    QTest::newRow("second click on the year, then the year") << "click" << 2 << "2023" << QDate(2023, 8, 31);
    QTest::newRow("Tab, with slashes") << "tab" << 0 << "01/09/2025" << QDate(2025, 9, 1);
}

void TstDesk::dateTypedDigitByDigit()
{
    QFETCH(QString, focus);
    QFETCH(int, clicks);
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    TfrmMain *w = start();
    auto *dal = apptest::child<QDateTimeEdit>(w, "edt_Dal");
    auto *al = apptest::child<QDateTimeEdit>(w, "edt_Al");
    QCOMPARE(dal->date(), QDate(2025, 8, 31));
    al->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(al->hasFocus());
    if (focus == QLatin1String("tab")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab); // edt_Dal comes before edt_Al
    } else {
        QLineEdit *text = dal->findChild<QLineEdit *>();
        const QPoint onDay(text->fontMetrics().horizontalAdvance(QStringLiteral("3")), text->height() / 2);
        const QPoint onYear(text->fontMetrics().horizontalAdvance(QStringLiteral("31/08/20")), text->height() / 2);
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(text, Qt::LeftButton, {}, i == 0 ? onDay : onYear);
    }
    QTRY_VERIFY(dal->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), keys);
    QCOMPARE(dal->date(), expected);
    // Leaving the field keeps what was typed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(dal->date(), expected);
}

void TstDesk::gridAfterALoad_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("grid");
    QTest::newRow("vaccinations") << "btn_Carica" << "GridQuorvel";
    QTest::newRow("eligible patients") << "btn_vaccinabili" << "GridPazienti";
}

void TstDesk::gridAfterALoad()
{
    QFETCH(QString, button);
    QFETCH(QString, grid);
    TfrmMain *w = start();
    auto *view = apptest::child<QTableView>(w, grid.toLatin1());
    apptest::child<QPushButton>(w, button.toLatin1())->click();
    QVERIFY(m_fixture->ui().exceptions().isEmpty());
    QCOMPARE(view->model()->rowCount(), kPatients);
    QVERIFY2(view->verticalScrollBar()->maximum() > 0, "the rows must not all fit, or the test shows nothing");

    // The first row at the top, and current.
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QCOMPARE(view->rowAt(0), 0);
    QCOMPARE(view->currentIndex().row(), 0);

    // Every title whole, even bold; every fiscal code whole.
    QHeaderView *header = view->horizontalHeader();
    QFont boldFont = header->font();
    boldFont.setBold(true);
    const QFontMetrics titleMetrics(boldFont);
    const QFontMetrics cellMetrics(view->font());
    auto *model = modelOf(view);
    const int codiceFiscale = model->columnOf(QStringLiteral("CodiceFiscale"));
    QVERIFY(codiceFiscale >= 0);
    int widest = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(view->columnWidth(c) > titleMetrics.horizontalAdvance(title),
                 qPrintable(title + QStringLiteral(": ") + QString::number(view->columnWidth(c))));
        widest = std::max(widest, view->columnWidth(c));
    }
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString cf = model->index(r, codiceFiscale).data().toString();
        QCOMPARE(cf.size(), 16);
        QVERIFY2(view->columnWidth(codiceFiscale) > cellMetrics.horizontalAdvance(cf), qPrintable(cf));
    }
    // A long value does not make a column wider than the screen's good sense.
    QVERIFY2(widest <= ClientDataSetModel::kMaxColumnWidth, qPrintable(QString::number(widest)));
    // Short values with a short title make a narrow column: the columns are sized, not all equal.
    QVERIFY(view->columnWidth(model->columnOf(QStringLiteral("Sesso"))) < view->columnWidth(codiceFiscale));
}

void TstDesk::boldTitleFollowsTheOrder_data()
{
    QTest::addColumn<QString>("campaign");  // radio button chosen before the first extraction
    QTest::addColumn<QString>("field");     // title clicked after the first extraction
    QTest::addColumn<QString>("then");      // radio button chosen before the second extraction ("" none)
    QTest::addColumn<QString>("extraction"); // button of the second extraction
    QTest::newRow("the same extraction again") << "chk_influenza" << "Cognome" << "" << "btn_Carica";
    QTest::newRow("refusals, whose columns differ") << "chk_influenza" << "Nota" << "" << "btn_EstraiNoVax";
    QTest::newRow("another campaign, with fewer columns") << "chk_influenza" << "Nota" << "chk_tetano" << "btn_Carica";
    QTest::newRow("another campaign, with more columns") << "chk_tetano" << "Nota" << "chk_influenza" << "btn_Carica";
}

void TstDesk::boldTitleFollowsTheOrder()
{
    QFETCH(QString, campaign);
    QFETCH(QString, field);
    QFETCH(QString, then);
    QFETCH(QString, extraction);
    TfrmMain *w = start();
    auto *view = apptest::child<QTableView>(w, "GridQuorvel");
    apptest::child<QRadioButton>(w, campaign.toLatin1())->click();
    apptest::child<QPushButton>(w, "btn_Carica")->click();
    clickTitle(view, field);
    QCOMPARE(boldColumns(view), QList<int>{modelOf(view)->columnOf(field)});

    if (!then.isEmpty())
        apptest::child<QRadioButton>(w, then.toLatin1())->click();
    apptest::child<QPushButton>(w, extraction.toLatin1())->click();
    QVERIFY(m_fixture->ui().exceptions().isEmpty());
    QVERIFY(view->model()->rowCount() > 1);
    QCOMPARE(w->ClientDSQuorvel()->indexFieldNames(), field);
    QCOMPARE(boldColumns(view), QList<int>{modelOf(view)->columnOf(field)});
    // The rows are in that order indeed.
    QStringList shown, sorted;
    const int c = modelOf(view)->columnOf(field);
    for (int r = 0; r < view->model()->rowCount(); ++r)
        shown << view->model()->index(r, c).data().toString();
    sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(shown, sorted);

    // Another title then takes the bold alone.
    clickTitle(view, QStringLiteral("Nome"));
    QCOMPARE(boldColumns(view), QList<int>{modelOf(view)->columnOf(QStringLiteral("Nome"))});
}

int main(int argc, char *argv[])
{
    // A machine without an Italian locale.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    TstDesk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desk.moc"

void TstDesk::tabLeavesTheGrid_data() { gridAfterALoad_data(); }

void TstDesk::tabLeavesTheGrid()
{
    QFETCH(QString, button);
    QFETCH(QString, grid);
    TfrmMain *w = start();
    auto *view = apptest::child<QTableView>(w, grid.toLatin1());
    auto *load = apptest::child<QPushButton>(w, button.toLatin1());
    auto *esci = apptest::child<QPushButton>(w, "btn_Esci");
    load->setFocus();
    QTRY_VERIFY(load->hasFocus());
    QTest::keyClick(load, Qt::Key_Space);
    QCOMPARE(view->model()->rowCount(), kPatients);

    // Into the grid from "Esci".
    esci->setFocus();
    QTRY_VERIFY(esci->hasFocus());
    QTest::keyClick(esci, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
    // The arrows and the page keys move inside it.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex().row(), 1);
    QTest::keyClick(view, Qt::Key_PageDown);
    QVERIFY(view->currentIndex().row() > 1);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
    const QModelIndex current = view->currentIndex();

    // Tab goes on to the first control of the window, Shift+Tab back to "Esci"; the current cell stays.
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(apptest::child<QRadioButton>(w, "chk_influenza")));
    QCOMPARE(view->currentIndex(), current);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
    QTest::keyClick(view, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(esci));
    QCOMPARE(view->currentIndex(), current);
}

void TstDesk::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("grid"); // filled by the button; empty: the button closes the window
    QTest::newRow("Return on Estrai") << "btn_Carica" << int(Qt::Key_Return) << "GridQuorvel";
    QTest::newRow("keypad Enter on Vaccinabili") << "btn_vaccinabili" << int(Qt::Key_Enter) << "GridPazienti";
    QTest::newRow("Return on Esci") << "btn_Esci" << int(Qt::Key_Return) << "";
}

void TstDesk::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, grid);
    TfrmMain *w = start();
    auto *pressed = apptest::child<QPushButton>(w, button.toLatin1());
    pressed->setFocus();
    QTRY_VERIFY(pressed->hasFocus());
    QTest::keyClick(pressed, Qt::Key(key));
    QVERIFY(m_fixture->ui().exceptions().isEmpty());
    if (grid.isEmpty()) {
        QVERIFY(!w->isVisible());
    } else {
        QVERIFY(w->isVisible());
        QCOMPARE(apptest::child<QTableView>(w, grid.toLatin1())->model()->rowCount(), kPatients);
    }
}
