#pragma once
// A walk over host rows run from a button of the main window ("Estrai", "Estrai NO VAX",
// "Vaccinabili"). While it lasts, the controls that choose what is extracted or shown are locked,
// the button shows "i di n" and the hourglass is on; on every way out, also when something raises,
// each control gets back its own earlier enabled state, the button its caption, the dataset its
// record filter, and the cursor goes back. The keyboard focus waits on the grid being filled (or the
// window) while the controls are locked, so that Qt does not hand it to the next enabled control,
// which may be "Esci": a second press of the key that started the walk then does nothing. At the end
// it goes back to the control that had it, or else to the walk's button. Closing the window
// meanwhile is let through and asks the walk to stop at its next row. The grid of the dataset does
// not follow each appended row: moving a shown grid's current row lays the whole grid out again,
// row after row. The other way still works: the arrow keys and clicks in the grid move its current
// row, and with it the dataset's current record, between two rows of the walk.
#include "app/progressthrottle.h"
#include "platform/dataset/ClientDataSetModel.h"

#include <QAbstractItemView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QPushButton;
class QWidget;
namespace platform {
class ClientDataSet;
}

class WalkGuard : public QObject {
public:
    // `window` is watched for closing; `dataSet` (may be null) has its filter switched off for the
    // walk and put back afterwards; `grid` (may be null) is the grid that shows it.
    WalkGuard(QWidget *window, QPushButton *button, const QList<QWidget *> &locked,
              platform::ClientDataSet *dataSet = nullptr, QAbstractItemView *grid = nullptr);
    ~WalkGuard() override;
    WalkGuard(const WalkGuard &) = delete;
    WalkGuard &operator=(const WalkGuard &) = delete;

    // Shows row i of n on the button and lets pending events through, when due; false when the
    // window was closed and the walk is to stop.
    bool progress(qint32 i, qint32 n);
    bool stopRequested() const { return m_stop; }
    // Puts everything back now, so that what the walk's end enables is not undone afterwards.
    void finish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepFocus();
    void giveFocusBack();

    struct Locked {
        QPointer<QWidget> widget;
        bool enabled;
    };
    QPointer<QWidget> m_window;
    QPointer<QPushButton> m_button;
    QString m_caption;
    QList<Locked> m_locked;
    platform::ClientDataSet *m_dataSet;
    QPointer<QAbstractItemView> m_grid;
    // Where the focus was before the walk, and where it waits meanwhile.
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_focusDuringWalk;
    // The controls left usable ("Esci") take the mouse only meanwhile: no key takes the focus off
    // the grid to them, where a stray Space or Enter would act. Their own policies, put back.
    struct MouseOnly {
        QPointer<QWidget> widget;
        Qt::FocusPolicy policy;
    };
    QList<MouseOnly> m_mouseOnly;
    bool m_filtered = false;
    std::optional<platform::ClientDataSetModel::ViewHold> m_gridHeld;
    QAbstractItemView::EditTriggers m_editTriggers;
    bool m_titlesClickable = false;
    bool m_finished = false;
    bool m_stop = false;
    ProgressThrottle m_throttle;
};
