/*
 * setParts keeps the head and tail and makes their join the label's text and tooltip. paintEvent
 * draws shownText inside textArea, and shownText shortens only the head, to the room the tail
 * leaves. minimumSizeHint asks for just the tail and an ellipsis.
 */
#include "platform/elidedlabel.h"

#include <QPainter>
#include <QStyle>

namespace platform {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) {}

void ElidedLabel::setParts(const QString &head, const QString &tail)
{
    m_head = head;
    m_tail = tail;
    setText(head + tail);
    setToolTip(text());
}

QString ElidedLabel::shownText() const
{
    const QString whole = text();
    // A text set by setText() alone has no tail to keep.
    const bool parts = whole == m_head + m_tail;
    const QString tail = parts ? m_tail : QString();
    const QString head = parts ? m_head : whole;
    const QFontMetrics metrics = fontMetrics();
    const int room = textArea().width();
    if (metrics.horizontalAdvance(whole) <= room)
        return whole;
    // With room 100 and a tail 30 wide, the head is elided into 70; qMax gives 0 when the tail
    // alone is wider than the room.
    return metrics.elidedText(head, Qt::ElideRight, qMax(0, room - metrics.horizontalAdvance(tail))) + tail;
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for the tail and the ellipsis: the head may shrink to nothing.
    QSize size = QLabel::minimumSizeHint();
    const QFontMetrics metrics = fontMetrics();
    // The label's width minus its text area (contents margins, margin and indent), so the hint
    // covers the whole widget.
    const int frame = width() - textArea().width();
    size.setWidth(metrics.horizontalAdvance(m_tail + QChar(0x2026)) + frame);
    return size;
}

QRect ElidedLabel::textArea() const
{
    // A negative indent counts as none.
    const int inset = margin() + qMax(indent(), 0);
    return contentsRect().adjusted(inset, margin(), -inset, -margin());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, textArea(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

} // namespace platform
