#include "app/ordinegriglia.h"

#include "platform/dataset/ClientDataSet.h"

OrdineGriglia::OrdineGriglia(platform::ClientDataSet &dataSet)
    : m_dataSet(dataSet), m_indexName(dataSet.indexName()), m_indexFieldNames(dataSet.indexFieldNames()),
      m_recNo(dataSet.active() ? dataSet.recNo() : 0)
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
