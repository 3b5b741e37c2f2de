// The date field on its own: the reading of a text typed or pasted into a date, and the field
// taking a whole date typed or pasted however the doctor came to it, also over a text it refused.
#include "platform/datepicker.h"
#include "platform/datetext.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>

using platform::DatePicker;

namespace {

// A window with a field before the picker and a button after it, as in a form.
struct Form {
    // Puts a line edit before the picker and a button after it, so that Tab and Shift+Tab have
    // somewhere to come from and go to.
    Form()
    {
        auto *layout = new QHBoxLayout(&window);
        before = new QLineEdit(&window);
        picker = new DatePicker(&window);
        after = new QPushButton(QStringLiteral("Estrai"), &window);
        layout->addWidget(before);
        layout->addWidget(picker);
        layout->addWidget(after);
        // Every test starts from 15/09/2026 at 10:30. The time is set so the tests can check that
        // a new date keeps the time of day.
        picker->setDateTime(QDateTime(QDate(2026, 9, 15), QTime(10, 30)));
        window.show();
        // Focus changes and key clicks reach the widgets only once the window is active. If it
        // never activates, qFatal stops the whole run.
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the window was not activated");
        // The picker starts without focus, so each test brings the focus in by its chosen way.
        before->setFocus(Qt::OtherFocusReason);
    }

    // The middle of character i of the text shown (i = its length: just after the text).
    QPoint at(int i) const
    {
        // For "15/09/2026", at(4) is the middle of the '9' of the month, at(8) is the third year
        // digit, and at(10) is 4 pixels past the cursor at the end.
        const int size = int(picker->text().size());
        const int x = i < size ? (cursorX(i) + cursorX(i + 1)) / 2 : cursorX(size) + 4;
        return QPoint(x, picker->height() / 2);
    }

    int cursorX(int position) const
    {
        // The cursor is moved only to read where it would be drawn, then put back, so measuring
        // does not change where the next key lands.
        const int kept = picker->cursorPosition();
        picker->setCursorPosition(position);
        const int x = picker->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        picker->setCursorPosition(kept);
        return x;
    }

    // Gives the picker the focus: "click on the day", "click on the month", "click on the year",
    // "click after the text" (from the field before), "second click on the month" (once it has the
    // focus), "tab" (from the field before), "shift+tab" (from the button after), "program" (as a
    // refused period gives it back).
    void focus(const QString &how)
    {
        // Only "shift+tab" starts from the button after the picker; every other way starts from
        // the line edit before it.
        QWidget *from = how == u"shift+tab" ? static_cast<QWidget *>(after) : before;
        from->setFocus(Qt::OtherFocusReason);
        // Waits for the focus change to be handled, so the click or key that follows is the one
        // that brings the focus into the picker.
        QTRY_VERIFY(from->hasFocus());
        if (how == u"tab") {
            QTest::keyClick(before, Qt::Key_Tab);
        } else if (how == u"shift+tab") {
            QTest::keyClick(after, Qt::Key_Backtab);
        } else if (how == u"program") {
            picker->setFocus(Qt::OtherFocusReason);
        } else if (how == u"click on the day") {
            // The clicks land while the focus is still outside, so the click itself gives the
            // picker the focus.
            QTest::mouseClick(picker, Qt::LeftButton, {}, at(0));
        } else if (how == u"click on the month") {
            QTest::mouseClick(picker, Qt::LeftButton, {}, at(4));
        } else if (how == u"click on the year") {
            QTest::mouseClick(picker, Qt::LeftButton, {}, at(8));
        } else if (how == u"click after the text") {
            QTest::mouseClick(picker, Qt::LeftButton, {}, at(int(picker->text().size())));
        } else if (how == u"second click on the month") {
            // The first click, on the day, gives the focus. The second, on the month, lands in a
            // picker that already has it.
            QTest::mouseClick(picker, Qt::LeftButton, {}, at(0));
            QTest::mouseClick(picker, Qt::LeftButton, {}, at(4));
        } else {
            // An unknown way fails the test, named by its text.
            QFAIL(qPrintable(how));
        }
        // Whatever the way, the picker must end up with the focus.
        QTRY_VERIFY(picker->hasFocus());
    }

    // Tab away from the picker. The tests read the outcome of the entry only after this.
    void leave() { QTest::keyClick(picker, Qt::Key_Tab); }

    QWidget window;
    QLineEdit *before = nullptr;
    DatePicker *picker = nullptr;
    QPushButton *after = nullptr;
};

// Every way focus() knows; the data functions add one row per way.
const char *const kWays[] = {"click on the day",          "click on the month", "click on the year",
                             "click after the text",      "tab",                "shift+tab",
                             "second click on the month", "program"};

} // namespace

// QTest runs each slot once per row that its _data slot adds, and the rows are read with QFETCH.
class TstDatePicker : public QObject {
    Q_OBJECT
private slots:
    void readDate_data();
    void readDate();
    void wholeDateTyped_data();
    void wholeDateTyped();
    void pasted_data();
    void pasted();
    void editedInPlace_data();
    void editedInPlace();
    void escapeKeepsTheDate_data();
    void escapeKeepsTheDate();
    void calendarDayClicked_data();
    void calendarDayClicked();
    void calendarClosedByItsKeys_data();
    void calendarClosedByItsKeys();
};

void TstDatePicker::readDate_data()
{
    QTest::addColumn<QString>("text");
    // For example, "31/02/2026" gives QDate(), and readDate must then return no value at all.
    QTest::addColumn<QDate>("expected"); // invalid: no date
    const QDate d(2026, 8, 31);
    // Slash, dash, dot and blank all separate the parts, and they may be mixed in one date.
    QTest::newRow("day/month/year") << "31/08/2026" << d;
    QTest::newRow("dashes") << "31-08-2026" << d;
    QTest::newRow("dots") << "31.08.2026" << d;
    QTest::newRow("blanks between") << "31 08 2026" << d;
    QTest::newRow("mixed separators") << "31/08-2026" << d;
    QTest::newRow("single digits") << "1/9/2026" << QDate(2026, 9, 1);
    // Digits alone are read as ddMMyyyy when there are eight and ddMMyy when there are six; seven
    // is refused.
    QTest::newRow("eight digits") << "31082026" << d;
    QTest::newRow("six digits") << "310826" << d;
    // A two-digit year is read as 20yy, so "99" gives 2099, not 1999.
    QTest::newRow("two-digit year") << "1/9/25" << QDate(2025, 9, 1);
    QTest::newRow("two-digit year 99") << "31/12/99" << QDate(2099, 12, 31);
    // The year may come first, but only with dashes; "2026/08/31" is refused.
    QTest::newRow("year first") << "2026-08-31" << d;
    QTest::newRow("year first, single digits") << "2026-9-1" << QDate(2026, 9, 1);
    // Blanks, tabs, line ends and a non-breaking blank around the date are ignored.
    QTest::newRow("blanks around") << " 01/09/2026 " << QDate(2026, 9, 1);
    QTest::newRow("tab and line end around") << "\t2026-09-01\r\n" << QDate(2026, 9, 1);
    QTest::newRow("non-breaking blank around") << QStringLiteral("\u00a031/08/2026") << d;
    QTest::newRow("29 February of a leap year") << "29/02/2028" << QDate(2028, 2, 29);
    // The date must exist in the calendar: 29 February only in a leap year, no day 31 in April, no
    // day or month 00, and no year 0000.
    QTest::newRow("29 February of another year") << "29/02/2026" << QDate();
    QTest::newRow("31 February") << "31/02/2026" << QDate();
    QTest::newRow("31 April") << "31/04/2026" << QDate();
    QTest::newRow("day 00") << "00/01/2026" << QDate();
    QTest::newRow("day 32") << "32/01/2026" << QDate();
    QTest::newRow("month 00") << "01/00/2026" << QDate();
    QTest::newRow("month 13") << "01/13/2026" << QDate();
    QTest::newRow("year first, 31 February") << "2026-02-31" << QDate();
    QTest::newRow("year 0000") << "01/01/0000" << QDate();
    // The year must have two or four digits and the day at most two.
    QTest::newRow("year of three digits") << "1/9/202" << QDate();
    QTest::newRow("year of five digits") << "1/9/20260" << QDate();
    QTest::newRow("day of three digits") << "001/9/2026" << QDate();
    QTest::newRow("seven digits") << "3108202" << QDate();
    QTest::newRow("year first with slashes") << "2026/08/31" << QDate();
    QTest::newRow("two separators in a row") << "31//08/2026" << QDate();
    QTest::newRow("day and month only") << "31/08" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("blanks only") << "   " << QDate();
    // Letters, digits of another script, or anything after the date, such as a time, make the
    // whole text refused.
    QTest::newRow("letters") << "ieri" << QDate();
    QTest::newRow("a month in letters") << "31 agosto 2026" << QDate();
    QTest::newRow("a letter inside") << "31/08/2O26" << QDate();
    QTest::newRow("digits of another script") << QStringLiteral("\u0663\u0661/08/2026") << QDate();
    QTest::newRow("a time after") << "31/08/2026 10:30" << QDate();
}

void TstDatePicker::readDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // An empty optional must match an invalid expected date; only a present value is compared.
    const std::optional<QDate> read = platform::readDate(text);
    QCOMPARE(read.has_value(), expected.isValid());
    if (read)
        QCOMPARE(*read, expected);
}

void TstDatePicker::wholeDateTyped_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("refusedFirst"); // the field shows a text it refused
    for (const char *way : kWays) {
        // Each way appears twice: once over the held date, and once over a text the field has just
        // refused.
        QTest::addRow("holding a date, %s", way) << QString::fromLatin1(way) << false;
        QTest::addRow("refused text, %s", way) << QString::fromLatin1(way) << true;
    }
}

// However the focus came and wherever the click landed, a whole date typed is the date kept, the
// time of day stays and the mark goes.
void TstDatePicker::wholeDateTyped()
{
    QFETCH(QString, way);
    QFETCH(bool, refusedFirst);
    Form f;
    const QPalette plain = f.picker->palette();
    if (refusedFirst) {
        f.focus(QStringLiteral("tab"));
        // 31/02/2026 does not exist, so leaving with Tab refuses it. The field keeps the text,
        // keeps it as rejectedText, changes its Base colour, and puts the Italian message in the
        // tooltip.
        QTest::keyClicks(f.picker, QStringLiteral("31/02/2026"));
        f.leave();
        QVERIFY(!f.picker->isDateAccepted());
        QCOMPARE(f.picker->text(), QStringLiteral("31/02/2026"));
        QCOMPARE(f.picker->rejectedText(), QStringLiteral("31/02/2026"));
        QVERIFY(f.picker->palette().color(QPalette::Base) != plain.color(QPalette::Base));
        QVERIFY(f.picker->toolTip().contains(QStringLiteral("\"31/02/2026\" non è una data valida")));
        // While a refused text is shown, finishTyping() reports false.
        QVERIFY(!f.picker->finishTyping());
    }
    f.focus(way);
    // Bringing the focus in shows either the refused text or the held date, 15/09/2026.
    QCOMPARE(f.picker->text(), refusedFirst ? QStringLiteral("31/02/2026") : QStringLiteral("15/09/2026"));
    QTest::keyClicks(f.picker, QStringLiteral("01/09/2026"));
    // Whatever the click position, the keys typed next replace the whole text instead of editing
    // the part clicked.
    QCOMPARE(f.picker->text(), QStringLiteral("01/09/2026"));
    f.leave();
    QVERIFY(!f.picker->hasFocus());
    QVERIFY(f.picker->isDateAccepted());
    // Only the date changes; the 10:30 set by Form stays.
    QCOMPARE(f.picker->dateTime(), QDateTime(QDate(2026, 9, 1), QTime(10, 30)));
    QCOMPARE(f.picker->text(), QStringLiteral("01/09/2026"));
    // The mark goes: the plain Base colour and an empty tooltip.
    QCOMPARE(f.picker->palette().color(QPalette::Base), plain.color(QPalette::Base));
    QVERIFY(f.picker->toolTip().isEmpty());
}

void TstDatePicker::pasted_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("refusedFirst");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("keys"); // "ctrl+v" or "shift+insert"
    QTest::addColumn<QDate>("expected"); // invalid: refused
    const QDate september(2026, 9, 1);
    for (const char *way : {"click on the month", "click after the text", "tab", "program"}) {
        // Each row name is prefixed with the way, so the eight names stay unique across the four
        // ways.
        const auto row = [way](const char *name) -> QTestData & { return QTest::addRow("%s, %s", way, name); };
        row("blanks around") << way << false << " 01/09/2026 " << "ctrl+v" << september;
        row("year first") << way << false << "2026-09-01" << "ctrl+v" << september;
        row("day/month/year") << way << false << "01/09/2026" << "ctrl+v" << september;
        row("a line copied from a sheet") << way << false << "01/09/2026\n" << "ctrl+v" << september;
        row("no date") << way << false << "dal 1 settembre" << "ctrl+v" << QDate();
        row("31 February") << way << false << "31/02/2026" << "ctrl+v" << QDate();
        // The refused text is typed as 00/00/0000, which is refused for its day 00.
        row("over a refused text") << way << true << "2026-09-01" << "ctrl+v" << september;
        row("no date over a refused text") << way << true << "abc" << "ctrl+v" << QDate();
    }
    QTest::addRow("shift+insert after a click") << "click on the day" << false << "2026-09-01" << "shift+insert"
                                                << september;
}

// A date pasted, however the focus came, is the date kept; a text that is no date stays shown as
// pasted and is marked as a typed one is.
void TstDatePicker::pasted()
{
    QFETCH(QString, way);
    QFETCH(bool, refusedFirst);
    QFETCH(QString, clipboard);
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    Form f;
    // Kept to check that a refused paste leaves the date as it was, 15/09/2026.
    const QDate held = f.picker->date();
    if (refusedFirst) {
        f.focus(QStringLiteral("tab"));
        QTest::keyClicks(f.picker, QStringLiteral("00/00/0000"));
        f.leave();
        QVERIFY(!f.picker->isDateAccepted());
    }
    f.focus(way);
    QGuiApplication::clipboard()->setText(clipboard);
    if (keys == u"ctrl+v")
        QTest::keyClick(f.picker, Qt::Key_V, Qt::ControlModifier);
    else
        QTest::keyClick(f.picker, Qt::Key_Insert, Qt::ShiftModifier);
    // Before leaving, the field shows exactly what was pasted, blanks and line end included.
    QCOMPARE(f.picker->text(), clipboard);
    f.leave();
    if (expected.isValid()) {
        QVERIFY(f.picker->isDateAccepted());
        QCOMPARE(f.picker->date(), expected);
        // Once accepted, the text is rewritten as dd/MM/yyyy, so " 01/09/2026 " and "2026-09-01"
        // both end as "01/09/2026".
        QCOMPARE(f.picker->text(), QStringLiteral("01/09/2026"));
        QVERIFY(f.picker->toolTip().isEmpty());
    } else {
        QVERIFY(!f.picker->isDateAccepted());
        // A refused paste keeps the held date but leaves the pasted text shown and marked, just
        // like a refused typed text.
        QCOMPARE(f.picker->date(), held);
        QCOMPARE(f.picker->text(), clipboard);
        QCOMPARE(f.picker->rejectedText(), clipboard);
        QVERIFY(f.picker->toolTip().contains(QStringLiteral("non è una data valida")));
        QVERIFY(!f.picker->finishTyping());
    }
}

void TstDatePicker::editedInPlace_data()
{
    // The edit column holds steps separated by ", ", which editedInPlace carries out in order; a
    // step it does not name is typed as text.
    QTest::addColumn<QString>("typed"); // before the edit; empty: the date held
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("expected"); // invalid: refused
    // From "15/09/2026": End, then two Backspaces leave "15/09/20", and typing "25" gives
    // "15/09/2025".
    QTest::newRow("the year corrected with End and Backspace")
        << QString() << "end, backspace 2, 25" << "15/09/2025" << QDate(2025, 9, 15);
    // Home and two Deletes remove the "31" of the refused text, and "28" goes in its place.
    QTest::newRow("a refused day corrected with Home and Delete")
        << "31/02/2026" << "home, delete 2, 28" << "28/02/2026" << QDate(2026, 2, 28);
    QTest::newRow("a date being typed, finished after a click at its end")
        << "01/09/" << "click after the text, 2026" << "01/09/2026" << QDate(2026, 9, 1);
    // The click sits on cursor boundary 2 of "1/9/2026", just before the '9', so the 0 is inserted
    // there, giving "1/09/2026".
    QTest::newRow("a date being typed, a digit put in after a click")
        << "1/9/2026" << "click on the month, 0" << "1/09/2026" << QDate(2026, 9, 1);
    // The double click selects the month's digits, and "10" replaces them.
    QTest::newRow("a part selected with a double click")
        << QString() << "double click on the month, 10" << "15/10/2026" << QDate(2026, 10, 15);
}

// Once the doctor edits the text with the keys, or clicks into a text being typed, the keys change
// it where the cursor stands.
void TstDatePicker::editedInPlace()
{
    QFETCH(QString, typed);
    QFETCH(QString, edit);
    QFETCH(QString, shown);
    QFETCH(QDate, expected);
    Form f;
    f.focus(QStringLiteral("tab"));
    if (!typed.isEmpty()) {
        QTest::keyClicks(f.picker, typed);
        // Only the refused row leaves the field and comes back with Shift+Tab, so its edit starts
        // on a refused text that is shown.
        if (typed == u"31/02/2026") {
            f.leave(); // refused, then reached again
            QVERIFY(!f.picker->isDateAccepted());
            f.focus(QStringLiteral("shift+tab"));
        }
    }
    for (const QString &step : edit.split(QStringLiteral(", "))) {
        if (step == u"end") {
            QTest::keyClick(f.picker, Qt::Key_End);
        } else if (step == u"home") {
            QTest::keyClick(f.picker, Qt::Key_Home);
        } else if (step.startsWith(u"backspace ") || step.startsWith(u"delete ")) {
            // The count is the word after the key name: "delete 2" presses Delete twice.
            const int times = step.section(u' ', 1).toInt();
            for (int i = 0; i < times; ++i)
                QTest::keyClick(f.picker, step.startsWith(u"backspace") ? Qt::Key_Backspace : Qt::Key_Delete);
        } else if (step == u"click after the text") {
            QTest::mouseClick(f.picker, Qt::LeftButton, {}, f.at(int(f.picker->text().size())));
        } else if (step == u"click on the month") {
            // The click goes on a cursor boundary, not in the middle of a character, so the
            // inserted digit lands just before the month.
            QTest::mouseClick(f.picker, Qt::LeftButton, {}, QPoint(f.cursorX(2), f.picker->height() / 2));
        } else if (step == u"double click on the month") {
            QTest::mouseDClick(f.picker, Qt::LeftButton, {}, f.at(4));
        } else {
            QTest::keyClicks(f.picker, step);
        }
    }
    // The text is checked while the field still has the focus; acceptance is checked only after
    // leaving.
    QCOMPARE(f.picker->text(), shown);
    f.leave();
    QCOMPARE(f.picker->isDateAccepted(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(f.picker->date(), expected);
}

void TstDatePicker::escapeKeepsTheDate_data()
{
    QTest::addColumn<bool>("refusedFirst");
    QTest::newRow("a date being typed") << false;
    QTest::newRow("a refused text") << true;
}

// Esc puts back the date held and takes the mark away; the next date typed is a new entry.
void TstDatePicker::escapeKeepsTheDate()
{
    QFETCH(bool, refusedFirst);
    Form f;
    // Counts dateChanged. Esc must emit none, and the later Return only one.
    QSignalSpy changes(f.picker, &DatePicker::dateChanged);
    f.focus(QStringLiteral("tab"));
    // April has 30 days, so 31/04/2026 can never be accepted.
    QTest::keyClicks(f.picker, QStringLiteral("31/04/2026"));
    if (refusedFirst) {
        // Return refuses the text but leaves the focus in the field, so Esc below acts on a
        // refused text.
        QTest::keyClick(f.picker, Qt::Key_Return);
        QVERIFY(!f.picker->isDateAccepted());
        QCOMPARE(f.picker->text(), QStringLiteral("31/04/2026"));
    }
    QTest::keyClick(f.picker, Qt::Key_Escape);
    QVERIFY(f.picker->isDateAccepted());
    QCOMPARE(f.picker->text(), QStringLiteral("15/09/2026"));
    QVERIFY(f.picker->toolTip().isEmpty());
    // After Esc, finishTyping() reports true, whereas it reports false while a text is refused.
    QVERIFY(f.picker->finishTyping());
    QCOMPARE(changes.size(), 0);
    // The typed text replaces the restored one as a new entry, and Return accepts it without
    // moving the focus away.
    QTest::keyClicks(f.picker, QStringLiteral("30/04/2026"));
    QTest::keyClick(f.picker, Qt::Key_Return);
    QCOMPARE(f.picker->date(), QDate(2026, 4, 30));
    QCOMPARE(changes.size(), 1);
    QVERIFY(f.picker->hasFocus());
}

void TstDatePicker::calendarDayClicked_data()
{
    QTest::addColumn<QString>("typed"); // left in the field before the calendar opens
    // A refused text does not move the calendar: it opens on the held date. A valid typed date is
    // taken as soon as the calendar opens.
    QTest::addColumn<QDate>("shown"); // the day the calendar opens on, the date held meanwhile
    QTest::newRow("a date held") << QString() << QDate(2026, 9, 15);
    QTest::newRow("a date typed") << "10/09/2026" << QDate(2026, 9, 10);
    QTest::newRow("a refused text") << "31/09/2026" << QDate(2026, 9, 15);
}

// The button opens the calendar on the date of the field; moving through the days changes
// nothing, a day clicked is the date, the time of day stays and the focus is back in the field.
void TstDatePicker::calendarDayClicked()
{
    QFETCH(QString, typed);
    QFETCH(QDate, shown);
    Form f;
    if (!typed.isEmpty()) {
        f.focus(QStringLiteral("tab"));
        QTest::keyClicks(f.picker, typed);
    }
    auto *button = f.picker->findChild<QToolButton *>();
    QVERIFY(button);
    // The button never takes the focus, so clicking it leaves the focus in the text.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(button, Qt::LeftButton);
    QCalendarWidget *calendar = f.picker->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), shown);
    QCOMPARE(f.picker->isDateAccepted(), typed != u"31/09/2026");
    // The calendar's day grid, under the name QCalendarWidget gives it.
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    // Moving a week down in the calendar only moves its selection; the picker's date stays as
    // shown.
    QTest::keyClick(days, Qt::Key_Down);
    QCOMPARE(f.picker->date(), shown);
    QModelIndex twentieth;
    // The search starts at row 1, since row 0 holds the day names, and stops after the row where
    // "20" is found.
    for (int r = 1; r < days->model()->rowCount() && !twentieth.isValid(); ++r)
        for (int c = 0; c < days->model()->columnCount(); ++c)
            if (days->model()->index(r, c).data().toString() == u"20")
                twentieth = days->model()->index(r, c);
    QVERIFY(twentieth.isValid());
    // Clicking the centre of the day's cell chooses it: the calendar closes and the date becomes
    // 20/09/2026 at 10:30.
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(twentieth).center());
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(f.picker->dateTime(), QDateTime(QDate(2026, 9, 20), QTime(10, 30)));
    QCOMPARE(f.picker->text(), QStringLiteral("20/09/2026"));
    QVERIFY(f.picker->isDateAccepted());
    QVERIFY(f.picker->toolTip().isEmpty());
    QTRY_VERIFY(f.picker->hasFocus());
}

void TstDatePicker::calendarClosedByItsKeys_data()
{
    QTest::addColumn<int>("openKey");
    QTest::addColumn<int>("openModifiers");
    QTest::addColumn<int>("closeKey");
    QTest::addColumn<int>("closeModifiers");
    // Key and modifiers go into the rows as ints, and the test turns them back into Qt::Key and
    // Qt::KeyboardModifiers.
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } opening[] = {{"F4", Qt::Key_F4, Qt::NoModifier}, {"Alt+Down", Qt::Key_Down, Qt::AltModifier}},
      closing[] = {{"F4", Qt::Key_F4, Qt::NoModifier},
                   {"Alt+Down", Qt::Key_Down, Qt::AltModifier},
                   {"Alt+Up", Qt::Key_Up, Qt::AltModifier}};
    // Two opening keys times three closing keys make six rows.
    for (const auto &o : opening)
        for (const auto &c : closing)
            QTest::addRow("opened by %s, closed by %s", o.name, c.name)
                << int(o.key) << int(o.modifiers.toInt()) << int(c.key) << int(c.modifiers.toInt());
}

// The keys of a drop-down list close the calendar they opened, as Esc does: the day moved to there
// is not chosen, the date held and its text stay, the focus is back in the field.
void TstDatePicker::calendarClosedByItsKeys()
{
    QFETCH(int, openKey);
    QFETCH(int, openModifiers);
    QFETCH(int, closeKey);
    QFETCH(int, closeModifiers);
    Form f;
    // Counts dateTimeChanged, which must stay at 0 when the calendar is closed by a key.
    QSignalSpy changes(f.picker, &DatePicker::dateTimeChanged);
    f.focus(QStringLiteral("tab"));
    QTest::keyClick(f.picker, Qt::Key(openKey), Qt::KeyboardModifiers(openModifiers));
    QCalendarWidget *calendar = f.picker->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QWidget *popup = calendar->window();
    // The calendar sits in its own pop-up window, and the focus has moved inside it.
    QVERIFY(popup->isAncestorOf(QApplication::focusWidget()));
    // As the keys come from the keyboard: to the pop-up's window, which hands them to its focus.
    QTest::keyClick(popup->windowHandle(), Qt::Key_Down);
    // Down moves the selection one week, from 15 to 22 September, without choosing it.
    QCOMPARE(calendar->selectedDate(), QDate(2026, 9, 22));
    QTest::keyClick(popup->windowHandle(), Qt::Key(closeKey), Qt::KeyboardModifiers(closeModifiers));
    QTRY_VERIFY(!calendar->isVisible());
    // The closing key throws away the 22nd: the held 15/09/2026 at 10:30 and its text stay.
    QCOMPARE(f.picker->dateTime(), QDateTime(QDate(2026, 9, 15), QTime(10, 30)));
    QCOMPARE(f.picker->text(), QStringLiteral("15/09/2026"));
    QCOMPARE(changes.size(), 0);
    QTRY_VERIFY(f.picker->hasFocus());
    // Opened again, it shows the date held.
    QTest::keyClick(f.picker, Qt::Key(openKey), Qt::KeyboardModifiers(openModifiers));
    QTRY_VERIFY(calendar->isVisible());
    // Reopened, the calendar shows the held day, not the 22nd it was left on.
    QCOMPARE(calendar->selectedDate(), QDate(2026, 9, 15));
}

// Builds the application and runs every private slot of TstDatePicker.
QTEST_MAIN(TstDatePicker)
#include "tst_datepicker.moc"
