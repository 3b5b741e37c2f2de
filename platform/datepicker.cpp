#include "platform/datepicker.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace platform {

namespace {

constexpr int kLongestDate = 10; // "dd/mm/yyyy"

bool isSeparator(QChar c) { return c == u'/' || c == u'-' || c == u'.' || c == u' '; }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The spans of the digit runs of a date's text: day, month, year.
QList<std::pair<int, int>> digitRuns(const QString &text)
{
    QList<std::pair<int, int>> runs;
    for (int i = 0; i < text.size();) {
        if (!isDigit(text.at(i))) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < text.size() && isDigit(text.at(i)))
            ++i;
        runs.append({start, i});
    }
    return runs;
}

// The date written in a text typed by the doctor (day, month, year); invalid when it is none.
QDate dateFromTyping(const QString &text)
{
    static const QRegularExpression separated(
        QStringLiteral("^\\s*(\\d{1,2})[/.\\- ](\\d{1,2})[/.\\- ](\\d{2}|\\d{4})\\s*$"));
    static const QRegularExpression packed(QStringLiteral("^\\s*(\\d{2})(\\d{2})(\\d{2}|\\d{4})\\s*$"));
    QRegularExpressionMatch m = separated.match(text);
    if (!m.hasMatch())
        m = packed.match(text);
    if (!m.hasMatch())
        return {};
    int year = m.captured(3).toInt();
    if (m.capturedLength(3) == 2)
        year += 2000; // a campaign period lies in this century
    return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
}

} // namespace

DatePicker::DatePicker(QWidget *parent) : QDateTimeEdit(parent)
{
    lineEdit()->installEventFilter(this);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &DatePicker::endTyping);
}

// Made when first opened, as the editor does: a calendar made with the field would take its part of
// every event the window handles.
void DatePicker::prepareCalendar()
{
    if (m_calendarReady || !calendarPopup() || !calendarWidget())
        return;
    m_calendarReady = true;
    // A day chosen in the calendar replaces whatever was typed, also when it is the date held.
    auto chosen = [this](QDate date) {
        endTyping();
        setDateTime(QDateTime(date, dateTime().time()));
    };
    connect(calendarWidget(), &QCalendarWidget::clicked, this, chosen);
    connect(calendarWidget(), &QCalendarWidget::activated, this, chosen);
    // Moving through the days is not choosing one: the editor's live update is cut.
    disconnect(calendarWidget()->parentWidget(), SIGNAL(newDateSelected(QDate)), this, SLOT(setDate(QDate)));
}

void DatePicker::startTyping(bool free)
{
    m_typing = true;
    m_free = free;
    m_typed.clear();
    // The editor's own section handling would read a half-typed text as a date and correct it.
    lineEdit()->blockSignals(true);
    const QString text = lineEdit()->text();
    m_before.clear();
    m_after.clear();
    m_sectionWidth = 0;
    if (free || (lineEdit()->hasSelectedText() && lineEdit()->selectedText() == text))
        return;
    const int at = lineEdit()->hasSelectedText() ? lineEdit()->selectionStart() : lineEdit()->cursorPosition();
    for (const auto &[start, end] : digitRuns(text)) {
        if (at >= start && at <= end) {
            m_before = text.left(start);
            m_after = text.mid(end);
            m_sectionWidth = end - start;
            return;
        }
    }
}

void DatePicker::typeCharacter(QChar c)
{
    if (!m_typing)
        startTyping(false);
    if (m_free) {
        lineEdit()->insert(QString(c));
        return;
    }
    if (m_typed.size() < kLongestDate)
        m_typed.append(c);
    showTyping();
}

// Digits that fit the section typed into replace it; more, or a separator, make a whole date.
void DatePicker::showTyping()
{
    const bool inSection = m_typed.size() <= m_sectionWidth && std::all_of(m_typed.begin(), m_typed.end(), isDigit);
    const QString text = inSection ? m_before + m_typed + m_after : m_typed;
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(inSection ? int(m_before.size() + m_typed.size()) : int(text.size()));
}

bool DatePicker::finishTyping()
{
    if (!m_typing)
        return true;
    const QString text = lineEdit()->text();
    if (text.trimmed().isEmpty()) {
        cancelTyping();
        return true;
    }
    const QDate date = dateFromTyping(text);
    if (!date.isValid() || date < minimumDate() || date > maximumDate()) {
        reject(text);
        return false;
    }
    endTyping();
    setDateTime(QDateTime(date, dateTime().time()));
    return true;
}

void DatePicker::endTyping()
{
    if (!m_typing)
        return;
    m_typing = false;
    m_free = false;
    m_typed.clear();
    lineEdit()->blockSignals(false);
    if (m_rejected) {
        m_rejected = false;
        m_rejectedText.clear();
        setPalette(QPalette());
        setToolTip(QString());
    }
}

// Back to the date held, as it was before the typing.
void DatePicker::cancelTyping()
{
    endTyping();
    setDateTime(dateTime());
}

void DatePicker::reject(const QString &text)
{
    m_rejected = true;
    m_rejectedText = text;
    m_free = true; // corrected in place, or replaced by a new date
    QPalette marked = palette();
    marked.setColor(QPalette::Base, QColor(255, 221, 221));
    marked.setColor(QPalette::Text, QColor(160, 0, 0));
    setPalette(marked);
    setToolTip(QStringLiteral("\"%1\" non è una data valida: scrivere giorno, mese e anno, per esempio 31/08/2026.")
                   .arg(text));
}

// The editor writes the date held back into the field on focus and show; a rejected text stays.
void DatePicker::restoreRejected()
{
    if (m_rejected && lineEdit()->text() != m_rejectedText)
        lineEdit()->setText(m_rejectedText);
}

void DatePicker::forwardToText(QKeyEvent *event)
{
    if (!m_typing)
        startTyping(true);
    m_free = true;
    // Handed to the text directly, as the editor does: sent, a key the text ignores (a lone Shift)
    // would come back to this field as its parent.
    lineEdit()->event(event);
}

void DatePicker::openCalendar()
{
    // The editor opens its calendar on a press on its arrow.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    const QPoint arrow =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
    prepareCalendar();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QDateTimeEdit::mousePressEvent(&press);
}

// The editor moves between its sections through the focus chain, which here leaves the field.
void DatePicker::stepSection(int by)
{
    if (sectionCount() > 0)
        setSelectedSection(sectionAt(std::clamp(currentSectionIndex() + by, 0, sectionCount() - 1)));
}

bool DatePicker::focusNextPrevChild(bool next)
{
    // Tab leaves the field; the sections are reached with the arrows and the separators.
    return QWidget::focusNextPrevChild(next);
}

void DatePicker::focusInEvent(QFocusEvent *event)
{
    QDateTimeEdit::focusInEvent(event);
    restoreRejected();
    m_focusByClick = event->reason() == Qt::MouseFocusReason;
    // Reached by the keyboard, backwards too, the field is ready for a whole date.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                            || event->reason() == Qt::ShortcutFocusReason;
    if (m_rejected && !m_focusByClick)
        lineEdit()->selectAll();
    else if (byKeyboard && sectionCount() > 0)
        setSelectedSection(sectionAt(0));
}

void DatePicker::focusOutEvent(QFocusEvent *event)
{
    finishTyping();
    QDateTimeEdit::focusOutEvent(event);
    restoreRejected();
}

void DatePicker::showEvent(QShowEvent *event)
{
    QDateTimeEdit::showEvent(event);
    restoreRejected();
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    // On the release the editor has placed its cursor; a drag that selected text is left alone.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease) {
        const bool first = m_focusByClick;
        m_focusByClick = false;
        if (m_typing) {
            m_free = true; // a click into a typed text edits it where it was clicked
            if (first && !lineEdit()->hasSelectedText())
                lineEdit()->selectAll();
        } else if (!lineEdit()->hasSelectedText() && sectionCount() > 0) {
            setSelectedSection(first ? sectionAt(0) : currentSection());
        }
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

void DatePicker::mousePressEvent(QMouseEvent *event)
{
    finishTyping();
    prepareCalendar();
    QDateTimeEdit::mousePressEvent(event);
}

void DatePicker::wheelEvent(QWheelEvent *event)
{
    if (!finishTyping()) {
        event->accept();
        return;
    }
    QDateTimeEdit::wheelEvent(event);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Down && modifiers == Qt::AltModifier) || (key == Qt::Key_F4 && modifiers == Qt::NoModifier)) {
        finishTyping();
        openCalendar();
        event->accept();
        return;
    }
    if (key == Qt::Key_Up && modifiers == Qt::AltModifier) {
        event->accept(); // no calendar to close: the date stays
        return;
    }
    const QString text = event->text();
    const QChar c = text.size() == 1 ? text.at(0) : QChar();
    if (isDigit(c) || (m_typing && isSeparator(c))) {
        typeCharacter(c);
        event->accept();
        return;
    }
    if (!m_typing) {
        switch (key) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete: forwardToText(event); return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (modifiers == Qt::ControlModifier) {
                stepSection(key == Qt::Key_Right ? 1 : -1);
                event->accept();
                return;
            }
            break;
        default:
            if (isSeparator(c)) {
                stepSection(1);
                event->accept();
                return;
            }
            if (!c.isNull() && c.isPrint()) {
                event->accept(); // a letter is never part of a date
                return;
            }
        }
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Escape: cancelTyping(); event->accept(); return;
    case Qt::Key_Backspace:
        if (!m_free) {
            m_typed.chop(1);
            if (m_typed.isEmpty())
                cancelTyping();
            else
                showTyping();
            event->accept();
            return;
        }
        forwardToText(event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!finishTyping()) {
            event->accept();
            return;
        }
        QDateTimeEdit::keyPressEvent(event);
        return;
    default:
        if (!c.isNull() && c.isPrint()) {
            event->accept();
            return;
        }
        forwardToText(event);
    }
}

QValidator::State DatePicker::validate(QString &input, int &pos) const
{
    if (!m_typing)
        return QDateTimeEdit::validate(input, pos);
    if (input.size() > kLongestDate)
        return QValidator::Invalid;
    const bool dateCharacters =
        std::all_of(input.begin(), input.end(), [](QChar c) { return isDigit(c) || isSeparator(c); });
    return dateCharacters ? QValidator::Intermediate : QValidator::Invalid;
}

} // namespace platform
