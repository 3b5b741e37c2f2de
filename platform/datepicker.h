#pragma once
// The date picker of the forms: a date-time edit whose typed dates are read as a whole. The digits
// typed are kept as typed (never clamped to the month the field held) and read when the typing
// ends (the field loses the focus, Enter, an arrow key): "31/08/2026", "31082026", "1/9/2026" and
// "1/9/25" are all taken, a year of two digits in the 2000s. Digits typed into a section picked
// by a later click or the arrows replace that section only, unless they grow into a whole date.
// A text that is no date stays shown as typed, marked as not accepted, until a date replaces it.
// Tab leaves the field; Alt+Down and F4 open the calendar, whose chosen day is the only change.
#include <QDateTimeEdit>

namespace platform {

class DatePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);

    // Ends a typing still under way; false when the field shows a text that is no date (its
    // date() is then the date it held before).
    bool finishTyping();
    bool isDateAccepted() const { return !m_rejected; }
    // The text shown that is no date.
    QString rejectedText() const { return m_rejectedText; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    void startTyping(bool free);
    void typeCharacter(QChar c);
    void showTyping();
    void endTyping();
    void cancelTyping();
    void forwardToText(QKeyEvent *event);
    void prepareCalendar();
    void openCalendar();
    void stepSection(int by);
    void reject(const QString &text);
    void restoreRejected();

    bool m_focusByClick = false; // the click that gave the focus is still being handled
    bool m_typing = false;       // a typed entry is under way
    bool m_calendarReady = false;
    bool m_free = false;         // the entry is edited as free text (cursor keys were used)
    QString m_before;            // the field's text around the section typed into
    QString m_after;
    int m_sectionWidth = 0;
    QString m_typed;             // what was typed since the entry began
    bool m_rejected = false;     // the text shown is no date
    QString m_rejectedText;
};

} // namespace platform
