// The in-memory client dataset and its grid model.
#include "platform/codepage.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ClientDataSetModel.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QRandomGenerator>
#include <QDate>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using platform::ClientDataSet;
using platform::ClientDataSetModel;
using platform::FieldType;

namespace {

// Counts the days from 1899-12-30, which is day 0 for the dataset's date fields (a date of 0.0 is
// shown as 30/12/1899). For example, 1900-01-01 gives 2.
double automationDate(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

// Cognome (text 8), Nome (text 6), Data (date), Nota (text 20), Codice (text 4, hidden in some tests).
void define(ClientDataSet &ds)
{
    ds.addField("Cognome", FieldType::Text, 8);
    ds.addField("Nome", FieldType::Text, 6);
    ds.addField("Data", FieldType::Date);
    ds.addField("Nota", FieldType::Text, 20);
    ds.addField("Codice", FieldType::Text, 4);
    // ByName sorts on Cognome, then Nome. BySource has an empty field list and names "Data" in its
    // next member. The ordering rows expect it to sort exactly as by Data.
    ds.addIndex({"ByName", "Cognome;Nome", {}, 0});
    ds.addIndex({"BySource", {}, "Data", 0});
}

// One record's values, consumed by add(). Codice is never set, so it stays empty in every test.
struct Row {
    QString cognome, nome;
    double data; // < 0: left empty
    QString nota;
};

// Appends a record, writes the fields and posts it, which stores the record and puts it in index
// order. A negative data is skipped, so the Data field stays null.
void add(ClientDataSet &ds, const Row &r)
{
    ds.append();
    ds.fieldByName("Cognome").setAsString(r.cognome);
    ds.fieldByName("Nome").setAsString(r.nome);
    if (r.data >= 0)
        ds.fieldByName("Data").setAsDateTime(r.data);
    ds.fieldByName("Nota").setAsString(r.nota);
    ds.post();
}

// Walks the dataset from the first record and lists "Cognome Nome" of each.
QStringList walk(ClientDataSet &ds)
{
    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.fieldByName("Cognome").asString() + ' ' + ds.fieldByName("Nome").asString();
    return seen;
}

// Reads the display text of one model column for every row, top to bottom.
QStringList modelColumn(const QAbstractItemModel &m, int column)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, column).data().toString();
    return out;
}

// Used as the filter predicate. The lower-case "nota" still finds the field because name lookup
// ignores case, while contains("VIT") is case-sensitive.
bool hasVitD(ClientDataSet &ds) { return ds.fieldByName("nota").asString().contains("VIT"); }

} // namespace

class TstClientDataSet : public QObject {
    Q_OBJECT
private slots:
    void textIsCutToSizeInWindows1252_data();
    void textIsCutToSizeInWindows1252();
    void fitAgreesWithCodePageRoundTrip();
    void dates();
    void ordering_data();
    void ordering();
    void appendUnderIndexKeepsOrderAndStability();
    void unknownNamesRaise();
    void manyRecordsFollowAReferenceOrder();
    void filterIsRespectedByWalks();
    void editMovesRecordAndLeavesFilter();
    void appendPostCancelDelete();
    void emptyingLoops();
    void emptyingUnderAGrid();
    void emptyingAGridReadByAccessibility_data();
    void emptyingAGridReadByAccessibility();
    void navigationAtTheEnds();
    void writesNeedEditModeAndWritableField();
    void closedDataSetRaises();
    void modelShowsVisibleFieldsWithTitles();
    void modelFollowsChanges();
    void modelEditsOnlyWritableFields();
    void modelCurrentRowBothWaysAndTitleClick();
    void modelBoldTitleStaysWithItsField();
};

void TstClientDataSet::textIsCutToSizeInWindows1252_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");
    // Each row stores value in a text field that is size bytes long and expects the stored text in
    // expected.
    QTest::newRow("ascii longer") << "ABCDEFGHIJ" << 4 << "ABCD";
    QTest::newRow("exact size") << "ABCD" << 4 << "ABCD";
    // The euro sign is one byte in Windows-1252, so four of them fill a 4-byte field.
    QTest::newRow("euro is one byte") << QString::fromUtf8("€€€€€") << 4 << QString::fromUtf8("€€€€");
    QTest::newRow("accents") << QString::fromUtf8("àèéìòù") << 3 << QString::fromUtf8("àèé");
    // Ω has no Windows-1252 byte, so it is stored as '?', which still takes one byte: "Ωmega" cut
    // to 3 gives "?me".
    QTest::newRow("unmappable becomes ?") << QString::fromUtf8("Ωmega") << 3 << "?me";
    // The emoji is two UTF-16 units but one character, stored as a single '?', so a size of 2
    // leaves "?a".
    QTest::newRow("surrogate pair is one char") << QString::fromUtf8("😀abc") << 2 << "?a";
    // The combining accent U+0301 is a character of its own with no Windows-1252 byte, so it
    // becomes '?' and the text is not first composed into é.
    QTest::newRow("combining accent is its own char") << QString::fromUtf8("e\u0301x") << 2 << "e?";
    QTest::newRow("empty") << "" << 4 << "";
    QTest::newRow("size one") << "MF" << 1 << "M";
}

void TstClientDataSet::textIsCutToSizeInWindows1252()
{
    QFETCH(QString, value);
    QFETCH(int, size);
    QFETCH(QString, expected);
    ClientDataSet ds("T");
    ds.addField("F", FieldType::Text, size);
    ds.createDataSet();
    ds.append();
    ds.fieldByName("F").setAsString(value);
    ds.post();
    QCOMPARE(ds.fieldByName("F").asString(), expected);
    // Whatever the text, its encoded form never exceeds the field size.
    QVERIFY(platform::toWindows1252(ds.fieldByName("F").asString()).size() <= size);
}

void TstClientDataSet::fitAgreesWithCodePageRoundTrip()
{
    // Every character but the surrogates, in one text: the fast fit must agree with iconv.
    QString all;
    // Builds every code point from 1 to 0xFFFF except the surrogates 0xD800 to 0xDFFF, since a
    // lone surrogate is no character.
    for (int u = 1; u < 0x10000; ++u)
        if (u < 0xD800 || u >= 0xE000)
            all.append(QChar(char16_t(u)));
    // The iconv round trip turns each unmappable character into '?', and the result serves as the
    // reference for fitWindows1252.
    const QString viaIconv = platform::fromWindows1252(platform::toWindows1252(all));
    QCOMPARE(platform::fitWindows1252(all, int(all.size())), viaIconv);
    // A cut that starts in the middle of the text must agree with the reference sliced at the same
    // place, not only when cutting from the start.
    QCOMPARE(platform::fitWindows1252(all.mid(0x70, 200), 150), viaIconv.mid(0x70, 150));
    // A negative size gives a null QString instead of raising.
    QCOMPARE(platform::fitWindows1252("abc", -1), QString());
}

void TstClientDataSet::dates()
{
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    ds.append();
    auto &data = ds.fieldByName("Data");
    // A freshly appended record has a null Data field, which reads as 0.0 and as an empty string.
    QVERIFY(data.isNull());
    QCOMPARE(data.asDateTime(), 0.0);
    QCOMPARE(data.asString(), QString());
    data.setAsDateTime(0.0); // a real date 0, not an empty field
    QVERIFY(!data.isNull());
    QCOMPARE(data.asString(), "30/12/1899");
    // Adding 0.75 of a day does not change the text, which shows only dd/MM/yyyy.
    data.setAsDateTime(automationDate(2024, 3, 5) + 0.75);
    QCOMPARE(data.asString(), "05/03/2024");
    // Single-digit day and month are accepted: "1/9/2025" gives 1 September 2025.
    data.setAsString("1/9/2025");
    QCOMPARE(data.asDateTime(), automationDate(2025, 9, 1));
    QCOMPARE(data.asInteger(), int(automationDate(2025, 9, 1)));
    // A date that does not exist raises platform::Exception instead of rolling over into March.
    QVERIFY_THROWS_EXCEPTION(platform::Exception, data.setAsString("31/02/2024"));
    // Setting the empty string makes the field null again.
    data.setAsString("");
    QVERIFY(data.isNull());
    // asInteger on a text field ignores surrounding spaces but raises on "4x".
    ds.fieldByName("Nota").setAsString(" 42 ");
    QCOMPARE(ds.fieldByName("Nota").asInteger(), 42);
    ds.fieldByName("Nota").setAsString("4x");
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.fieldByName("Nota").asInteger());
    ds.post();
}

void TstClientDataSet::ordering_data()
{
    QTest::addColumn<bool>("byIndexName");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("expected");
    // Appended: Rossi Anna (3/1), Bianchi Carlo (empty date), Rossi Anna (1/1), Bianchi Aldo (2/1), rossi Zeno (1/1)
    QTest::newRow("append order") << false << "" << QStringList{"Rossi Anna", "Bianchi Carlo", "Rossi Anna", "Bianchi Aldo", "rossi Zeno"};
    // Field names in the order text are matched without regard to case.
    QTest::newRow("field names, any case") << false << "cognome;NOME"
                                           << QStringList{"Bianchi Aldo", "Bianchi Carlo", "Rossi Anna", "Rossi Anna", "rossi Zeno"};
    // The null date of Carlo comes first. The two records dated 1/1 (Rossi Anna "second", then
    // rossi Zeno) keep their append order, followed by Aldo (2/1) and Rossi Anna (3/1).
    QTest::newRow("date, empty first, ties stable") << false << "DATA"
                                                    << QStringList{"Bianchi Carlo", "Rossi Anna", "rossi Zeno", "Bianchi Aldo", "Rossi Anna"};
    QTest::newRow("named index, any case") << true << "byname"
                                           << QStringList{"Bianchi Aldo", "Bianchi Carlo", "Rossi Anna", "Rossi Anna", "rossi Zeno"};
    QTest::newRow("index with no fields orders by its source") << true << "BYSOURCE"
                                                                << QStringList{"Bianchi Carlo", "Rossi Anna", "rossi Zeno", "Bianchi Aldo", "Rossi Anna"};
}

void TstClientDataSet::ordering()
{
    QFETCH(bool, byIndexName);
    QFETCH(QString, order);
    QFETCH(QStringList, expected);
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    add(ds, {"Rossi", "Anna", automationDate(2024, 1, 3), "first"});
    add(ds, {"Bianchi", "Carlo", -1, ""});
    add(ds, {"Rossi", "Anna", automationDate(2024, 1, 1), "second"});
    add(ds, {"Bianchi", "Aldo", automationDate(2024, 1, 2), ""});
    add(ds, {"rossi", "Zeno", automationDate(2024, 1, 1), ""});
    if (byIndexName)
        ds.setIndexName(order);
    else
        ds.setIndexFieldNames(order);
    QCOMPARE(walk(ds), expected);
    // The third record under these orders is the first of the two Rossi Anna. Its Nota must be
    // "first", the one appended earlier.
    if (order.compare("byname", Qt::CaseInsensitive) == 0 || order.startsWith("cognome")) {
        // Equal keys keep the order in which they were appended.
        ds.first();
        ds.next();
        ds.next();
        QCOMPARE(ds.fieldByName("Nota").asString(), "first");
    }
    // Selecting one kind of order clears the other.
    QCOMPARE(ds.indexName(), byIndexName ? order : QString());
    QCOMPARE(ds.indexFieldNames(), byIndexName ? QString() : order);
}

void TstClientDataSet::appendUnderIndexKeepsOrderAndStability()
{
    ClientDataSet ds("T");
    define(ds);
    // The order is chosen before createDataSet and still takes effect once the dataset is open.
    ds.setIndexFieldNames("Data"); // chosen while closed, applies once open
    ds.createDataSet();
    const int days[] = {5, 3, 5, 1, 3, 5};
    for (int i = 0; i < 6; ++i)
        add(ds, {"N" + QString::number(i), "", automationDate(2024, 2, days[i]), ""});
    // The days 5,3,5,1,3,5 sort as N3 (1), N1 and N4 (3), then N0, N2 and N5 (5), each tie in
    // append order.
    QCOMPARE(walk(ds), (QStringList{"N3 ", "N1 ", "N4 ", "N0 ", "N2 ", "N5 "}));
    // The posted record is the current one, wherever the index put it.
    add(ds, {"N6", "", automationDate(2024, 2, 2), ""});
    // N6, dated day 2, falls between N3 and N1. recNo is 1-based, so its position is 2.
    QCOMPARE(ds.recNo(), 2);
    QCOMPARE(ds.fieldByName("Cognome").asString(), "N6");
}

void TstClientDataSet::unknownNamesRaise()
{
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    // Field lookup ignores case and returns the same field object for either spelling.
    QVERIFY(ds.findField("COGNOME") == &ds.fieldByName("cognome"));
    // findField returns null for an unknown name, while fieldByName raises.
    QVERIFY(!ds.findField("Missing"));
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.fieldByName("Missing"));
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.setIndexName("NoSuchIndex"));
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.setIndexFieldNames("Cognome;Missing"));
    // Fields can be added only while the dataset is closed.
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.addField("Extra", FieldType::Text, 3)); // open
    ClientDataSet closed("C");
    define(closed);
    // A name that differs from an existing one only in case counts as a duplicate.
    QVERIFY_THROWS_EXCEPTION(platform::Exception, closed.addField("NOME", FieldType::Text, 3)); // duplicate
}

void TstClientDataSet::manyRecordsFollowAReferenceOrder()
{
    // Thousands of appends, deletes and edits in random places, checked against a plain sorted list.
    struct Ref {
        QString key;
        int id;
    };
    ClientDataSet ds("T");
    define(ds);
    // Nome holds the record id as text. The predicate hides ids divisible by 3, but it applies
    // only after setFiltered(true).
    ds.setFilterPredicate([](ClientDataSet &d) { return d.fieldByName("Nome").asInteger() % 3 != 0; });
    ds.createDataSet();
    ds.setIndexFieldNames("Cognome");
    // The fixed seed makes every run draw the same sequence.
    QRandomGenerator rng(7);
    std::vector<Ref> ref;
    const auto check = [&](bool filtered) {
        std::vector<Ref> expected;
        for (const Ref &r : ref)
            if (!filtered || r.id % 3 != 0)
                expected.push_back(r);
        QStringList want;
        for (const Ref &r : expected)
            want << r.key + ' ' + QString::number(r.id);
        QCOMPARE(walk(ds), want);
        QCOMPARE(ds.recordCount(), int(expected.size()));
    };
    // upper_bound places a new entry after all equal keys, the same way an append lands after its
    // equals under the index.
    const auto place = [&](const Ref &r) {
        const auto at = std::upper_bound(ref.begin(), ref.end(), r.key,
                                         [](const QString &k, const Ref &e) { return k < e.key; });
        ref.insert(at, r);
    };
    for (int id = 0; id < 3000; ++id) {
        // Keys run from K00 to K59. Zero padding makes text order match numeric order, and only 60
        // values give many ties among 3000 records.
        const Ref r{QStringLiteral("K%1").arg(rng.bounded(60), 2, 10, QChar('0')), id};
        add(ds, {r.key, QString::number(id), 0, ""});
        place(r);
    }
    check(false);
    for (int i = 0; i < 1200; ++i) {
        // The filter is still off here, so the row is chosen among all records. setRecNo is
        // 1-based, hence row + 1.
        const int row = int(rng.bounded(quint32(ref.size())));
        ds.setRecNo(row + 1);
        ds.deleteRecord();
        ref.erase(ref.begin() + row);
    }
    check(false);
    ds.setFiltered(true);
    check(true);
    for (int i = 0; i < 300; ++i) {
        // With the filter on, recordCount and setRecNo count only the visible records. ref is
        // searched by id below, so the hidden records do not shift the match.
        const int row = int(rng.bounded(quint32(ds.recordCount())));
        ds.setRecNo(row + 1);
        const int id = ds.fieldByName("Nome").asInteger();
        const QString key = QStringLiteral("K%1").arg(rng.bounded(60), 2, 10, QChar('0'));
        ds.edit();
        ds.fieldByName("Cognome").setAsString(key);
        ds.post();
        QCOMPARE(ds.fieldByName("Nome").asInteger(), id); // the cursor follows the edited record
        const auto old = std::find_if(ref.begin(), ref.end(), [&](const Ref &r) { return r.id == id; });
        // An edited record keeps its place among equal keys by order of arrival.
        Ref moved{key, id};
        ref.erase(old);
        // Ids grow with arrival, so inserting before the first greater key, or the first equal key
        // with a greater id, puts the edited record among its equals in arrival order.
        const auto at = std::find_if(ref.begin(), ref.end(), [&](const Ref &e) {
            return e.key > key || (e.key == key && e.id > id);
        });
        ref.insert(at, moved);
    }
    check(true);
    ds.setFiltered(false);
    check(false);
}

void TstClientDataSet::filterIsRespectedByWalks()
{
    ClientDataSet ds("T");
    define(ds);
    ds.setFilterPredicate(hasVitD);
    ds.createDataSet();
    // Data is given as the plain day numbers 1, 2 and 3.
    add(ds, {"A", "", 1, "VIT D"});
    add(ds, {"B", "", 2, "none"});
    add(ds, {"C", "", 3, "VITAMINA"});
    // The predicate is set but the filter is off, so all three records count.
    QCOMPARE(ds.recordCount(), 3);
    ds.setFiltered(true);
    QVERIFY(ds.filtered());
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(walk(ds), (QStringList{"A ", "C "}));
    ds.last();
    // prior from C skips the hidden B and lands on A.
    ds.prior();
    QCOMPARE(ds.fieldByName("Cognome").asString(), "A");
    // A record appended while filtered shows only when the filter lets it through.
    add(ds, {"D", "", 4, "nothing"});
    QCOMPARE(ds.recordCount(), 2);
    add(ds, {"E", "", 5, "VIT"});
    QCOMPARE(walk(ds), (QStringList{"A ", "C ", "E "}));
    ds.setFiltered(false);
    QCOMPARE(walk(ds), (QStringList{"A ", "B ", "C ", "D ", "E "}));
    // Deleting while filtered removes the record for good.
    ds.setFiltered(true);
    ds.first();
    // Under the filter the first record is A, and it is gone from the unfiltered walk too.
    ds.deleteRecord();
    ds.setFiltered(false);
    QCOMPARE(walk(ds), (QStringList{"B ", "C ", "D ", "E "}));
}

void TstClientDataSet::editMovesRecordAndLeavesFilter()
{
    ClientDataSet ds("T");
    define(ds);
    ds.setFilterPredicate(hasVitD);
    ds.createDataSet();
    ds.setIndexFieldNames("Cognome");
    add(ds, {"B", "", 0, "VIT"});
    add(ds, {"D", "", 0, "VIT"});
    add(ds, {"F", "", 0, "VIT"});
    // Under the Cognome index the first record is B. Renamed to E, it moves between D and F.
    ds.first();
    ds.edit();
    ds.fieldByName("Cognome").setAsString("E");
    ds.post();
    QCOMPARE(walk(ds), (QStringList{"D ", "E ", "F "}));
    ds.setFiltered(true);
    // With the filter on, record 2 is E. Its new Nota fails the predicate, so E drops out of the
    // filtered view after post.
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName("Nota").setAsString("gone");
    ds.post();
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.fieldByName("Cognome").asString(), "F"); // stands on the record that followed
    QCOMPARE(walk(ds), (QStringList{"D ", "F "}));
    ds.setFiltered(false);
    QCOMPARE(walk(ds), (QStringList{"D ", "E ", "F "}));
}

void TstClientDataSet::appendPostCancelDelete()
{
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    ds.append();
    ds.fieldByName("Cognome").setAsString("X");
    QCOMPARE(ds.fieldByName("Cognome").asString(), "X");
    // Cancelling an append discards the new record entirely.
    ds.cancel();
    QVERIFY(ds.isEmpty());
    // Moving posts a pending append, as does a second append.
    ds.append();
    ds.fieldByName("Cognome").setAsString("A");
    // The second append posts the pending A before starting B, and first() then posts B.
    ds.append();
    ds.fieldByName("Cognome").setAsString("B");
    ds.first();
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(walk(ds), (QStringList{"A ", "B "}));
    // An edit cancelled leaves the record as it was.
    ds.first();
    ds.edit();
    ds.fieldByName("Cognome").setAsString("Z");
    ds.cancel();
    QCOMPARE(ds.fieldByName("Cognome").asString(), "A");
    // Deleting the last record stands on the new last one.
    ds.last();
    ds.deleteRecord();
    QCOMPARE(ds.fieldByName("Cognome").asString(), "A");
    // Deleting the only remaining record leaves the dataset empty, with the cursor both at bof and
    // at eof.
    ds.deleteRecord();
    QVERIFY(ds.isEmpty());
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(ds.fieldByName("Cognome").asString(), QString()); // no record: empty values
    // With no record left, both delete and edit raise.
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.deleteRecord());
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.edit());
}

void TstClientDataSet::emptyingUnderAGrid()
{
    // A grid moves its current row away from a row being removed, and with it the cursor: each
    // deletion must still remove exactly the record it started on.
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    for (const char *name : {"A", "B", "C", "D", "E"})
        add(ds, {name, "", 0, ""});
    ClientDataSetModel model(&ds);
    QTableView view;
    // attachView links the view's current row and the dataset cursor in both directions.
    model.attachView(&view);
    ds.first();
    QCOMPARE(view.currentIndex().row(), 0);
    ds.deleteRecord();
    QCOMPARE(walk(ds), (QStringList{"B ", "C ", "D ", "E "}));
    ds.first();
    // Each pass deletes the current record while the grid moves its own current row away from it,
    // and the model's row count must follow down to zero.
    while (!ds.isEmpty())
        ds.deleteRecord();
    QCOMPARE(ds.recordCount(), 0);
    QCOMPARE(model.rowCount(), 0);
}

namespace {

// The table-model changes that the views tell the accessibility layer, by kind.
QList<QAccessibleTableModelChangeEvent::ModelChangeType> g_tableChanges;

void recordTableChange(QAccessibleEvent *event)
{
    // Only TableModelChanged events are recorded. The static_cast relies on Qt sending that type
    // as a QAccessibleTableModelChangeEvent.
    if (event->type() == QAccessible::TableModelChanged)
        g_tableChanges << static_cast<QAccessibleTableModelChangeEvent *>(event)->modelChangeType();
}

} // namespace

void TstClientDataSet::emptyingAGridReadByAccessibility_data()
{
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("appendPending");
    QTest::newRow("filter off") << false << false;
    QTest::newRow("filter on: the hidden records go too") << true << false;
    QTest::newRow("an append pending") << false << true;
}

void TstClientDataSet::emptyingAGridReadByAccessibility()
{
    // Each cell that an accessibility client has read keeps a persistent index on the model, and
    // every removed row makes the model move all of them: the grid must hear of the emptying once.
    QFETCH(bool, filtered);
    QFETCH(bool, appendPending);
    ClientDataSet ds("T");
    define(ds);
    ds.setFilterPredicate(hasVitD);
    ds.createDataSet();
    ds.setIndexName("ByName");
    const int records = 300;
    for (int i = 0; i < records; ++i)
        add(ds, {QString::number(i), "", double(i), i % 3 ? "VIT" : ""});
    ds.setFiltered(filtered);
    ClientDataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    model.attachView(&view);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // recNo is 1-based and the view's row is 0-based, hence the - 1.
    ds.setRecNo(ds.recordCount() / 2);
    QCOMPARE(view.currentIndex().row(), ds.recordCount() / 2 - 1);

    g_tableChanges.clear();
    // The previous handler is kept, and Uninstall restores it when the scope ends, including when
    // a failing QCOMPARE returns early.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(recordTableChange);
    struct Uninstall {
        QAccessible::UpdateHandler handler;
        ~Uninstall() { QAccessible::installUpdateHandler(handler); }
    } uninstall{previous};
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(grid && grid->tableInterface());
    QAccessibleTableInterface *table = grid->tableInterface();
    QCOMPARE(table->rowCount(), model.rowCount());
    QCOMPARE(table->columnCount(), 5);
    // Reading every cell creates the per-cell accessibility objects that the emptying has to cope
    // with.
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            QAccessibleInterface *cell = table->cellAt(r, c);
            QVERIFY(cell);
            QCOMPARE(cell->text(QAccessible::Name), model.index(r, c).data().toString());
        }
    // The pending append must be dropped by emptyDataSet as well, which leaves the dataset in
    // Browse state afterwards.
    if (appendPending) {
        ds.append();
        ds.fieldByName("Cognome").setAsString("Z");
    }

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    ds.emptyDataSet();

    // Emptying arrives as one model reset and no per-row removal signals.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(removals.count(), 0);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(!view.currentIndex().isValid());
    // The view tells the accessibility layer only while a client is active (never offscreen).
    QCOMPARE(g_tableChanges.count(QAccessibleTableModelChangeEvent::RowsRemoved), 0);
    QCOMPARE(g_tableChanges.count(QAccessibleTableModelChangeEvent::ModelReset), QAccessible::isActive() ? 1 : 0);
    // The filter flag and the Browse state survive the emptying.
    QCOMPARE(ds.filtered(), filtered);
    QCOMPARE(ds.state(), ClientDataSet::State::Browse);
    ds.setFiltered(false);
    QVERIFY(ds.isEmpty());
    QVERIFY(ds.eof() && ds.bof());
    add(ds, {"B", "", 0, "VIT"});
    add(ds, {"A", "", 0, "VIT"});
    // B is appended before A, yet ByName still shows A first.
    QCOMPARE(modelColumn(model, 0), (QStringList{"A", "B"})); // the order survives
}

void TstClientDataSet::emptyingLoops()
{
    // "First, then delete until none is left" and emptyDataSet leave the same empty dataset.
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    ds.setIndexFieldNames("Cognome");
    // Cognome takes only 7 distinct values, so many records share a key.
    for (int i = 0; i < 50; ++i)
        add(ds, {QString::number(i % 7), "", double(i), ""});
    ds.first();
    while (!ds.isEmpty())
        ds.deleteRecord();
    QCOMPARE(ds.recordCount(), 0);
    for (int i = 0; i < 5; ++i)
        add(ds, {QString::number(i), "", double(i), ""});
    ds.emptyDataSet();
    QCOMPARE(ds.recordCount(), 0);
    QCOMPARE(ds.indexFieldNames(), "Cognome"); // the order survives emptying
    add(ds, {"b", "", 0, ""});
    add(ds, {"a", "", 0, ""});
    QCOMPARE(walk(ds), (QStringList{"a ", "b "}));
}

void TstClientDataSet::navigationAtTheEnds()
{
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    ds.first();
    // On an empty dataset, first() leaves both bof and eof set, and recNo is 0.
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(ds.recNo(), 0);
    ds.next();
    ds.prior();
    QVERIFY(ds.eof() && ds.bof());
    add(ds, {"A", "", 0, ""});
    add(ds, {"B", "", 0, ""});
    add(ds, {"C", "", 0, ""});
    ds.first();
    QVERIFY(ds.bof() && !ds.eof());
    ds.prior();
    // prior() at the first record keeps bof set and stays on record 1.
    QVERIFY(ds.bof());
    QCOMPARE(ds.recNo(), 1);
    ds.next();
    QVERIFY(!ds.bof() && !ds.eof());
    ds.next();
    QVERIFY(!ds.eof()); // on the last record, not past it
    QCOMPARE(ds.fieldByName("Cognome").asString(), "C");
    ds.next();
    QVERIFY(ds.eof());
    // next() past the last record sets eof but leaves the cursor on C.
    QCOMPARE(ds.fieldByName("Cognome").asString(), "C");
    ds.last();
    // last() sets eof even though the cursor stands on a record.
    QVERIFY(ds.eof() && !ds.bof());
    ds.prior();
    QCOMPARE(ds.recNo(), 2);
    ds.setRecNo(99);
    // A record number past the end puts the cursor on the last record, here 3.
    QCOMPARE(ds.recNo(), 3);
}

void TstClientDataSet::writesNeedEditModeAndWritableField()
{
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    add(ds, {"A", "", 0, ""});
    // Writing a field while browsing, without edit() or append(), raises.
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.fieldByName("Cognome").setAsString("B")); // browsing
    ds.fieldByName("Cognome").setReadOnly(true);
    ds.edit();
    // A read-only field refuses the write in edit mode, while the other fields can still be
    // written and posted.
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.fieldByName("Cognome").setAsString("B"));
    ds.fieldByName("Nome").setAsString("ok");
    ds.post();
    QCOMPARE(ds.fieldByName("Cognome").asString(), "A");
    QCOMPARE(ds.fieldByName("Nome").asString(), "ok");
    ds.fieldByName("Cognome").setReadOnly(false);
    ds.edit();
    ds.fieldByName("Cognome").setAsString("B");
    ds.post();
    QCOMPARE(ds.fieldByName("Cognome").asString(), "B");
}

void TstClientDataSet::closedDataSetRaises()
{
    ClientDataSet ds("T");
    define(ds);
    QVERIFY(!ds.active());
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.append());
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.first());
    QVERIFY_THROWS_EXCEPTION(platform::Exception, ds.recordCount());
    QVERIFY(ds.eof()); // a walk over a closed dataset does not loop
    // The exception message begins with the dataset's name and ": ".
    try {
        ds.first();
    } catch (const platform::Exception &e) {
        QVERIFY(e.message().startsWith("T: "));
    }
    ds.open();
    add(ds, {"A", "", 0, ""});
    ds.close();
    ds.open();
    // close() discards the records, and open() starts empty.
    QCOMPARE(ds.recordCount(), 0); // nothing survives a close
}

void TstClientDataSet::modelShowsVisibleFieldsWithTitles()
{
    ClientDataSet ds("T");
    define(ds);
    // The field is hidden before the dataset is created, so the model starts with four columns.
    ds.fieldByName("Nome").setVisible(false);
    ds.fieldByName("Nota").setTitle("Annotazione");
    ds.createDataSet();
    ClientDataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    add(ds, {"Rossi", "Anna", automationDate(2024, 5, 6), "n"});
    QCOMPARE(model.columnCount(), 4);
    QStringList titles;
    for (int c = 0; c < model.columnCount(); ++c)
        titles << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Cognome", "Data", "Annotazione", "Codice"}));
    // With Nome hidden, column 1 is Data, shown as dd/MM/yyyy.
    QCOMPARE(model.index(0, 1).data().toString(), "06/05/2024");
    // columnOf ignores case and returns -1 for a hidden field.
    QCOMPARE(model.columnOf("nota"), 2);
    QCOMPARE(model.columnOf("Nome"), -1);
    // Showing the hidden field puts it back in field order.
    ds.fieldByName("Nome").setVisible(true);
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), "Nome");
    QCOMPARE(model.index(0, 1).data().toString(), "Anna");
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
    ds.fieldByName("Codice").setTitle("Età");
    // A title change emits exactly one headerDataChanged signal.
    QCOMPARE(header.count(), 1);
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QString::fromUtf8("Età"));
    model.setTitleBold(4, true);
    QVERIFY(model.headerData(4, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // Titles that are not bold return no font at all, an invalid QVariant.
    QVERIFY(!model.headerData(3, Qt::Horizontal, Qt::FontRole).isValid());
}

void TstClientDataSet::modelFollowsChanges()
{
    ClientDataSet ds("T");
    define(ds);
    ds.setFilterPredicate(hasVitD);
    ds.createDataSet();
    ClientDataSetModel model(&ds);
    // The tester checks the model's consistency on every signal the model emits.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The order is changed after the model exists, and the model must follow it.
    ds.setIndexFieldNames("Cognome");
    add(ds, {"C", "", 0, "VIT"});
    add(ds, {"A", "", 0, ""});
    add(ds, {"B", "", 0, "VIT"});
    QCOMPARE(modelColumn(model, 0), (QStringList{"A", "B", "C"}));
    ds.setFiltered(true);
    QCOMPARE(modelColumn(model, 0), (QStringList{"B", "C"}));
    add(ds, {"AA", "", 0, "VIT"});
    QCOMPARE(modelColumn(model, 0), (QStringList{"AA", "B", "C"}));
    ds.setFiltered(false);
    // With the filter off and ByName set, the rows are A, AA, B, C. first() stands on A, which is
    // renamed Z.
    ds.setIndexName("ByName");
    ds.first();
    ds.edit();
    ds.fieldByName("Cognome").setAsString("Z"); // moves to the end
    ds.post();
    QCOMPARE(modelColumn(model, 0), (QStringList{"AA", "B", "C", "Z"}));
    // The cursor stays on Z after post, so row 3, column 3 shows Z's Nota.
    ds.edit();
    ds.fieldByName("Nota").setAsString("changed in place");
    ds.post();
    QCOMPARE(model.index(3, 3).data().toString(), "changed in place");
    // first() is now AA, which is the record deleted.
    ds.first();
    ds.deleteRecord();
    QCOMPARE(modelColumn(model, 0), (QStringList{"B", "C", "Z"}));
    ds.emptyDataSet();
    QCOMPARE(model.rowCount(), 0);
    add(ds, {"Q", "", 0, ""});
    ds.close();
    // A closed dataset shows no rows, even though Q was added just before closing.
    QCOMPARE(model.rowCount(), 0);
}

void TstClientDataSet::modelEditsOnlyWritableFields()
{
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    ClientDataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    add(ds, {"Rossi", "Anna", automationDate(2024, 1, 1), ""});
    add(ds, {"Verdi", "Ugo", automationDate(2024, 1, 2), ""});
    ds.fieldByName("Cognome").setReadOnly(true);
    // A read-only field clears ItemIsEditable, while Nota in column 3 stays editable.
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
    QVERIFY(!model.setData(model.index(0, 0), "Changed"));
    QCOMPARE(model.index(0, 0).data().toString(), "Rossi");
    // A writable field takes the value cut to its size, on the edited row.
    QVERIFY(model.setData(model.index(1, 1), QString::fromUtf8("Giovanni€")));
    QCOMPARE(model.index(1, 1).data().toString(), "Giovan");
    QCOMPARE(model.index(0, 1).data().toString(), "Anna");
    // setData moves the cursor to the edited row (recNo 2, 1-based) and posts, leaving Browse
    // state.
    QCOMPARE(ds.recNo(), 2);
    QCOMPARE(ds.state(), ClientDataSet::State::Browse);
    // A value the field refuses leaves the record as it was and says why.
    QSignalSpy rejected(&model, &ClientDataSetModel::editRejected);
    // Column 2 is Data. A text that is not a date returns false and emits editRejected with a
    // message that contains the text.
    QVERIFY(!model.setData(model.index(0, 2), "not a date"));
    QCOMPARE(rejected.count(), 1);
    QVERIFY(rejected.at(0).at(0).toString().contains("not a date"));
    QCOMPARE(model.index(0, 2).data().toString(), "01/01/2024");
    QCOMPARE(ds.state(), ClientDataSet::State::Browse);
}

void TstClientDataSet::modelCurrentRowBothWaysAndTitleClick()
{
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    for (const char *name : {"A", "B", "C", "D"})
        add(ds, {name, "", 0, ""});
    ClientDataSetModel model(&ds);
    QTableView view;
    model.attachView(&view);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    ds.first();
    ds.next();
    ds.next();
    // Moving the cursor to record 3 makes view row 2 current.
    QCOMPARE(view.currentIndex().row(), 2);
    view.setCurrentIndex(model.index(0, 1));
    // Setting the view's current index moves the cursor to the matching record.
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.fieldByName("Cognome").asString(), "A");

    // After a re-sort the view follows the same record.
    ds.setRecNo(2); // B
    // After the re-sort, the view's current row is still the one that holds B.
    ds.setIndexFieldNames("Cognome;Nome");
    QCOMPARE(view.currentIndex().row(), ds.recNo() - 1);

    QSignalSpy titles(&model, &ClientDataSetModel::titleClicked);
    QHeaderView *header = view.horizontalHeader();
    // The click lands 5 pixels inside section 3, halfway down the header.
    const QPoint inSection3(header->sectionViewportPosition(3) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, inSection3);
    QCOMPARE(titles.count(), 1);
    // titleClicked carries the column and the field name, and column 3 here is Nota.
    QCOMPARE(titles.at(0).at(0).toInt(), 3);
    QCOMPARE(titles.at(0).at(1).toString(), "Nota");
}

void TstClientDataSet::modelBoldTitleStaysWithItsField()
{
    ClientDataSet ds("T");
    define(ds);
    ds.createDataSet();
    ClientDataSetModel model(&ds);
    // Lists the columns whose title font is bold.
    auto bold = [&model] {
        QList<int> columns;
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold())
                columns << c;
        return columns;
    };
    model.setTitleBold(model.columnOf("Nota"), true);
    QCOMPARE(bold(), QList<int>{3});
    // A field before it hidden, then shown again: the bold title moves with "Nota".
    ds.fieldByName("Nome").setVisible(false);
    QCOMPARE(bold(), QList<int>{2});
    ds.fieldByName("Nome").setVisible(true);
    QCOMPARE(bold(), QList<int>{3});
    // Hidden itself, no title is bold; shown again, its title is.
    ds.fieldByName("Nota").setVisible(false);
    QCOMPARE(bold(), QList<int>{});
    ds.fieldByName("Nota").setVisible(true);
    QCOMPARE(bold(), QList<int>{3});
    // One bold title at most: another one takes it, whatever column was made bold before.
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
    model.setTitleBold(0, true);
    QCOMPARE(bold(), QList<int>{0});
    // Moving the bold title emits two header changes, one for the new title and one for the old.
    QCOMPARE(header.count(), 2); // the old title is repainted too
    // Clearing bold on a column that is not bold changes nothing.
    model.setTitleBold(3, false); // not bold: nothing changes
    QCOMPARE(bold(), QList<int>{0});
    model.setTitleBold(0, false);
    QCOMPARE(bold(), QList<int>{});
}

// QTEST_MAIN provides main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstClientDataSet)
#include "tst_clientdataset.moc"
