#pragma once
// The grid's view of a ClientDataSet: one column per visible field in field order, titled with the
// field's title, one row per record that the filter lets through, in index order. Only writable
// fields can be edited; edits go through the dataset (and so are cut to the field's size).
// The grid's current row moves the dataset's current record; the dataset's current record moves
// the grid's current row except while a ViewHold lives.
#include "platform/dataset/ClientDataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QList>
#include <QRect>
#include <vector>

class QTableView;

namespace platform {

class ClientDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ClientDataSetModel(ClientDataSet *dataSet, QObject *parent = nullptr);

    ClientDataSet *dataSet() const { return m_dataSet; }
    Field *fieldAt(int column) const; // nullptr outside the columns
    int columnOf(const QString &fieldName) const; // -1 for a missing or hidden field

    // The bold title marks the column the rows are ordered by: one at most, and it stays with its
    // field when the columns change (fields shown or hidden by a new load).
    void setTitleBold(int column, bool bold);
    bool titleBold(int column) const;

    // Shows the model in the view, keeps the view's current row and the dataset's current record
    // together, and turns clicks on the view's column titles into titleClicked.
    void attachView(QTableView *view);

    // After a load: the first record current and the attached views at their top left, each column
    // as wide as its title (bold included) and the widest of a sample of its values, up to a cap.
    void showLoaded();
    static constexpr int kMaxColumnWidth = 320; // pixels; a longer value is cut, its title never
    static constexpr int kSampledRows = 200;    // rows measured per column, around the visible ones

    // While a hold lives, the attached views do not follow the dataset's current record: a walk
    // over the rows does not scroll and lay out the grid row after row. When it ends the views show
    // again what they showed when it began (current cell, selection, scroll position), for a walk
    // that puts the order and the current record back; or, after a walk that filled the rows, they
    // go once to the current record.
    class ViewHold {
    public:
        enum class End { Restore, FollowCurrent };
        explicit ViewHold(ClientDataSetModel &model, End end = End::Restore);
        ~ViewHold() { release(); }
        ViewHold(const ViewHold &) = delete;
        ViewHold &operator=(const ViewHold &) = delete;

        void release(); // ends it now (once)
        void showCurrent(); // the views go to the current record now; a living hold goes on

    private:
        struct Shown {
            QPointer<QTableView> view;
            int currentRow, currentColumn;
            QList<QRect> selection; // (column, row) ranges: model indexes do not outlive a new order
            int vertical, horizontal;
        };
        QPointer<ClientDataSetModel> m_model;
        End m_end;
        QList<Shown> m_shown;
        bool m_released = false;
    };

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    void setCurrentRow(int row); // moves the dataset's cursor
    void clickTitle(int column); // what a click on a column title does: emits titleClicked

signals:
    void titleClicked(int column, const QString &fieldName);
    void currentRowChanged(int row); // -1: no current record
    void editRejected(const QString &message); // the dataset refused a value typed in the grid

private:
    void rebuildColumns();
    void follow(QTableView *view, int row);

    QPointer<ClientDataSet> m_dataSet;
    std::vector<int> m_columns; // field index of each column
    int m_boldField = -1;       // field index of the bold title
    QList<QPointer<QTableView>> m_views;
    bool m_syncing = false;
    int m_holds = 0;
};

} // namespace platform
