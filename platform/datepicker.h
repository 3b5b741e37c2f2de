#pragma once
// The date picker of the forms: a text field holding a date and time, with a button at its right
// end that opens a calendar. What is typed or pasted stays as written until the typing ends (the
// field loses the focus, Enter, Up or Down, finishTyping()); then it is read as a date (see
// readDate), and the field shows the date held as "31/08/2026". A text that is no date stays shown,
// marked as not accepted, and the field keeps the date it held until a date replaces the text.
// A field just reached (by a click anywhere in it, Tab or the program) or just read takes a whole
// new entry: the first character typed or pasted replaces its text. Once the text is being edited,
// keys and clicks edit it in place. Up and Down step the day; Esc puts back the date held; Alt+Down
// and F4 open the calendar, where only a day clicked or taken with Enter changes the date; F4,
// Alt+Down and Alt+Up close it again, as Esc does, leaving the date held.
#include <QDateTime>
#include <QIcon>
#include <QLineEdit>

class QCalendarWidget;

namespace platform {

class DatePicker : public QLineEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);
    ~DatePicker() override;

    QDateTime dateTime() const { return m_held; }
    QDate date() const { return m_held.date(); }
    QTime time() const { return m_held.time(); }
    // Takes the date (and time) and shows it, also over a text that was being typed.
    void setDateTime(const QDateTime &dateTime);
    void setDate(const QDate &date);

    // Reads the text typed, if any; false when it is no date (date() is then the date held before).
    bool finishTyping();
    bool isDateAccepted() const { return !m_rejected; }
    // The text shown that is no date.
    QString rejectedText() const { return m_rejectedText; }

    // The calendar the button opens; made when first asked for.
    QCalendarWidget *calendarWidget();
    void showCalendar();

    QSize sizeHint() const override;

signals:
    void dateChanged(const QDate &date);
    void dateTimeChanged(const QDateTime &dateTime);
    // The field came to show a text that is no date, or no longer shows one (isDateAccepted());
    // told after the date signals of the same change.
    void dateAcceptedChanged(bool accepted);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QIcon arrowIcon() const;
    // Both return whether a refused text was taken away.
    bool showHeld();
    bool clearMark();
    void reject(const QString &text);
    void stepDay(int by);
    void chooseFromCalendar(const QDate &date);

    QDateTime m_held;
    // The doctor changed the text since it last showed a date or a refused text.
    bool m_edited = false;
    // The next character typed or pasted starts a new entry.
    bool m_newEntry = false;
    bool m_rejected = false;
    QString m_rejectedText;
    QWidget *m_popup = nullptr; // holds the calendar, made when first opened
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace platform
