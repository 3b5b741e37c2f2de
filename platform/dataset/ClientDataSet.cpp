/*
 * Implements an in-memory table of typed fields, a cursor and a single edit buffer, with records
 * kept in key order and an optional predicate filter. Each record stores text values in its texts
 * vector and date values in its numbers vector, and every field reads its own slot there; an empty
 * string or a NaN means empty. m_all owns every record and keeps them sorted by the current key,
 * with arrival order breaking ties. While filtering is on, m_filteredRecords holds the accepted
 * subset in the same order, and view() is the list that cursor positions and row signals refer to.
 * edit and append work on a copy that post moves into the lists, emitting row signals so an
 * attached model can follow.
 */
#include "platform/dataset/ClientDataSet.h"

#include "platform/codepage.h"
#include "platform/oledate.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace platform {

struct ClientDataSet::Record {
    quint64 seq = 0; // append order: breaks ties so that equal keys keep the order of arrival
    // The record has one entry per text slot and one per date slot, in the order addField handed
    // the slots out.
    std::vector<QString> texts;
    std::vector<double> numbers; // NaN: empty
};

namespace {

// An empty date is marked by NaN, which is why the code tests it with isnan and never with ==.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();
// The system's short date format, "dd/mm/yyyy".
QString dateText(double value)
{
    const QDate d = automationDay(value);
    char buf[16];
    // Day and month are padded to two digits and the year to four, so parseDate accepts the result
    // back.
    const int n = std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day(), d.month(), d.year());
    return QString::fromLatin1(buf, n);
}

// A date typed or stored as text, "d/m/yyyy".
std::optional<double> parseDate(const QString &text)
{
    // One- or two-digit day and month are accepted, and the year needs four digits. Text that does
    // not match, or a day out of range for its month, gives nullopt.
    const QDate d = QDate::fromString(text, QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return toAutomationDate(d);
}

} // namespace

// ---------------------------------------------------------------- Field

Field::Field(ClientDataSet *owner, int index, const QString &name, FieldType type, int size, int slot)
    : m_owner(owner), m_index(index), m_name(name), m_type(type), m_size(size), m_slot(slot), m_title(name)
{
}

void Field::setTitle(const QString &title)
{
    // Returning early on an unchanged value avoids a needless notification.
    if (m_title == title)
        return;
    m_title = title;
    m_owner->notifyField(m_index);
}

void Field::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    // Visibility changes which columns exist, so the whole layout is announced rather than one
    // field.
    m_owner->notifyFieldLayout();
}

void Field::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    m_owner->notifyField(m_index);
}

bool Field::isNull() const
{
    const auto *r = m_owner->activeRecord();
    // With no current record, every field counts as null.
    if (!r)
        return true;
    // A text set to "" cannot be told apart from a cleared one.
    return m_type == FieldType::Text ? r->texts[size_t(m_slot)].isEmpty() : std::isnan(r->numbers[size_t(m_slot)]);
}

QString Field::asString() const
{
    const auto *r = m_owner->activeRecord();
    if (!r)
        return {};
    if (m_type == FieldType::Text)
        return r->texts[size_t(m_slot)];
    const double v = r->numbers[size_t(m_slot)];
    // A date shows as dd/mm/yyyy, and an empty date as "".
    return std::isnan(v) ? QString() : dateText(v);
}

double Field::asDateTime() const
{
    const auto *r = m_owner->activeRecord();
    if (!r)
        return 0.0;
    if (m_type == FieldType::Date) {
        const double v = r->numbers[size_t(m_slot)];
        return std::isnan(v) ? 0.0 : v;
    }
    const QString text = r->texts[size_t(m_slot)].trimmed();
    // A text field is parsed as d/M/yyyy and raises when it is not a date. An empty value gives 0.
    return text.isEmpty() ? 0.0 : m_owner->dateFromText(text);
}

int Field::asInteger() const
{
    const auto *r = m_owner->activeRecord();
    if (!r)
        return 0;
    if (m_type == FieldType::Date) {
        const double v = r->numbers[size_t(m_slot)];
        // The serial number is truncated, dropping the time of day: 45000.75 gives 45000.
        return std::isnan(v) ? 0 : int(std::trunc(v));
    }
    const QString text = r->texts[size_t(m_slot)].trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // The text is read in base 10 after trimming: " 42 " gives 42, while "12.5" raises.
    const int v = text.toInt(&ok, 10);
    if (!ok)
        m_owner->raise(QStringLiteral("'%1' non è un valore intero valido").arg(text));
    return v;
}

void Field::setAsString(const QString &value)
{
    // writableRecord raises unless an edit or insert is pending and the field is writable, so
    // every setter below only touches the buffer.
    auto &r = m_owner->writableRecord(*this);
    if (m_type == FieldType::Text) {
        // The text is cut to m_size bytes of Windows-1252, and characters the code page lacks
        // become '?'.
        r.texts[size_t(m_slot)] = fitWindows1252(value, m_size);
        return;
    }
    const QString text = value.trimmed();
    if (text.isEmpty()) {
        r.numbers[size_t(m_slot)] = kEmpty;
        return;
    }
    // Blank text clears a date. Any other text must be d/M/yyyy, or this raises.
    r.numbers[size_t(m_slot)] = m_owner->dateFromText(text);
}

void Field::setAsDateTime(double value)
{
    auto &r = m_owner->writableRecord(*this);
    if (m_type == FieldType::Date)
        r.numbers[size_t(m_slot)] = value;
    else
        r.texts[size_t(m_slot)] = fitWindows1252(dateText(value), m_size);
}

void Field::setAsInteger(int value)
{
    auto &r = m_owner->writableRecord(*this);
    if (m_type == FieldType::Date)
        r.numbers[size_t(m_slot)] = double(value);
    else
        r.texts[size_t(m_slot)] = fitWindows1252(QString::number(value), m_size);
}

void Field::clear()
{
    auto &r = m_owner->writableRecord(*this);
    if (m_type == FieldType::Date)
        r.numbers[size_t(m_slot)] = kEmpty;
    else
        r.texts[size_t(m_slot)].clear();
}

// ---------------------------------------------------------------- ClientDataSet: definitions

ClientDataSet::ClientDataSet(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

ClientDataSet::~ClientDataSet()
{
    // Records are held as raw pointers owned by m_all, so they must be deleted here.
    clearRecords();
}

void ClientDataSet::raise(const QString &reason) const
{
    // The dataset's object name is prefixed to the reason when one is set.
    throw Exception(objectName().isEmpty() ? reason : objectName() + QStringLiteral(": ") + reason);
}

double ClientDataSet::dateFromText(const QString &text) const
{
    const auto date = parseDate(text);
    if (!date)
        raise(QStringLiteral("'%1' non è una data valida").arg(text));
    return *date;
}

void ClientDataSet::checkActive() const
{
    if (!active())
        raise(QStringLiteral("operazione non consentita su un dataset chiuso"));
}

void ClientDataSet::checkInactive(const char *operation) const
{
    if (active())
        raise(QStringLiteral("%1 non consentito su un dataset aperto").arg(QLatin1String(operation)));
}

Field &ClientDataSet::addField(const QString &name, FieldType type, int size)
{
    checkInactive("aggiungere un campo");
    // findField falls back to a case-insensitive lookup, so "Name" and "NAME" cannot both be
    // added.
    if (name.isEmpty() || findField(name))
        raise(QStringLiteral("nome di campo non valido o duplicato '%1'").arg(name));
    // Text and date fields draw their slots from separate counters. For example, fields Text,
    // Date, Text get slots 0, 0 and 1.
    const int slot = type == FieldType::Text ? m_textSlots++ : m_numberSlots++;
    const int index = fieldCount();
    // Only text fields keep a size; date fields store 0.
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, index, name, type, type == FieldType::Text ? size : 0, slot)));
    m_fieldByName.insert(name.toLower(), index);
    m_fieldByExactName.insert(name, index);
    return *m_fields.back();
}

void ClientDataSet::addIndex(const IndexDef &index)
{
    checkInactive("aggiungere un indice");
    // The field list is checked now, so setIndexName can later resolve it without meeting an
    // unknown field. source is used when fields is empty.
    resolveKey(index.fields.isEmpty() ? index.source : index.fields); // raises on an unknown field
    m_indexDefs.push_back(index);
}

Field *ClientDataSet::findField(const QString &name) const
{
    // An exact match takes precedence over the case-insensitive one.
    const auto exact = m_fieldByExactName.constFind(name);
    if (exact != m_fieldByExactName.cend())
        return m_fields[size_t(*exact)].get();
    const auto it = m_fieldByName.constFind(name.toLower());
    return it == m_fieldByName.cend() ? nullptr : m_fields[size_t(*it)].get();
}

Field &ClientDataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        raise(QStringLiteral("campo '%1' non trovato").arg(name));
    return *f;
}

// ---------------------------------------------------------------- opening

void ClientDataSet::createDataSet()
{
    // Discards all records while keeping the fields and the index definitions.
    close();
    open();
}

void ClientDataSet::open()
{
    if (active())
        return;
    if (m_fields.empty())
        raise(QStringLiteral("nessun campo definito"));
    // aboutToReset and reset bracket the state change, so an attached view queries everything
    // again.
    emit aboutToReset();
    m_state = State::Browse;
    m_pos = -1;
    // A newly opened dataset is empty: there is no current record, and both bof and eof are set.
    m_eof = m_bof = true;
    emit reset();
    emit currentChanged(-1);
}

void ClientDataSet::close()
{
    if (!active())
        return;
    emit aboutToReset();
    // A pending edit or insert is dropped without being posted.
    m_buffer.reset();
    m_editing = nullptr;
    clearRecords();
    m_state = State::Inactive;
    emit reset();
    emit currentChanged(-1);
}

void ClientDataSet::emptyDataSet()
{
    checkActive();
    emit aboutToReset();
    // Unposted changes are discarded, not posted.
    m_buffer.reset();
    m_editing = nullptr;
    m_state = State::Browse;
    clearRecords();
    emit reset();
    emit currentChanged(-1);
}

void ClientDataSet::clearRecords()
{
    // Only m_all owns records. The filtered list holds the same pointers, so it is cleared and not
    // deleted from.
    for (int i = 0; i < m_all.size(); ++i)
        delete m_all[i];
    m_all.clear();
    m_filteredRecords.clear();
    m_pos = -1;
    m_eof = m_bof = true;
}

// ---------------------------------------------------------------- order and filter

std::vector<ClientDataSet::KeyPart> ClientDataSet::resolveKey(const QString &fields) const
{
    std::vector<KeyPart> key;
    // For example, "Name; Date" gives two parts. Empty parts are skipped, names are trimmed, and
    // an unknown name raises through fieldByName.
    for (const QString &name : fields.split(u';', Qt::SkipEmptyParts)) {
        const Field &f = fieldByName(name.trimmed());
        key.push_back({f.dataType() == FieldType::Text, f.m_slot});
    }
    return key;
}

bool ClientDataSet::less(const Record *a, const Record *b) const
{
    // Texts compare case-sensitively by UTF-16 code units, so "Z" sorts before "a".
    for (const KeyPart &k : m_key) {
        if (k.text) {
            const int c = QString::compare(a->texts[size_t(k.slot)], b->texts[size_t(k.slot)], Qt::CaseSensitive);
            if (c != 0)
                return c < 0;
        } else {
            const double x = a->numbers[size_t(k.slot)];
            const double y = b->numbers[size_t(k.slot)];
            const bool xe = std::isnan(x), ye = std::isnan(y);
            if (xe != ye)
                return xe; // empty first
            if (!xe && x != y)
                return x < y;
        }
    }
    // Falling back to seq makes the order strict and total: two records tie only if their seq
    // values match. positionOf relies on this to land on the exact record.
    return a->seq < b->seq;
}

void ClientDataSet::setIndexName(const QString &name)
{
    if (name.isEmpty()) {
        // An empty name leaves the key empty, so only seq orders the records, which is arrival
        // order.
        m_key.clear();
    } else {
        const auto it = std::find_if(m_indexDefs.begin(), m_indexDefs.end(),
                                     [&](const IndexDef &d) { return d.name.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == m_indexDefs.end())
            raise(QStringLiteral("indice '%1' non trovato").arg(name));
        // resolveKey raises before m_key changes, so an unknown index name or field list leaves
        // the current order in place.
        m_key = resolveKey(it->fields.isEmpty() ? it->source : it->fields);
    }
    m_indexName = name;
    m_indexFieldNames.clear();
    rebuild(true, true);
}

void ClientDataSet::setIndexFieldNames(const QString &fields)
{
    // Choosing a field list clears the index name, as setIndexName clears the field list, so only
    // one of the two describes the order.
    m_key = resolveKey(fields);
    m_indexFieldNames = fields;
    m_indexName.clear();
    rebuild(true, true);
}

void ClientDataSet::setFilterPredicate(FilterPredicate predicate)
{
    m_predicate = std::move(predicate);
    // The predicate changes only which records pass, so there is no re-sort, and the cursor goes
    // to the first record.
    if (m_filtered)
        rebuild(false, false);
}

void ClientDataSet::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    if (active())
        checkBrowseMode();
    m_filtered = on;
    rebuild(false, false);
}

bool ClientDataSet::accepts(Record *record)
{
    if (!m_predicate)
        return true;
    struct Restore {
        const Record *&slot;
        const Record *saved;
        ~Restore() { slot = saved; }
    } restore{m_underTest, m_underTest};
    // While the predicate runs, field reads see this record through activeRecord.
    m_underTest = record;
    return m_predicate(*this);
}

// Orders the records again when asked and re-applies the filter; the cursor stays on its record
// when asked and possible, else it goes to the first record.
void ClientDataSet::rebuild(bool resort, bool keepCurrent)
{
    if (!active())
        return;
    checkBrowseMode();
    // The current record is captured before the lists change, and later found again by pointer.
    const Record *current = (m_pos >= 0 && m_pos < view().size()) ? view()[m_pos] : nullptr;
    emit aboutToReset();
    std::vector<Record *> all = m_all.toVector();
    if (resort) {
        std::sort(all.begin(), all.end(), [this](const Record *a, const Record *b) { return less(a, b); });
        // m_all is reassigned only after sorting; without a re-sort, all is already in m_all's
        // order.
        m_all.assign(all);
    }
    m_filteredRecords.clear();
    if (m_filtered) {
        std::vector<Record *> shown;
        // The filter walks the records in key order, so the filtered list comes out sorted as
        // well.
        for (Record *r : all)
            if (accepts(r))
                shown.push_back(r);
        m_filteredRecords.assign(shown);
    }
    const int pos = keepCurrent && current ? positionOf(view(), current) : -1;
    if (pos >= 0) {
        m_pos = pos;
        m_eof = m_bof = false;
    } else {
        // When the current record is gone or not kept, the cursor goes to the first record with
        // bof set, or to -1 when nothing is shown.
        m_pos = view().empty() ? -1 : 0;
        m_bof = true;
        m_eof = view().empty();
    }
    emit reset();
    emit currentChanged(m_pos);
}

int ClientDataSet::insertSorted(RecordList &list, Record *record)
{
    // upperBound places the record after every record that does not sort after it, so among equal
    // keys it lands after older ones.
    const int pos = list.upperBound(record, [this](const Record *a, const Record *b) { return less(a, b); });
    list.insert(pos, record);
    return pos;
}

int ClientDataSet::positionOf(const RecordList &list, const Record *record) const
{
    Record *key = const_cast<Record *>(record);
    // Because less is a strict total order, the first element not less than the record is the
    // record itself, if present. This holds only while the record's key values are those it was
    // sorted by.
    const int pos = list.lowerBound(key, [this](const Record *a, const Record *b) { return less(a, b); });
    return (pos < list.size() && list[pos] == record) ? pos : -1;
}

// ---------------------------------------------------------------- navigation

void ClientDataSet::checkBrowseMode()
{
    checkActive();
    // Navigation and re-ordering post a pending edit implicitly, so they may raise whatever post
    // raises.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void ClientDataSet::setCursor(int pos)
{
    m_pos = pos;
    emit currentChanged(pos);
}

void ClientDataSet::first()
{
    checkBrowseMode();
    m_bof = true;
    // On an empty view the cursor becomes -1 with both bof and eof set.
    m_eof = view().empty();
    setCursor(m_eof ? -1 : 0);
}

void ClientDataSet::last()
{
    checkBrowseMode();
    m_eof = true;
    m_bof = view().empty();
    // On an empty view, size - 1 gives a cursor of -1.
    setCursor(view().size() - 1);
}

void ClientDataSet::next()
{
    checkBrowseMode();
    // At the last record, only eof is set; the cursor does not move and no signal is sent. A loop
    // of the form "while not eof, next" therefore stops.
    if (m_pos + 1 >= view().size()) {
        m_eof = true;
        return;
    }
    m_bof = m_eof = false;
    setCursor(m_pos + 1);
}

void ClientDataSet::prior()
{
    checkBrowseMode();
    // The mirror of next: at the first record only bof is set.
    if (m_pos <= 0) {
        m_bof = true;
        return;
    }
    m_bof = m_eof = false;
    setCursor(m_pos - 1);
}

// A closed dataset reports both ends, so read loops end at once.
bool ClientDataSet::eof() const { return !active() || m_eof; }
bool ClientDataSet::bof() const { return !active() || m_bof; }

bool ClientDataSet::isEmpty() const
{
    checkActive();
    return view().empty();
}

int ClientDataSet::recordCount() const
{
    checkActive();
    return view().size();
}

int ClientDataSet::recNo() const
{
    checkActive();
    // The record number is 1-based, and 0 when there is no current record.
    return m_pos + 1;
}

void ClientDataSet::setRecNo(int recNo)
{
    checkBrowseMode();
    if (view().empty())
        return;
    m_bof = m_eof = false;
    // Out-of-range numbers are clamped: 0 goes to record 1, and 100 in a 10-record view goes to
    // record 10.
    setCursor(std::clamp(recNo, 1, view().size()) - 1);
}

// ---------------------------------------------------------------- editing

const ClientDataSet::Record *ClientDataSet::activeRecord() const
{
    // A record under test comes first, so the predicate and displayText read that record even
    // while an edit is pending.
    if (m_underTest)
        return m_underTest;
    // During an edit or insert, fields read the pending values, not the stored record.
    if (m_buffer)
        return m_buffer.get();
    if (m_pos >= 0 && m_pos < view().size())
        return view()[m_pos];
    return nullptr;
}

ClientDataSet::Record &ClientDataSet::writableRecord(const Field &field)
{
    checkActive();
    if (!m_buffer)
        raise(QStringLiteral("il dataset non è in modifica o inserimento"));
    if (field.readOnly())
        raise(QStringLiteral("il campo '%1' non può essere modificato").arg(field.fieldName()));
    return *m_buffer;
}

void ClientDataSet::append()
{
    checkBrowseMode();
    // The new record stays outside both lists until post and cancel simply drop it. The cursor
    // keeps its position meanwhile.
    m_buffer = std::make_unique<Record>();
    m_buffer->texts.resize(size_t(m_textSlots));
    m_buffer->numbers.assign(size_t(m_numberSlots), kEmpty);
    m_editing = nullptr;
    m_state = State::Insert;
}

void ClientDataSet::edit()
{
    checkActive();
    // A second call while editing keeps the current buffer and its changes.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_pos < 0 || m_pos >= view().size())
        raise(QStringLiteral("operazione non consentita su un dataset vuoto"));
    m_editing = view()[m_pos];
    // The copy carries the record's seq, which post relies on to keep ties stable.
    m_buffer = std::make_unique<Record>(*m_editing);
    m_state = State::Edit;
}

void ClientDataSet::cancel()
{
    checkActive();
    // The lists were never touched, so discarding the buffer is the whole undo.
    m_buffer.reset();
    m_editing = nullptr;
    m_state = State::Browse;
}

void ClientDataSet::post()
{
    checkActive();
    if (m_state == State::Browse)
        return;
    std::unique_ptr<Record> values = std::move(m_buffer);
    Record *record = m_editing;
    const bool inserting = m_state == State::Insert;
    m_editing = nullptr;
    // The state is reset before any list work, so the checkBrowseMode calls made through signal
    // handlers do not post again.
    m_state = State::Browse;
    const auto byKey = [this](const Record *a, const Record *b) { return less(a, b); };

    if (inserting) {
        record = values.release();
        // The seq is assigned at post time, so ties between equal keys follow the order in which
        // records were posted.
        record->seq = m_nextSeq++;
        if (!m_filtered) {
            const int pos = m_all.upperBound(record, byKey);
            emit rowsAboutToBeInserted(pos);
            m_all.insert(pos, record);
            emit rowsInserted();
            m_bof = m_eof = false;
            setCursor(pos);
            return;
        }
        // Every record goes into m_all. It joins the view only if the predicate accepts it;
        // otherwise control drops to the tail below.
        insertSorted(m_all, record);
        if (accepts(record)) {
            const int pos = m_filteredRecords.upperBound(record, byKey);
            emit rowsAboutToBeInserted(pos);
            m_filteredRecords.insert(pos, record);
            emit rowsInserted();
            m_bof = m_eof = false;
            setCursor(pos);
            return;
        }
    } else {
        // The new position of a record in a list that still holds it with its old values.
        values->seq = record->seq;
        const auto newPosition = [&](const RecordList &list, int oldPos) {
            const int p = list.upperBound(values.get(), byKey);
            // Removing the old entry shifts later positions down by one. For example, in [A,R,B,C]
            // with R at 1, new values after C give p = 4 and a result of 3. Unchanged keys give p
            // = 2, which is R's own position 1 again, because values shares R's seq.
            return (oldPos >= 0 && oldPos < p) ? p - 1 : p;
        };
        // This is found while the record still holds its old values, as positionOf requires.
        const int oldAll = positionOf(m_all, record);
        const int newAll = newPosition(m_all, oldAll);
        const int oldView = m_filtered ? positionOf(m_filteredRecords, record) : oldAll;
        // The predicate is tested on the new values.
        const bool shown = !m_filtered || accepts(values.get());
        const int newView = !shown ? -1 : m_filtered ? newPosition(m_filteredRecords, oldView) : newAll;

        // A record that moves or leaves the view is removed from its old position first. Without a
        // filter, view() is m_all, so this single erase covers both lists.
        if (oldView >= 0 && oldView != newView) {
            emit rowsAboutToBeRemoved(oldView);
            view().erase(oldView);
            if (m_filtered && oldAll != newAll)
                m_all.erase(oldAll);
            emit rowsRemoved();
        } else if (m_filtered && oldAll != newAll) {
            m_all.erase(oldAll);
        }
        // The new values are swapped into the existing object, which keeps its pointer and seq.
        // The old values end up in the buffer and are freed with it.
        record->texts.swap(values->texts);
        record->numbers.swap(values->numbers);
        if (m_filtered && oldAll != newAll)
            m_all.insert(newAll, record);
        if (newView >= 0 && oldView != newView) {
            emit rowsAboutToBeInserted(newView);
            view().insert(newView, record);
            emit rowsInserted();
        } else if (newView >= 0) {
            // A record that stays at the same position only reports a change.
            emit rowChanged(newView);
        }
        if (newView >= 0) {
            m_bof = m_eof = false;
            setCursor(newView);
            return;
        }
    }
    // The record left the filtered view: stand on the one that follows it, or on the last one.
    const auto &shownRecords = view();
    // The record's new values give the position it would hold, which is the position of the record
    // that follows it. This tail is also reached by an insert that the filter rejects.
    const int follow = shownRecords.lowerBound(record, byKey);
    m_bof = false;
    m_eof = shownRecords.empty();
    // When nothing follows, the cursor takes the last record, or -1 on an empty view.
    setCursor(std::min(follow, int(shownRecords.size()) - 1));
}

void ClientDataSet::deleteRecord()
{
    checkActive();
    if (m_state != State::Browse)
        cancel();
    if (m_pos < 0 || m_pos >= view().size())
        raise(QStringLiteral("operazione non consentita su un dataset vuoto"));
    // A grid may move the cursor while it hears of the removal: the position is taken first.
    const int pos = m_pos;
    Record *record = view()[pos];
    emit rowsAboutToBeRemoved(pos);
    if (m_filtered) {
        // The record's position in m_all is found before either list changes.
        const int posAll = positionOf(m_all, record);
        m_all.erase(posAll);
    }
    view().erase(pos);
    emit rowsRemoved();
    // The record is deleted only after the signals, so handlers may still look at it.
    delete record;
    const int size = view().size();
    m_eof = m_bof = size == 0;
    // The cursor keeps its index, which now holds the following record. If the last record was
    // deleted, the cursor moves to the new last record, or to -1 when the view is empty.
    setCursor(std::min(pos, size - 1));
}

QString ClientDataSet::displayText(int row, int fieldIndex) const
{
    // Any row can be read without moving the cursor. An invalid row or field gives an empty
    // string.
    if (!active() || row < 0 || row >= view().size() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    const Record *saved = m_underTest;
    // The row is borrowed through m_underTest so that asString reads it, and the previous value is
    // put back afterwards.
    m_underTest = view()[row];
    QString text = m_fields[size_t(fieldIndex)]->asString(); // does not raise
    m_underTest = saved;
    return text;
}

} // namespace platform
