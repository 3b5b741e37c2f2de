#pragma once
// An in-memory client dataset: field definitions, records kept in the order of the selected index,
// a record filter with an on/off switch, a cursor with append/edit/post/cancel/delete.
// Text fields hold 8-bit (Windows-1252) text cut to the field's size; date fields hold automation
// dates (days since 30 December 1899) and an empty date reads as 0.
#include "platform/dataset/ChunkedVector.h"
#include "platform/exception.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class ClientDataSet;

enum class FieldType { Text, Date };

// One field of a dataset: its definition and the value it has in the active record.
class Field {
public:
    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }
    int index() const { return m_index; } // position in field order, from 0

    QString title() const { return m_title; } // column title in the grids (the name by default)
    void setTitle(const QString &title);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // Value of the active record. An empty field reads as "", 0 and 0; a date as text is "dd/mm/yyyy".
    // Converting a text that is no date or no whole number raises.
    bool isNull() const;
    QString asString() const;
    double asDateTime() const;
    int asInteger() const;
    // Writing needs the dataset in edit or insert state and a field that is not read-only.
    void setAsString(const QString &value);
    void setAsDateTime(double value);
    void setAsInteger(int value);
    void clear();

private:
    friend class ClientDataSet;
    Field(ClientDataSet *owner, int index, const QString &name, FieldType type, int size, int slot);

    ClientDataSet *m_owner;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    int m_slot; // position among the fields of the same storage kind
    QString m_title;
    bool m_visible = true;
    bool m_readOnly = false;
};

struct IndexDef {
    QString name;
    QString fields;         // field names joined by ';' (not case-sensitive)
    QString source;         // the order of an index that names no fields
    int groupingLevel = 0;
};

class ClientDataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    // Decides, with the dataset standing on the record under test, whether that record is shown.
    using FilterPredicate = std::function<bool(ClientDataSet &)>;

    explicit ClientDataSet(const QString &name = {}, QObject *parent = nullptr);
    ~ClientDataSet() override;

    // --- Definitions (only while the dataset is closed) ---
    Field &addField(const QString &name, FieldType type, int size = 0);
    void addIndex(const IndexDef &index);
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index) const { return *m_fields.at(size_t(index)); }
    Field *findField(const QString &name) const; // not case-sensitive; nullptr when missing
    Field &fieldByName(const QString &name) const; // raises when missing
    const std::vector<IndexDef> &indexDefs() const { return m_indexDefs; }

    // --- Opening ---
    void createDataSet(); // opens the dataset empty from its field definitions
    void open();          // the same: nothing is kept between a close and an open
    void close();
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // Deletes every record, those the filter hides too, and drops a pending edit or append; the
    // filter switch and the order stay. The grids hear of it once, as a reset, whatever the count.
    void emptyDataSet();

    // --- Order: a named index or a list of fields; setting one clears the other ---
    void setIndexName(const QString &name); // not case-sensitive; "" goes back to the append order
    QString indexName() const { return m_indexName; }
    void setIndexFieldNames(const QString &fields); // "A;B"; not case-sensitive
    QString indexFieldNames() const { return m_indexFieldNames; }

    // --- Filter ---
    void setFilterPredicate(FilterPredicate predicate);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // --- Navigation over the records that the filter lets through, in index order ---
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const; // 1-based; 0 when there is no record
    void setRecNo(int recNo);

    // --- Editing ---
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // Reads for the grid: the text of field fieldIndex in row (0-based), without moving the cursor.
    QString displayText(int row, int fieldIndex) const;

signals:
    // Precise changes of the visible rows, in the manner of a Qt item model.
    void rowsAboutToBeInserted(int row);
    void rowsInserted();
    void rowsAboutToBeRemoved(int row);
    void rowsRemoved();
    void rowChanged(int row);
    void aboutToReset();
    void reset();
    void fieldLayoutChanged();          // field visibility
    void fieldChanged(int fieldIndex);  // title or read-only flag
    void currentChanged(int row);       // -1: no current record

private:
    friend class Field;
    struct Record;
    struct KeyPart {
        bool text;
        int slot;
    };
    using RecordList = ChunkedVector<Record *>;

    void checkActive() const;
    void checkInactive(const char *operation) const;
    void checkBrowseMode();
    [[noreturn]] void raise(const QString &reason) const;
    double dateFromText(const QString &text) const; // raises when the text is no date

    const Record *activeRecord() const;
    Record &writableRecord(const Field &field);
    void notifyFieldLayout() { emit fieldLayoutChanged(); }
    void notifyField(int index) { emit fieldChanged(index); }

    std::vector<KeyPart> resolveKey(const QString &fields) const;
    bool less(const Record *a, const Record *b) const;
    bool accepts(Record *record);
    RecordList &view() { return m_filtered ? m_filteredRecords : m_all; }
    const RecordList &view() const { return m_filtered ? m_filteredRecords : m_all; }
    int insertSorted(RecordList &list, Record *record);
    int positionOf(const RecordList &list, const Record *record) const;
    void rebuild(bool resort, bool keepCurrent);
    void setCursor(int pos);
    void clearRecords();

    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldByName; // lower-case name -> index
    QHash<QString, int> m_fieldByExactName; // spares the lower-casing for names spelt as defined
    int m_textSlots = 0;
    int m_numberSlots = 0;
    std::vector<IndexDef> m_indexDefs;

    State m_state = State::Inactive;
    RecordList m_all;              // every record, in index order
    RecordList m_filteredRecords;  // those the filter lets through, while it is on
    std::vector<KeyPart> m_key;
    QString m_indexName;
    QString m_indexFieldNames;
    FilterPredicate m_predicate;
    bool m_filtered = false;
    quint64 m_nextSeq = 0;

    int m_pos = -1; // cursor in view()
    bool m_eof = true;
    bool m_bof = true;
    std::unique_ptr<Record> m_buffer; // the values being edited or inserted
    Record *m_editing = nullptr;      // the record that an edit will change
    mutable const Record *m_underTest = nullptr; // the record the filter or the grid is reading
};

} // namespace platform
