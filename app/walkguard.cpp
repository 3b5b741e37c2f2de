#include "app/walkguard.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/ui.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

WalkGuard::WalkGuard(QWidget *window, QPushButton *button, const QList<QWidget *> &locked,
                     platform::ClientDataSet *dataSet, QAbstractItemView *grid)
    : m_window(window), m_button(button), m_caption(button->text()), m_dataSet(dataSet), m_grid(grid)
{
    // The filter goes off first: a closed dataset fails the walk here, before anything is locked.
    if (m_dataSet) {
        m_filtered = m_dataSet->filtered();
        m_dataSet->setFiltered(false);
    }
    // A control's own state, not the one it shows through a disabled parent.
    for (QWidget *w : locked)
        m_locked.append({w, !w->testAttribute(Qt::WA_ForceDisabled)});
    // The grid keeps its own current row while the dataset's moves, and goes to the dataset's at
    // the end, when it is laid out once.
    if (auto *model = m_grid ? qobject_cast<platform::ClientDataSetModel *>(m_grid->model()) : nullptr)
        m_gridHeld.emplace(*model, platform::ClientDataSetModel::ViewHold::End::FollowCurrent);
    keepFocus();
    for (QWidget *w : locked)
        w->setEnabled(false);
    if (m_window) {
        for (QWidget *w : m_window->findChildren<QWidget *>()) {
            if (w->window() != m_window->window() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus
                || (m_grid && (w == m_grid || m_grid->isAncestorOf(w))))
                continue;
            m_mouseOnly.append({w, w->focusPolicy()});
            w->setFocusPolicy(Qt::NoFocus);
        }
    }
    if (m_window)
        m_window->installEventFilter(this);
    // The rows being filled are neither edited nor sorted by a title click meanwhile.
    if (m_grid) {
        m_editTriggers = m_grid->editTriggers();
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (auto *table = qobject_cast<QTableView *>(m_grid.data())) {
            m_titlesClickable = table->horizontalHeader()->sectionsClickable();
            table->horizontalHeader()->setSectionsClickable(false);
        }
    }
    platform::ui().setWaitCursor(true);
}

WalkGuard::~WalkGuard()
{
    try {
        finish();
    } catch (...) {
        // A dataset that fails again while its filter is put back leaves the first error shown.
    }
}

void WalkGuard::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_button)
        m_button->setText(m_caption);
    for (const Locked &l : m_locked) {
        if (l.widget)
            l.widget->setEnabled(l.enabled);
    }
    if (m_grid) {
        m_grid->setEditTriggers(m_editTriggers);
        if (auto *table = qobject_cast<QTableView *>(m_grid.data()))
            table->horizontalHeader()->setSectionsClickable(m_titlesClickable);
    }
    m_gridHeld.reset();
    for (const MouseOnly &m : m_mouseOnly) {
        if (m.widget)
            m.widget->setFocusPolicy(m.policy);
    }
    giveFocusBack();
    platform::ui().setWaitCursor(false);
    if (m_dataSet && m_dataSet->active()) {
        // A row left half-built by a failure is dropped, not posted by the switch of the filter.
        if (m_dataSet->state() != platform::ClientDataSet::State::Browse)
            m_dataSet->cancel();
        m_dataSet->setFiltered(m_filtered);
    }
}

void WalkGuard::keepFocus()
{
    if (!m_window)
        return;
    m_focus = m_window->focusWidget();
    if (!m_focus)
        return;
    // The grid is neither edited nor sorted meanwhile and does not follow the walk's rows, but its
    // arrow keys and clicks still move its row and the dataset's record; without a grid the window
    // itself, which takes no key.
    m_focusDuringWalk = m_grid && m_grid->isVisibleTo(m_window) ? static_cast<QWidget *>(m_grid.data()) : m_window.data();
    m_focusDuringWalk->setFocus(Qt::OtherFocusReason);
}

void WalkGuard::giveFocusBack()
{
    if (!m_window || !m_focusDuringWalk)
        return;
    // Where the user moved it meanwhile, it stays.
    if (m_window->focusWidget() != m_focusDuringWalk && m_window->focusWidget())
        return;
    const auto takesFocus = [this](QWidget *w) {
        return w && w->window() == m_window->window() && w->isEnabled() && w->isVisibleTo(m_window)
            && w->focusPolicy() != Qt::NoFocus;
    };
    if (takesFocus(m_focus))
        m_focus->setFocus(Qt::OtherFocusReason);
    else if (takesFocus(m_button))
        m_button->setFocus(Qt::OtherFocusReason);
}

bool WalkGuard::progress(qint32 i, qint32 n)
{
    if (!m_stop && m_throttle.due(i, n)) {
        if (m_button)
            m_button->setText(QString::number(i) + QStringLiteral(" di ") + QString::number(n));
        QCoreApplication::processEvents();
    }
    return !m_stop;
}

bool WalkGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        m_stop = true;
    return false;
}
