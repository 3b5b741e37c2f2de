#pragma once
// The date picker of the forms: a date-time edit that takes a date typed in one go. Focus gained by
// a click or the keyboard selects the first section, a later click the section under it, so that
// typed digits replace the value at once; a section filled by its digits moves on to the next, and
// a separator typed just after that move is taken as already passed: "01/09/2025" and "01092025"
// both work.
#include <QDateTimeEdit>

namespace platform {

class DatePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_focusByClick = false; // the click that gave the focus is still being handled
    bool m_movedOn = false;      // the last digit filled its section and moved to the next
};

} // namespace platform
