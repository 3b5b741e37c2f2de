/*
 * Defines the columns and indexes of the two in-memory datasets that the main window fills: the
 * vaccinations and the eligible patients. Each definer names its dataset, adds its fields from a
 * brace list through addFields, then adds its indexes, and last chooses the active ordering. The
 * field lists hold the name, type and size of each column, with size 0 for dates.
 */
#include "app/datasets.h"

using platform::FieldType;

namespace {

// One field to add: its name as a UTF-16 literal, its type and its size.
struct FieldSpec {
    const char16_t *name;
    FieldType type;
    int size;
};

// Converts each name to QString and adds the fields in the order of the list.
void addFields(platform::ClientDataSet &dataSet, std::initializer_list<FieldSpec> fields)
{
    for (const FieldSpec &f : fields)
        dataSet.addField(QString::fromUtf16(f.name), f.type, f.size);
}

// Short aliases keep each row of the field lists on one line.
constexpr FieldType T = FieldType::Text;
constexpr FieldType D = FieldType::Date;

} // namespace

void defineClientDSQuorvel(platform::ClientDataSet &dataSet)
{
    // Each index name below begins with this object name.
    dataSet.setObjectName(QStringLiteral("ClientDSQuorvel"));
    addFields(dataSet, {
        {u"id", T, 44},
        {u"idrow", T, 14},
        {u"Data", D, 0},
        {u"CodiceFiscale", T, 16},
        {u"Cognome", T, 30},
        {u"Nome", T, 30},
        {u"Sesso", T, 1},
        {u"DataNascita", D, 0},
        {u"Età", T, 5},
        {u"Fascia", T, 3},
        {u"Tipo", T, 9},
        {u"Categoria", T, 5},
        {u"Categoria Descrizione", T, 160},
        {u"Minsan", T, 9},
        {u"Farmaco", T, 30},
        {u"Lotto", T, 20},
        {u"SecondaDose", T, 1},
        {u"Dose", T, 2},
        {u"Nota", T, 60},
        {u"CodiceFiscalePrescrittore", T, 16},
        {u"luogo_esecuzione", T, 1},
        {u"vaccino_fornito_da_asl", T, 1},
        {u"data_scadenza_lotto", T, 10},
        {u"numero_lotto", T, 14},
        {u"comune_residenza", T, 50},
        {u"Indirizzo", T, 100},
        {u"Telefono", T, 26},
        {u"Cellulare", T, 24},
        {u"EMail", T, 40},
        {u"no_vax", T, 200},
        {u"Categoria_Sanitaria", T, 5},
        {u"Categoria_Sanitaria_reg", T, 5},
        {u"Categoria Sanitaria Descrizione", T, 160},
        {u"Condizione", T, 5},
        {u"Condizione_reg", T, 5},
        {u"Condizione Descrizione", T, 160},
    });
    // The first index names no fields; it orders by its source, "Data".
    dataSet.addIndex({QStringLiteral("ClientDSQuorvelIndex1"), QString(), QStringLiteral("Data"), 0});
    // Orders by type, Minsan code, category and band.
    dataSet.addIndex({QStringLiteral("ClientDSQuorvelIndex2"), QStringLiteral("Tipo;Minsan;Categoria;fascia"),
                      QStringLiteral("tipo;Minsan;Categoria;fascia"), 3});
    // The active ordering is chosen by field name, not by index name, so the vaccinations start
    // ordered by Data.
    dataSet.setIndexFieldNames(QStringLiteral("Data"));
}

void definePazientiDS(platform::ClientDataSet &dataSet)
{
    dataSet.setObjectName(QStringLiteral("PazientiDS"));
    addFields(dataSet, {
        {u"CodiceFiscale", T, 16},
        {u"Cognome", T, 30},
        {u"Nome", T, 30},
        {u"Sesso", T, 1},
        {u"DataNascita", D, 0},
        {u"ICD9", T, 10},
        {u"Diagnosi", T, 30},
        {u"Esenzione", T, 6},
        {u"Età", T, 5},
        {u"Fascia", T, 3},
        {u"Cat", T, 3},
        {u"Telefono", T, 30},
        {u"Cellulare", T, 30},
        {u"EMail", T, 40},
        {u"Indirizzo", T, 60},
        {u"DataVaccinazione", T, 10},
        {u"Via", T, 60},
        {u"CAP", T, 5},
        {u"Comune", T, 30},
    });
    dataSet.addIndex({QStringLiteral("PazientiDSIndex1"), QStringLiteral("Cognome;Nome"), QString(), 0});
    dataSet.addIndex({QStringLiteral("PazientiDSIndex2"), QStringLiteral("Cat;Fascia;CodiceFiscale"), QString(), 1});
    // The patients start in surname and first-name order. PazientiDSIndex2 stays available for
    // ordering by category, band and fiscal code.
    dataSet.setIndexName(QStringLiteral("PazientiDSIndex1"));
}
