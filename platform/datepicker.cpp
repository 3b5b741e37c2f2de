#include "platform/datepicker.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace platform {

DatePicker::DatePicker(QWidget *parent) : QDateTimeEdit(parent)
{
    lineEdit()->installEventFilter(this);
}

void DatePicker::focusInEvent(QFocusEvent *event)
{
    QDateTimeEdit::focusInEvent(event);
    m_focusByClick = event->reason() == Qt::MouseFocusReason;
    m_movedOn = false;
    // Reached by the keyboard, backwards too, the field is ready for a whole date.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                            || event->reason() == Qt::ShortcutFocusReason;
    if (byKeyboard && sectionCount() > 0)
        setSelectedSection(sectionAt(0));
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    // On the release the editor has placed its cursor; a drag that selected text is left alone.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease) {
        const bool first = m_focusByClick;
        m_focusByClick = false;
        m_movedOn = false;
        if (!lineEdit()->hasSelectedText() && sectionCount() > 0)
            setSelectedSection(first ? sectionAt(0) : currentSection());
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    if (printable && !text.at(0).isDigit() && m_movedOn) {
        m_movedOn = false;
        event->accept();
        return;
    }
    const int before = currentSectionIndex();
    QDateTimeEdit::keyPressEvent(event);
    m_movedOn = printable && text.at(0).isDigit() && currentSectionIndex() != before;
}

} // namespace platform
