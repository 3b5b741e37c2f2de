#include "app/ordinegriglia.h"

#include "platform/dataset/ClientDataSet.h"

OrdineGriglia::OrdineGriglia(platform::ClientDataSetModel &griglia)
    : m_dataSet(*griglia.dataSet()), m_indexName(m_dataSet.indexName()), m_indexFieldNames(m_dataSet.indexFieldNames()),
      m_recNo(m_dataSet.active() ? m_dataSet.recNo() : 0), m_vista(griglia)
{
}

OrdineGriglia::~OrdineGriglia()
{
    try {
        ripristina();
    } catch (const std::exception &) {
        // Not expected (the order existed a moment ago), and a destructor must not throw.
    }
}

void OrdineGriglia::ripristina()
{
    if (m_ripristinato)
        return;
    m_ripristinato = true;
    // The grid's view goes back last, once the rows are in their order again, also after a failure.
    struct Vista {
        platform::ClientDataSetModel::ViewHold &hold;
        ~Vista() { hold.release(); }
    } vista{m_vista};
    if (!m_dataSet.active())
        return;
    // Sorting again costs a pass over the rows: only when the export changed the order.
    if (!m_indexFieldNames.isEmpty()) {
        if (m_dataSet.indexFieldNames() != m_indexFieldNames)
            m_dataSet.setIndexFieldNames(m_indexFieldNames);
    } else if (m_dataSet.indexName() != m_indexName || !m_dataSet.indexFieldNames().isEmpty()) {
        m_dataSet.setIndexName(m_indexName);
    }
    if (m_recNo > 0 && m_recNo <= m_dataSet.recordCount())
        m_dataSet.setRecNo(m_recNo);
}
