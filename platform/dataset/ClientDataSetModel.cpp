/*
 * Adapts a ClientDataSet to a Qt table model and keeps the attached QTableViews in step with the
 * dataset's cursor. The constructor relays each dataset signal to the matching model notification,
 * and m_columns maps each shown column to a field index, rebuilt only when the field layout
 * changes. A grid's current row reaches the dataset through setCurrentRow, with m_syncing keeping
 * the move from echoing back. The dataset's moves reach the views through follow unless m_holds
 * counts a living ViewHold, which snapshots each view's current cell, selection and scroll
 * position and, on release, restores them or goes to the current record.
 */
#include "platform/dataset/ClientDataSetModel.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace platform {

ClientDataSetModel::ClientDataSetModel(ClientDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    // The columns must exist before the connections, since rowChanged and fieldChanged read
    // m_columns.
    rebuildColumns();
    auto *ds = dataSet;
    // The dataset announces one row per signal and always ends what it begins, so each begin here
    // pairs with the end relayed next.
    connect(ds, &ClientDataSet::rowsAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(ds, &ClientDataSet::rowsInserted, this, [this] { endInsertRows(); });
    connect(ds, &ClientDataSet::rowsAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(ds, &ClientDataSet::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(ds, &ClientDataSet::rowChanged, this, [this](int row) {
        // With no visible field, index(row, -1) would be invalid, so nothing is emitted.
        if (!m_columns.empty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    connect(ds, &ClientDataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(ds, &ClientDataSet::reset, this, [this] { endResetModel(); });
    // A visibility change alters the column count, so only a full reset fits; the reset drops the
    // views' current index, and re-emitting the dataset's row (recNo 1-based, so recNo 0 gives -1,
    // which follow ignores) puts them back on it.
    connect(ds, &ClientDataSet::fieldLayoutChanged, this, [this] {
        beginResetModel();
        rebuildColumns();
        endResetModel();
        if (m_dataSet && m_dataSet->active())
            emit currentRowChanged(m_dataSet->recNo() - 1);
    });
    connect(ds, &ClientDataSet::fieldChanged, this, [this](int fieldIndex) {
        // A hidden field has no column, so its change emits nothing.
        for (int c = 0; c < int(m_columns.size()); ++c)
            if (m_columns[size_t(c)] == fieldIndex)
                emit headerDataChanged(Qt::Horizontal, c, c);
    });
    connect(ds, &ClientDataSet::currentChanged, this, [this](int row) {
        // While setCurrentRow moves the dataset, the grid that asked already shows that row and
        // must not be moved again.
        if (!m_syncing)
            emit currentRowChanged(row);
    });
}

// Keeps field order: fields 0, 1, 2 with field 1 hidden give {0, 2}, so column 1 shows field 2.
void ClientDataSetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_dataSet)
        return;
    for (int i = 0; i < m_dataSet->fieldCount(); ++i)
        if (m_dataSet->field(i).visible())
            m_columns.push_back(i);
}

Field *ClientDataSetModel::fieldAt(int column) const
{
    if (!m_dataSet || column < 0 || column >= int(m_columns.size()))
        return nullptr;
    return &m_dataSet->field(m_columns[size_t(column)]);
}

int ClientDataSetModel::columnOf(const QString &fieldName) const
{
    const Field *f = m_dataSet ? m_dataSet->findField(fieldName) : nullptr;
    if (!f)
        return -1;
    const auto it = std::find(m_columns.begin(), m_columns.end(), f->index());
    return it == m_columns.end() ? -1 : int(it - m_columns.begin());
}

bool ClientDataSetModel::titleBold(int column) const
{
    return m_boldField >= 0 && column >= 0 && column < int(m_columns.size())
           && m_columns[size_t(column)] == m_boldField;
}

void ClientDataSetModel::setTitleBold(int column, bool bold)
{
    if (column < 0 || column >= int(m_columns.size()) || titleBold(column) == bold)
        return;
    // The previous bold column is found by field, so a bold field now hidden gives -1 and no
    // signal for a column it no longer has.
    const int before = columnOf(m_boldField >= 0 ? m_dataSet->field(m_boldField).fieldName() : QString());
    // Storing a field index, not a column, lets the bold title follow its field through
    // rebuildColumns.
    m_boldField = bold ? m_columns[size_t(column)] : -1;
    if (before >= 0)
        emit headerDataChanged(Qt::Horizontal, before, before);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int ClientDataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataSet || !m_dataSet->active())
        return 0;
    // The dataset counts only the records its filter lets through, in index order.
    return m_dataSet->recordCount();
}

int ClientDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ClientDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || !fieldAt(index.column()))
        return {};
    // EditRole gets the same text, so an editor opens with what the cell shows.
    return m_dataSet->displayText(index.row(), m_columns[size_t(index.column())]);
}

QVariant ClientDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const Field *f = fieldAt(section);
    if (!f)
        return {};
    if (role == Qt::DisplayRole)
        return f->title();
    if (role == Qt::FontRole && titleBold(section)) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

Qt::ItemFlags ClientDataSetModel::flags(const QModelIndex &index) const
{
    const Field *f = index.isValid() ? fieldAt(index.column()) : nullptr;
    if (!f)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!f->readOnly())
        result |= Qt::ItemIsEditable;
    return result;
}

bool ClientDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Field *f = index.isValid() ? fieldAt(index.column()) : nullptr;
    // Rows past the count can come from a view lagging behind a removal; they are refused before
    // the cursor moves.
    if (role != Qt::EditRole || !f || f->readOnly() || !m_dataSet->active() || index.row() >= rowCount())
        return false;
    try {
        // Edit works on the cursor's record, so the cursor goes to the row first (setRecNo is
        // 1-based).
        m_dataSet->setRecNo(index.row() + 1);
        m_dataSet->edit();
        f->setAsString(value.toString());
        m_dataSet->post();
        return true;
    } catch (const Exception &e) {
        // A refused value leaves the dataset in edit state; cancelling returns it to browse before
        // the grid hears of it.
        if (m_dataSet->state() == ClientDataSet::State::Edit || m_dataSet->state() == ClientDataSet::State::Insert)
            m_dataSet->cancel();
        emit editRejected(e.message());
        return false;
    }
}

void ClientDataSetModel::setCurrentRow(int row)
{
    // Asking for the row already current does nothing, which also ends the round trip started when
    // follow sets a view's current index.
    if (!m_dataSet || !m_dataSet->active() || row < 0 || row >= rowCount() || row == m_dataSet->recNo() - 1)
        return;
    m_syncing = true;
    try {
        m_dataSet->setRecNo(row + 1);
    } catch (const Exception &e) {
        emit editRejected(e.message()); // a pending edit that could not be posted
    }
    m_syncing = false;
}

void ClientDataSetModel::clickTitle(int column)
{
    if (const Field *f = fieldAt(column))
        emit titleClicked(column, f->fieldName());
}

void ClientDataSetModel::attachView(QTableView *view)
{
    m_views << view;
    view->setModel(this);
    // Limits how many rows sizeHintForColumn measures, which showLoaded relies on for speed.
    view->horizontalHeader()->setResizeContentsPrecision(kSampledRows);
    view->horizontalHeader()->setSectionsClickable(true);
    // A bold title means the order of the rows: the current cell's column does not get one too.
    view->horizontalHeader()->setHighlightSections(false);
    connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, &ClientDataSetModel::clickTitle);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // A cleared current index is invalid and must not move the dataset.
                if (current.isValid())
                    setCurrentRow(current.row());
            });
    // The view is the connection's context, so the connection dies with it; m_views holds
    // QPointers that turn null then, skipped elsewhere.
    connect(this, &ClientDataSetModel::currentRowChanged, view, [this, view](int row) {
        if (m_holds == 0)
            follow(view, row);
    });
}

void ClientDataSetModel::follow(QTableView *view, int row)
{
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    // A view with no current cell gives column -1, read as 0; the min below keeps it inside shrunk
    // columns, e.g. column 5 with 3 columns left becomes 2.
    const int column = std::max(view->currentIndex().column(), 0);
    // Re-setting the same row would only redo the selection.
    if (view->currentIndex().row() == row)
        return;
    // As a click does: the whole row, where the grid selects rows.
    const auto rows = view->selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows
                                                                                   : QItemSelectionModel::NoUpdate;
    view->selectionModel()->setCurrentIndex(index(row, std::min(column, columnCount() - 1)),
                                            QItemSelectionModel::ClearAndSelect | rows);
}

ClientDataSetModel::ViewHold::ViewHold(ClientDataSetModel &model, End end) : m_model(&model), m_end(end)
{
    // Counted even for FollowCurrent, so every hold stops follow while it lives.
    ++model.m_holds;
    if (end != End::Restore)
        return;
    for (QTableView *view : std::as_const(model.m_views)) {
        if (!view || !view->selectionModel())
            continue;
        Shown shown{view, view->currentIndex().row(), view->currentIndex().column(), {},
                    view->verticalScrollBar()->value(), view->horizontalScrollBar()->value()};
        for (const QItemSelectionRange &range : view->selectionModel()->selection())
            shown.selection << QRect(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom()));
        m_shown << shown;
    }
}

void ClientDataSetModel::ViewHold::release()
{
    if (m_released)
        return;
    m_released = true;
    if (!m_model)
        return;
    ClientDataSetModel &model = *m_model;
    // Decremented before showCurrent; follow does not test m_holds, so the views move either way.
    --model.m_holds;
    if (m_end == End::FollowCurrent) {
        showCurrent();
        return;
    }
    const int rows = model.rowCount(), columns = model.columnCount();
    for (const Shown &shown : std::as_const(m_shown)) {
        if (!shown.view || !shown.view->selectionModel())
            continue;
        QItemSelectionModel *selectionModel = shown.view->selectionModel();
        const auto inside = [&](int row, int column) { return row >= 0 && row < rows && column >= 0 && column < columns; };
        QItemSelection selection;
        for (const QRect &r : shown.selection)
            if (inside(r.top(), r.left()) && inside(r.bottom(), r.right()))
                selection.select(model.index(r.top(), r.left()), model.index(r.bottom(), r.right()));
        if (inside(shown.currentRow, shown.currentColumn))
            selectionModel->setCurrentIndex(model.index(shown.currentRow, shown.currentColumn), QItemSelectionModel::NoUpdate);
        selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
        // A new order meanwhile emptied the grid for a moment, and its scroll range with it.
        shown.view->doItemsLayout();
        shown.view->verticalScrollBar()->setValue(shown.vertical);
        shown.view->horizontalScrollBar()->setValue(shown.horizontal);
    }
}

void ClientDataSetModel::ViewHold::showCurrent()
{
    if (!m_model || !m_model->m_dataSet || !m_model->m_dataSet->active())
        return;
    // Calls follow directly, so it works while holds live, this one included.
    for (QTableView *view : std::as_const(m_model->m_views))
        if (view)
            m_model->follow(view, m_model->m_dataSet->recNo() - 1);
}

void ClientDataSetModel::showLoaded()
{
    // Moves only in Browse state with records.
    if (m_dataSet && m_dataSet->state() == ClientDataSet::State::Browse && !m_dataSet->isEmpty())
        m_dataSet->first();
    for (QTableView *view : std::as_const(m_views)) {
        if (!view)
            continue;
        view->scrollToTop();
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
        QHeaderView *header = view->horizontalHeader();
        QFont boldFont = header->font();
        boldFont.setBold(true);
        const QFontMetrics plain(header->font()), bold(boldFont);
        for (int c = 0; c < columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            // The title keeps its room when a click on it turns it bold.
            const QString title = headerData(c, Qt::Horizontal).toString();
            int titleWidth = header->sectionSizeHint(c);
            if (!titleBold(c))
                titleWidth += std::max(0, bold.horizontalAdvance(title) - plain.horizontalAdvance(title));
            // The view measures at most the header's precision in rows: fast on large loads.
            const auto *measured = static_cast<const QAbstractItemView *>(view);
            // Only the values are capped, so a title wider than kMaxColumnWidth still sets the
            // width.
            const int valuesWidth = std::min(measured->sizeHintForColumn(c), kMaxColumnWidth);
            header->resizeSection(c, std::max(titleWidth, valuesWidth));
        }
    }
}

} // namespace platform
