// The definitions of the vaccinations and eligible-patients datasets.
#include "app/datasets.h"

#include <QTest>

using platform::ClientDataSet;
using platform::FieldType;

namespace {

// One column the dataset must have, checked by position: its name, its type and its size in
// characters. Date columns carry size 0.
struct ExpectedField {
    const char *name; // UTF-8
    FieldType type;
    int size;
};

// The columns defineClientDSQuorvel must create, in this exact order, because checkFields pairs
// field(i) with entry i. Inserting a column in the definition shifts every later entry and fails
// the test.
const ExpectedField kQuorvel[] = {
    {"id", FieldType::Text, 44},
    {"idrow", FieldType::Text, 14},
    {"Data", FieldType::Date, 0},
    {"CodiceFiscale", FieldType::Text, 16},
    {"Cognome", FieldType::Text, 30},
    {"Nome", FieldType::Text, 30},
    {"Sesso", FieldType::Text, 1},
    {"DataNascita", FieldType::Date, 0},
    {"Età", FieldType::Text, 5},
    {"Fascia", FieldType::Text, 3},
    {"Tipo", FieldType::Text, 9},
    {"Categoria", FieldType::Text, 5},
    {"Categoria Descrizione", FieldType::Text, 160},
    {"Minsan", FieldType::Text, 9},
    {"Farmaco", FieldType::Text, 30},
    {"Lotto", FieldType::Text, 20},
    {"SecondaDose", FieldType::Text, 1},
    {"Dose", FieldType::Text, 2},
    {"Nota", FieldType::Text, 60},
    {"CodiceFiscalePrescrittore", FieldType::Text, 16},
    {"luogo_esecuzione", FieldType::Text, 1},
    {"vaccino_fornito_da_asl", FieldType::Text, 1},
    {"data_scadenza_lotto", FieldType::Text, 10},
    {"numero_lotto", FieldType::Text, 14},
    {"comune_residenza", FieldType::Text, 50},
    {"Indirizzo", FieldType::Text, 100},
    {"Telefono", FieldType::Text, 26},
    {"Cellulare", FieldType::Text, 24},
    {"EMail", FieldType::Text, 40},
    {"no_vax", FieldType::Text, 200},
    {"Categoria_Sanitaria", FieldType::Text, 5},
    {"Categoria_Sanitaria_reg", FieldType::Text, 5},
    {"Categoria Sanitaria Descrizione", FieldType::Text, 160},
    {"Condizione", FieldType::Text, 5},
    {"Condizione_reg", FieldType::Text, 5},
    {"Condizione Descrizione", FieldType::Text, 160},
};

// The columns of the eligible-patients dataset, in order. DataVaccinazione is a 10-character text
// here, unlike the Date columns; only DataNascita is a Date.
const ExpectedField kPazienti[] = {
    {"CodiceFiscale", FieldType::Text, 16},
    {"Cognome", FieldType::Text, 30},
    {"Nome", FieldType::Text, 30},
    {"Sesso", FieldType::Text, 1},
    {"DataNascita", FieldType::Date, 0},
    {"ICD9", FieldType::Text, 10},
    {"Diagnosi", FieldType::Text, 30},
    {"Esenzione", FieldType::Text, 6},
    {"Età", FieldType::Text, 5},
    {"Fascia", FieldType::Text, 3},
    {"Cat", FieldType::Text, 3},
    {"Telefono", FieldType::Text, 30},
    {"Cellulare", FieldType::Text, 30},
    {"EMail", FieldType::Text, 40},
    {"Indirizzo", FieldType::Text, 60},
    {"DataVaccinazione", FieldType::Text, 10},
    {"Via", FieldType::Text, 60},
    {"CAP", FieldType::Text, 5},
    {"Comune", FieldType::Text, 30},
};

// N is deduced from the array, so the count compared is the table's own length. Adding a table
// entry without defining the field fails on the count.
template <size_t N>
void checkFields(const ClientDataSet &ds, const ExpectedField (&expected)[N])
{
    // The count is compared first. On a mismatch QCOMPARE returns from this helper, so the loop
    // never calls field(i) past the last field.
    QCOMPARE(ds.fieldCount(), int(N));
    for (int i = 0; i < int(N); ++i) {
        const auto &f = ds.field(i);
        // The table holds UTF-8 bytes, so "Età" must be decoded with fromUtf8 before it can match
        // a QString name.
        const QString name = QString::fromUtf8(expected[i].name);
        QCOMPARE(f.fieldName(), name);
        QCOMPARE(f.dataType(), expected[i].type);
        QCOMPARE(f.size(), expected[i].size);
        // Each field's title must equal its name, and every field must be shown and editable.
        QCOMPARE(f.title(), name);
        QVERIFY(f.visible());
        QVERIFY(!f.readOnly());
    }
}

// Appends one record holding only the four fields that ClientDSQuorvelIndex2 sorts on, plus Data.
// post() stores the record, and the walks then read it in whatever order the current index gives.
void addVaccination(ClientDataSet &ds, const QString &tipo, const QString &minsan, const QString &cat,
                    const QString &fascia, double data)
{
    ds.append();
    ds.fieldByName("Tipo").setAsString(tipo);
    ds.fieldByName("Minsan").setAsString(minsan);
    ds.fieldByName("Categoria").setAsString(cat);
    ds.fieldByName("Fascia").setAsString(fascia);
    // data is a day count. As quorvelIndexes shows, 1 reads back as 31/12/1899 and 5 as
    // 04/01/1900.
    ds.fieldByName("Data").setAsDateTime(data);
    ds.post();
}

// Reads every record in the dataset's current order, joining the asked fields with '|'. For
// example, Tipo FLU1, Minsan M2, Categoria A01 and Fascia 64 give "FLU1|M2|A01|64". The cursor is
// left at eof.
QStringList walk(ClientDataSet &ds, const QStringList &fields)
{
    QStringList rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList values;
        for (const QString &f : fields)
            values << ds.fieldByName(f).asString();
        rows << values.join('|');
    }
    return rows;
}

} // namespace

class TstDatasets : public QObject {
    Q_OBJECT
private slots:
    void quorvelFields();
    void quorvelIndexes();
    void pazientiFields();
    void pazientiIndexes();
    void textsAreCutToTheirFieldSizes();
};

void TstDatasets::quorvelFields()
{
    ClientDataSet ds;
    defineClientDSQuorvel(ds);
    QCOMPARE(ds.objectName(), "ClientDSQuorvel");
    checkFields(ds, kQuorvel);
}

void TstDatasets::quorvelIndexes()
{
    ClientDataSet ds;
    defineClientDSQuorvel(ds);
    const auto &defs = ds.indexDefs();
    // Index1 lists no fields but has Data as its source. Index2 spells "fascia" in lower case, and
    // the second walk below still orders 64 before 65 within the same Tipo, Minsan and Categoria.
    QCOMPARE(defs.size(), size_t(2));
    QCOMPARE(defs[0].name, "ClientDSQuorvelIndex1");
    QCOMPARE(defs[0].fields, QString());
    QCOMPARE(defs[0].source, "Data");
    QCOMPARE(defs[1].name, "ClientDSQuorvelIndex2");
    QCOMPARE(defs[1].fields, "Tipo;Minsan;Categoria;fascia");
    QCOMPARE(defs[1].groupingLevel, 3);
    // Right after definition, the order comes from indexFieldNames "Data", and no index is
    // selected by name.
    QCOMPARE(ds.indexFieldNames(), "Data");
    QCOMPARE(ds.indexName(), QString());

    ds.createDataSet();
    // The Data values 3, 1, 2, 5, 4 are given out of order, so the walk in Data order visibly
    // reorders the rows.
    addVaccination(ds, "FLU2", "M1", "A01", "65", 3);
    addVaccination(ds, "FLU1", "M2", "A01", "64", 1);
    addVaccination(ds, "FLU1", "M1", "B02", "65", 2);
    addVaccination(ds, "FLU1", "M1", "A01", "65", 5);
    addVaccination(ds, "FLU1", "M1", "A01", "64", 4);
    const QStringList fields{"Tipo", "Minsan", "Categoria", "Fascia"};
    // Traced by Data: 1 is the second call, 2 the third, 3 the first, 4 the fifth and 5 the
    // fourth.
    QCOMPARE(walk(ds, fields), (QStringList{"FLU1|M2|A01|64", "FLU1|M1|B02|65", "FLU2|M1|A01|65", "FLU1|M1|A01|64",
                                            "FLU1|M1|A01|65"}));
    // Tipo, then Minsan, Categoria and Fascia: FLU1 before FLU2, M1 before M2, A01 before B02, and
    // 64 before 65.
    ds.setIndexName("ClientDSQuorvelIndex2");
    QCOMPARE(walk(ds, fields), (QStringList{"FLU1|M1|A01|64", "FLU1|M1|A01|65", "FLU1|M1|B02|65", "FLU1|M2|A01|64",
                                            "FLU2|M1|A01|65"}));
    // Selecting Index1 by name gives Data order again, because Data is its source.
    ds.setIndexName("ClientDSQuorvelIndex1"); // back in order of execution date
    QCOMPARE(walk(ds, {"Data"}).first(), "31/12/1899");
    QCOMPARE(walk(ds, {"Data"}).last(), "04/01/1900");
}

void TstDatasets::pazientiFields()
{
    ClientDataSet ds;
    definePazientiDS(ds);
    QCOMPARE(ds.objectName(), "PazientiDS");
    checkFields(ds, kPazienti);
}

void TstDatasets::pazientiIndexes()
{
    ClientDataSet ds;
    definePazientiDS(ds);
    const auto &defs = ds.indexDefs();
    QCOMPARE(defs.size(), size_t(2));
    QCOMPARE(defs[0].name, "PazientiDSIndex1");
    QCOMPARE(defs[0].fields, "Cognome;Nome");
    QCOMPARE(defs[1].name, "PazientiDSIndex2");
    QCOMPARE(defs[1].fields, "Cat;Fascia;CodiceFiscale");
    QCOMPARE(defs[1].groupingLevel, 1);
    // Unlike ClientDSQuorvel, this definition leaves its first index selected by name.
    QCOMPARE(ds.indexName(), "PazientiDSIndex1");

    ds.createDataSet();
    const QStringList rows[] = {{"VRD", "VERDI", "ANNA", "2", "65"},
                                {"BNC", "BIANCHI", "UGO", "1", "65"},
                                {"RSS", "ROSSI", "LIA", "1", "64"},
                                {"BNA", "BIANCHI", "ADA", "1", "65"}};
    for (const QStringList &r : rows) {
        ds.append();
        ds.fieldByName("CodiceFiscale").setAsString(r[0]);
        ds.fieldByName("Cognome").setAsString(r[1]);
        ds.fieldByName("Nome").setAsString(r[2]);
        ds.fieldByName("Cat").setAsString(r[3]);
        ds.fieldByName("Fascia").setAsString(r[4]);
        ds.post();
    }
    // Sorted by Cognome, then Nome: BIANCHI ADA (BNA), BIANCHI UGO (BNC), ROSSI (RSS), VERDI
    // (VRD).
    QCOMPARE(walk(ds, {"CodiceFiscale"}), (QStringList{"BNA", "BNC", "RSS", "VRD"}));
    ds.setIndexName("PazientiDSIndex2");
    // Sorted by Cat, then Fascia, then CodiceFiscale: "1|64" (RSS), then "1|65" with BNA before
    // BNC, and VRD last with Cat "2".
    QCOMPARE(walk(ds, {"CodiceFiscale"}), (QStringList{"RSS", "BNA", "BNC", "VRD"}));
}

// A text longer than its field keeps only the first size characters: Nota keeps 60 of 80, and Età
// keeps "12345" of "1234567".
void TstDatasets::textsAreCutToTheirFieldSizes()
{
    ClientDataSet ds;
    defineClientDSQuorvel(ds);
    ds.createDataSet();
    ds.append();
    ds.fieldByName("Nota").setAsString(QString(80, 'n'));
    ds.fieldByName("Età").setAsString("1234567");
    ds.post();
    QCOMPARE(ds.fieldByName("Nota").asString(), QString(60, 'n'));
    QCOMPARE(ds.fieldByName(QString::fromUtf8("ETÀ")).asString(), "12345"); // names are not case-sensitive
    // A Date field never set reads back as the day count 0.0.
    QCOMPARE(ds.fieldByName("DataNascita").asDateTime(), 0.0);          // never filled
}

QTEST_MAIN(TstDatasets)
#include "tst_datasets.moc"
