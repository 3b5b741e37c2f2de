// The main window as the doctor meets it on a machine whose locale is not Italian (this suite runs
// under the C locale): the date pickers keep the date typed and open their calendar from the keys,
// a walk refuses a period that is no period, their calendars and the
// standard buttons speak Italian; after a load the grids show readable columns from their first row; the bold title
// follows the order of the rows across extractions; the keyboard moves in and out of the grids and
// Enter presses the focused button.
#include "campaign_window.h"
#include "host/demo/codicefiscale.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "platform/datepicker.h"

#include <QCalendarWidget>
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
    void dateTypedIsDateKept_data();
    void dateTypedIsDateKept();
    void calendarByKeys_data();
    void calendarByKeys();
    void tabAndArrowsInTheFields();
    void walkRefusesThePeriod_data();
    void walkRefusesThePeriod();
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
    auto *picker = apptest::child<platform::DatePicker>(w, "edt_Dal");
    picker->setDate(QDate(2025, 9, 1));
    // A click on the button at the right end opens the calendar.
    auto *button = picker->findChild<QToolButton *>();
    QVERIFY(button && button->isVisible());
    QVERIFY(button->geometry().right() >= picker->width() - 8);
    QTest::mouseClick(button, Qt::LeftButton);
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

namespace {

// Gives the field the focus as the doctor does: "click" on its day (the focus was in the other
// field), "second click" on its month once it has the focus, "second click on the year", or "tab"
// from the other field (Tab into "al", Shift+Tab back into "dal").
void focusField(TfrmMain *w, platform::DatePicker *field, const QString &how)
{
    auto *dal = apptest::child<platform::DatePicker>(w, "edt_Dal");
    auto *al = apptest::child<platform::DatePicker>(w, "edt_Al");
    platform::DatePicker *other = field == dal ? al : dal;
    other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(other->hasFocus());
    QLineEdit *text = field;
    const auto at = [text](const char *before) {
        return QPoint(text->fontMetrics().horizontalAdvance(QString::fromLatin1(before)), text->height() / 2);
    };
    if (how == u"tab") {
        QTest::keyClick(QApplication::focusWidget(), field == dal ? Qt::Key_Backtab : Qt::Key_Tab);
    } else {
        QTest::mouseClick(text, Qt::LeftButton, {}, at("3"));
        if (how == u"second click")
            QTest::mouseClick(text, Qt::LeftButton, {}, at("31/0"));
        else if (how == u"second click on the year")
            QTest::mouseClick(text, Qt::LeftButton, {}, at("31/08/20"));
    }
    QTRY_VERIFY(field->hasFocus());
}

} // namespace

void TstDesk::dateTypedIsDateKept_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QDate>("held");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("expected"); // invalid: the text is not accepted
    const QDate september(2026, 9, 15);
    const QByteArray dal("edt_Dal"), al("edt_Al");
    const QString how[] = {"click", "second click", "second click on the year", "tab"};
    for (const QString &focus : how) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", qPrintable(focus), name);
        };
        row("September, a day of August") << dal << september << focus << "31/08/2026" << QDate(2026, 8, 31);
        row("September, digits only") << dal << september << focus << "31082026" << QDate(2026, 8, 31);
        row("single digits") << dal << QDate(2026, 10, 31) << focus << "1/9/2026" << QDate(2026, 9, 1);
        row("29 February of a leap year") << dal << september << focus << "29/02/2028" << QDate(2028, 2, 29);
        row("two-digit year") << dal << QDate(2024, 10, 15) << focus << "1/9/25" << QDate(2025, 9, 1);
        row("dashes") << dal << september << focus << "15-03-2024" << QDate(2024, 3, 15);
        row("al, 31 December from 30 November") << al << QDate(2026, 11, 30) << focus << "31/12/2026"
                                                 << QDate(2026, 12, 31);
        row("al, two-digit year") << al << QDate(2024, 10, 15) << focus << "1/9/25" << QDate(2025, 9, 1);
        row("31 February") << dal << september << focus << "31/02/2026" << QDate();
        row("day 00") << dal << september << focus << "00/01/2026" << QDate();
        row("al, 31 February") << al << september << focus << "31/02/2026" << QDate();
    }
    QTest::addRow("tab, six digits") << dal << september << "tab" << "010925" << QDate(2025, 9, 1);
    QTest::addRow("tab, a year of three digits") << dal << september << "tab" << "1/9/202" << QDate();
    QTest::addRow("tab, year first") << dal << september << "tab" << "2025-09-01" << QDate(2025, 9, 1);
    // Digits typed after a click are a new entry, not a change of the part clicked.
    QTest::addRow("second click on the year, then the year alone")
        << dal << QDate(2025, 8, 31) << "second click on the year" << "2023" << QDate();
    QTest::addRow("second click, letters") << dal << september << "second click" << "ieri" << QDate();
}

// Typed with the keys, left with Tab: the date typed is the date kept, the time of day stays; a
// text that is no date stays shown as typed, marked, and the field keeps the date it held.
void TstDesk::dateTypedIsDateKept()
{
    QFETCH(QByteArray, field);
    QFETCH(QDate, held);
    QFETCH(QString, focus);
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    TfrmMain *w = start();
    auto *picker = apptest::child<platform::DatePicker>(w, field.constData());
    picker->setDate(held);
    const QTime time = picker->time();
    const QColor plain = picker->palette().color(QPalette::Base);
    focusField(w, picker, focus);
    QTest::keyClicks(QApplication::focusWidget(), keys);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(!picker->hasFocus());
    QLineEdit *text = picker;
    if (expected.isValid()) {
        QVERIFY(picker->isDateAccepted());
        QCOMPARE(picker->date(), expected);
        QCOMPARE(picker->time(), time);
        QCOMPARE(text->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY(picker->toolTip().isEmpty());
    } else {
        QVERIFY(!picker->isDateAccepted());
        QCOMPARE(picker->date(), held);
        QCOMPARE(text->text(), picker->rejectedText());
        QVERIFY2(picker->toolTip().contains(QStringLiteral("non è una data valida")), qPrintable(picker->toolTip()));
        QVERIFY(picker->palette().color(QPalette::Base) != plain);
        // Coming back with the keyboard, the text is still there, ready to be typed over.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(picker->hasFocus());
        QCOMPARE(text->text(), picker->rejectedText());
        QTest::keyClick(picker, Qt::Key_Shift); // a key the text does not take
        QTest::keyClicks(picker, QStringLiteral("28/02/2026"));
        QTest::keyClick(picker, Qt::Key_Tab);
        QVERIFY(picker->isDateAccepted());
        QCOMPARE(picker->date(), QDate(2026, 2, 28));
        QCOMPARE(picker->palette().color(QPalette::Base), plain);
    }
}

void TstDesk::calendarByKeys_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("dal, Alt+Down") << QByteArray("edt_Dal") << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("dal, F4") << QByteArray("edt_Dal") << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("al, Alt+Down") << QByteArray("edt_Al") << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("al, F4") << QByteArray("edt_Al") << int(Qt::Key_F4) << int(Qt::NoModifier);
}

// The key opens the calendar and leaves the date; Esc closes it as it was; a day chosen there
// with the keys is the new date.
void TstDesk::calendarByKeys()
{
    QFETCH(QByteArray, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TfrmMain *w = start();
    auto *picker = apptest::child<platform::DatePicker>(w, field.constData());
    picker->setDate(QDate(2025, 9, 10));
    focusField(w, picker, QStringLiteral("tab"));
    QTest::keyClick(picker, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(picker->date(), QDate(2025, 9, 10));

    QTest::keyClick(picker, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCalendarWidget *calendar = picker->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(picker->date(), QDate(2025, 9, 10));
    QCOMPARE(calendar->selectedDate(), QDate(2025, 9, 10));
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QTest::keyClick(days, Qt::Key_Right); // moving through the days is not choosing one
    QCOMPARE(picker->date(), QDate(2025, 9, 10));
    QTest::keyClick(days, Qt::Key_Escape);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(picker->date(), QDate(2025, 9, 10));

    QTest::keyClick(picker, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2025, 9, 10));
    QTest::keyClick(days, Qt::Key_Right);
    QCOMPARE(picker->date(), QDate(2025, 9, 10));
    QTest::keyClick(days, Qt::Key_Return);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(picker->date(), QDate(2025, 9, 11));
}

// One Tab leaves each field, forward and back; Up and Down step the day, also from a date typed.
void TstDesk::tabAndArrowsInTheFields()
{
    TfrmMain *w = start();
    auto *dal = apptest::child<platform::DatePicker>(w, "edt_Dal");
    auto *al = apptest::child<platform::DatePicker>(w, "edt_Al");
    dal->setDate(QDate(2025, 8, 15));
    focusField(w, dal, QStringLiteral("tab"));
    QTest::keyClick(dal, Qt::Key_Tab);
    QTRY_VERIFY(al->hasFocus());
    QTest::keyClick(al, Qt::Key_Tab);
    QTRY_VERIFY(!al->hasFocus() && !dal->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_VERIFY(al->hasFocus());
    QTest::keyClick(al, Qt::Key_Backtab);
    QTRY_VERIFY(dal->hasFocus());

    QTest::keyClick(dal, Qt::Key_Up);
    QCOMPARE(dal->date(), QDate(2025, 8, 16));
    QTest::keyClick(dal, Qt::Key_Down);
    QTest::keyClick(dal, Qt::Key_Down);
    QCOMPARE(dal->date(), QDate(2025, 8, 14));
    QCOMPARE(dal->text(), QStringLiteral("14/08/2025"));
    QTest::keyClicks(dal, QStringLiteral("31/8/25"));
    QTest::keyClick(dal, Qt::Key_Up); // the date typed is read, then stepped
    QCOMPARE(dal->date(), QDate(2025, 9, 1));
    QCOMPARE(dal->text(), QStringLiteral("01/09/2025"));
    QTest::keyClicks(dal, QStringLiteral("30/02/2025"));
    QTest::keyClick(dal, Qt::Key_Down); // no date: nothing to step
    QCOMPARE(dal->date(), QDate(2025, 9, 1));
    QCOMPARE(dal->text(), QStringLiteral("30/02/2025"));
    QVERIFY(!dal->isDateAccepted());
    QTest::keyClick(dal, Qt::Key_Escape); // the date held is back
    QCOMPARE(dal->text(), QStringLiteral("01/09/2025"));
    QVERIFY(dal->isDateAccepted());
    QVERIFY(dal->hasFocus());
}

void TstDesk::walkRefusesThePeriod_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("field"); // the field typed into, which the message names
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("again"); // how the doctor comes back to the field refused
    for (const char *button : {"btn_Carica", "btn_EstraiNoVax", "btn_vaccinabili"}) {
        QTest::addRow("%s, dal not a date", button)
            << QByteArray(button) << QByteArray("edt_Dal") << "31/02/2025"
            << "La data di inizio del periodo (dal) non è valida: \"31/02/2025\".\r\n"
               "Scrivere giorno, mese e anno, per esempio 31/08/2026."
            << "typed at once";
        QTest::addRow("%s, al not a date", button)
            << QByteArray(button) << QByteArray("edt_Al") << "00/01/2026"
            << "La data di fine del periodo (al) non è valida: \"00/01/2026\".\r\n"
               "Scrivere giorno, mese e anno, per esempio 31/08/2026."
            << "click on the month";
        QTest::addRow("%s, start after the end", button)
            << QByteArray(button) << QByteArray("edt_Dal") << "16/11/2025"
            << "La data di inizio del periodo (16/11/2025) è successiva alla data di fine (15/11/2025).\r\n"
               "Correggere il periodo."
            << "click on the year";
    }
    QTest::addRow("btn_Carica, dal not a date, corrected after a click on the month")
        << QByteArray("btn_Carica") << QByteArray("edt_Dal") << "31/02/2026"
        << "La data di inizio del periodo (dal) non è valida: \"31/02/2026\".\r\n"
           "Scrivere giorno, mese e anno, per esempio 31/08/2026."
        << "click on the month";
    QTest::addRow("btn_Carica, dal not a date, corrected after Shift+Tab and Tab")
        << QByteArray("btn_Carica") << QByteArray("edt_Dal") << "31/02/2026"
        << "La data di inizio del periodo (dal) non è valida: \"31/02/2026\".\r\n"
           "Scrivere giorno, mese e anno, per esempio 31/08/2026."
        << "tab";
}

// The period is typed, the walk's button clicked: the message names the field, nothing is loaded
// and the field to correct has the focus. A whole date typed there, however the doctor comes back
// to it, corrects it.
void TstDesk::walkRefusesThePeriod()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, field);
    QFETCH(QString, keys);
    QFETCH(QString, message);
    QFETCH(QString, again);
    TfrmMain *w = start();
    auto *picker = apptest::child<platform::DatePicker>(w, field.constData());
    focusField(w, picker, QStringLiteral("click"));
    QTest::keyClicks(picker, keys);
    auto *walk = apptest::child<QPushButton>(w, button.constData());
    m_fixture->ui().clear();
    QTest::mouseClick(walk, Qt::LeftButton);

    const QList<platform::MessageBoxRequest> boxes = m_fixture->ui().messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, message);
    QVERIFY(m_fixture->ui().exceptions().isEmpty());
    QCOMPARE(w->ClientDSQuorvel()->recordCount(), 0);
    QCOMPARE(w->PazientiDS()->recordCount(), 0);
    QVERIFY(walk->isEnabled());
    QTRY_VERIFY(picker->hasFocus());

    // Corrected, the same click walks.
    const auto at = [picker](const char *before) {
        return QPoint(picker->fontMetrics().horizontalAdvance(QString::fromLatin1(before)), picker->height() / 2);
    };
    if (again == u"click on the month") {
        QTest::mouseClick(picker, Qt::LeftButton, {}, at("31/0"));
    } else if (again == u"click on the year") {
        QTest::mouseClick(picker, Qt::LeftButton, {}, at("31/08/20"));
    } else if (again == u"tab") {
        QTest::keyClick(picker, Qt::Key_Backtab);
        QTRY_VERIFY(!picker->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QTRY_VERIFY(picker->hasFocus());
    QCOMPARE(picker->text(), keys);
    QTest::keyClicks(picker, field == "edt_Dal" ? QStringLiteral("01/09/2025") : QStringLiteral("15/11/2025"));
    m_fixture->ui().clear();
    QTest::mouseClick(walk, Qt::LeftButton);
    QVERIFY(m_fixture->ui().messageBoxes().isEmpty());
    QVERIFY(m_fixture->ui().exceptions().isEmpty());
    QVERIFY((button == "btn_vaccinabili" ? w->PazientiDS() : w->ClientDSQuorvel())->recordCount() > 0);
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
