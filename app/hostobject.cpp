/*
 * Forwards calls on one host object through the bridge's call_method_pipe, passing the handle, a
 * method name and a text argument. The destructor destroys the object only when the walker was
 * made with Fine::Rilascia.
 */
#include "app/hostobject.h"

#include "bridge/tools.h"
#include "bridge/zt_wrap_quenbrik.h"

OggettoHost::OggettoHost(Tzt_wrap_quenbrik &quenbrik, const QString &handle, Fine fine)
    : m_quenbrik(quenbrik), m_handle(handle), m_fine(fine)
{
}

OggettoHost::OggettoHost(Tzt_wrap_quenbrik &quenbrik, const QString &classe, const QString &parametro, Fine fine)
    : m_quenbrik(quenbrik), m_handle(quenbrik.new_object(classe, parametro)), m_fine(fine)
{
}

OggettoHost::~OggettoHost()
{
    if (m_fine == Fine::Rilascia)
        m_quenbrik.destroy_object(m_handle);
}

qint32 OggettoHost::carica(const QString &filtro)
{
    return tools::string2int(m_quenbrik.call_method_pipe(m_handle, QStringLiteral("carica"), filtro), 10);
}

void OggettoHost::vaiARiga(qint32 riga)
{
    // The row number is sent as decimal text.
    m_quenbrik.call_method_pipe(m_handle, QStringLiteral("setrow"), QString::number(riga));
}

QString OggettoHost::attributo(const QString &nome)
{
    return m_quenbrik.call_method_pipe(m_handle, QStringLiteral("leggi_attributo"), nome);
}
