#pragma once
// A one-line label whose text is a head that may be shortened and a tail that must stay readable
// (a name followed by a code): when the label is narrower than its text, the head loses its end
// ("…") and the tail is drawn whole. The whole text stays the label's text and its tooltip.
#include <QLabel>

namespace platform {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The text is head + tail.
    void setParts(const QString &head, const QString &tail);
    // What is drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textArea() const;

    QString m_head;
    QString m_tail;
};

} // namespace platform
