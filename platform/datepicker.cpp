#include "platform/datepicker.h"

#include "platform/datetext.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace {

// The earliest date the field has ever taken; its calendar starts there too.
const QDate kEarliest(1752, 9, 14);

// F4, Alt+Down and Alt+Up, the keys of a drop-down list: each closes the calendar, the first two
// open it.
bool isCalendarKey(const QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (key == Qt::Key_F4 && modifiers == Qt::NoModifier)
           || ((key == Qt::Key_Down || key == Qt::Key_Up) && modifiers == Qt::AltModifier);
}

} // namespace

DatePicker::DatePicker(QWidget *parent) : QLineEdit(parent), m_held(QDate(2000, 1, 1), QTime(0, 0))
{
    // As wide as a date, not as the row it stands in.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QAction *open = addAction(arrowIcon(), QLineEdit::TrailingPosition);
    open->setText(QStringLiteral("Calendario"));
    connect(open, &QAction::triggered, this, &DatePicker::showCalendar);
    // Any change by the doctor, typed, pasted, deleted or undone, makes the text an entry to read.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_edited = true;
        m_newEntry = false;
    });
    showHeld();
}

DatePicker::~DatePicker() = default;

// The arrow of a drop-down list, as the style draws it: the button opens a list of days.
QIcon DatePicker::arrowIcon() const
{
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(this);
    option.rect = QRect(0, 0, side, side);
    option.state |= QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
    return QIcon(pixmap);
}

QSize DatePicker::sizeHint() const
{
    // The line edit asks for seventeen letters; a date needs its ten characters, and a little room.
    QSize hint = QLineEdit::sizeHint();
    const QFontMetrics metrics = fontMetrics();
    hint.rwidth() += metrics.horizontalAdvance(QStringLiteral("00/00/00000")) - 17 * metrics.horizontalAdvance(u'x');
    return hint;
}

void DatePicker::setDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return;
    const bool dayChanged = dateTime.date() != m_held.date();
    const bool changed = dateTime != m_held;
    m_held = dateTime;
    const bool unmarked = showHeld();
    if (dayChanged)
        emit dateChanged(m_held.date());
    if (changed)
        emit dateTimeChanged(m_held);
    if (unmarked)
        emit dateAcceptedChanged(true);
}

void DatePicker::setDate(const QDate &date)
{
    if (date.isValid())
        setDateTime(QDateTime(date, m_held.time()));
}

bool DatePicker::showHeld()
{
    const bool unmarked = clearMark();
    m_edited = false;
    m_newEntry = true;
    setText(dateText(m_held.date()));
    return unmarked;
}

bool DatePicker::finishTyping()
{
    if (!m_edited)
        return !m_rejected;
    const QString typed = text();
    m_edited = false;
    m_newEntry = true;
    if (typed.trimmed().isEmpty()) {
        if (showHeld()) // an emptied field keeps its date
            emit dateAcceptedChanged(true);
        return true;
    }
    const std::optional<QDate> date = readDate(typed);
    if (!date || *date < kEarliest) {
        reject(typed);
        return false;
    }
    setDateTime(QDateTime(*date, m_held.time()));
    return true;
}

void DatePicker::reject(const QString &text)
{
    const bool wasAccepted = !m_rejected;
    m_rejected = true;
    m_rejectedText = text;
    QPalette marked = palette();
    marked.setColor(QPalette::Base, QColor(255, 221, 221));
    marked.setColor(QPalette::Text, QColor(160, 0, 0));
    setPalette(marked);
    setToolTip(QStringLiteral("\"%1\" non è una data valida: scrivere giorno, mese e anno, per esempio 31/08/2026.")
                   .arg(text));
    if (wasAccepted)
        emit dateAcceptedChanged(false);
}

bool DatePicker::clearMark()
{
    if (!m_rejected)
        return false;
    m_rejected = false;
    m_rejectedText.clear();
    setPalette(QPalette());
    setToolTip(QString());
    return true;
}

void DatePicker::stepDay(int by)
{
    const QDate next = date().addDays(by);
    if (next >= kEarliest)
        setDate(next);
}

QCalendarWidget *DatePicker::calendarWidget()
{
    // Made when first asked for: a calendar made with every field would be laid out and kept for
    // nothing, in the language of the moment the form was built.
    if (!m_calendar) {
        m_popup = new QWidget(this, Qt::Popup);
        // The press on the button that closes the calendar does not open it again.
        m_popup->setAttribute(Qt::WA_NoMouseReplay);
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setMinimumDate(kEarliest);
        layout->addWidget(m_calendar);
        // The keys that close it reach whichever of its parts has the focus (the days, the year);
        // the month menu, a pop-up of its own, keeps its keys.
        for (QWidget *part : m_popup->findChildren<QWidget *>())
            if (part->window() == m_popup)
                part->installEventFilter(this);
        // Moving through the days is not choosing one: only a click or Enter on a day is.
        connect(m_calendar, &QCalendarWidget::clicked, this, &DatePicker::chooseFromCalendar);
        connect(m_calendar, &QCalendarWidget::activated, this, &DatePicker::chooseFromCalendar);
    }
    return m_calendar;
}

void DatePicker::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    finishTyping();
    QCalendarWidget *calendar = calendarWidget();
    calendar->setSelectedDate(date());
    m_popup->adjustSize();
    // Below the field, or above it where the screen ends.
    const QSize size = m_popup->size();
    const QPoint top = mapToGlobal(QPoint(0, 0));
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + size.height() > area.bottom() + 1 && top.y() - size.height() >= area.top())
            at.setY(top.y() - size.height());
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    }
    m_popup->move(at);
    m_popup->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    // Closed by its keys as by Esc: the date held stays, whatever day the calendar moved to.
    if (event->type() == QEvent::KeyPress && m_popup && m_popup->isVisible()
        && isCalendarKey(static_cast<QKeyEvent *>(event))) {
        m_popup->hide();
        return true;
    }
    return QLineEdit::eventFilter(watched, event);
}

void DatePicker::chooseFromCalendar(const QDate &date)
{
    m_popup->hide();
    // The day chosen replaces whatever the field showed, also when it is the date held.
    setDateTime(QDateTime(date, m_held.time()));
}

void DatePicker::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event); // Tab selects the whole text
    // Sent back by the program (a period refused), the field is ready for a new date as well.
    if (event->reason() == Qt::OtherFocusReason && !m_edited)
        selectAll();
    m_newEntry = !m_edited;
}

void DatePicker::focusOutEvent(QFocusEvent *event)
{
    // A menu or the calendar opened over the field, or another window taken, leave the typing under way.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        finishTyping();
    QLineEdit::focusOutEvent(event);
}

void DatePicker::mousePressEvent(QMouseEvent *event)
{
    // A click into a text that shows a date, or a refused one, starts a new entry wherever it lands;
    // a click into a text being typed edits it there.
    if (event->button() == Qt::LeftButton)
        m_newEntry = !m_edited;
    QLineEdit::mousePressEvent(event);
}

void DatePicker::contextMenuEvent(QContextMenuEvent *event)
{
    // What the menu pastes replaces the text, as typing would.
    if (m_newEntry && !hasSelectedText() && !isReadOnly())
        selectAll();
    QLineEdit::contextMenuEvent(event);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (isCalendarKey(event)) {
        if (key != Qt::Key_Up) // Alt+Up only closes: with no calendar to close the date stays
            showCalendar();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::NoModifier) {
        if (finishTyping())
            stepDay(key == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        finishTyping();
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Escape && (m_edited || m_rejected)) {
        if (showHeld())
            emit dateAcceptedChanged(true);
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool character = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (character || event->matches(QKeySequence::Paste)) {
        if (m_newEntry && !hasSelectedText())
            selectAll();
    } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End) {
        m_newEntry = false; // the cursor is placed to edit the text where it is
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace platform
