/*
 * Reads the host's current patient's contacts through the bridge, one attribute per backslash
 * path, and joins the address parts into one line.
 */
#include "app/recapiti.h"

#include "bridge/zt_wrap_quenbrik.h"

QString Recapiti::indirizzo() const
{
    // Empty parts still get their separators: no CAP gives two spaces in a row, and no province
    // gives " ()".
    return via + QStringLiteral(" ") + cap + QStringLiteral(" ") + comune + QStringLiteral(" (") + provincia + QStringLiteral(")");
}

Recapiti leggiRecapiti(Tzt_wrap_quenbrik &quenbrik)
{
    auto leggi = [&quenbrik](const char *attributo) { return quenbrik.leggi_attributo(QString::fromLatin1(attributo)); };
    Recapiti r;
    r.telefono = leggi("telefono");
    r.cellulare = leggi("persona\\telefono_cellulare");
    const QString viaPiazza = leggi("persona\\domicilio\\indirizzo\\via_piazza");
    const QString civico = leggi("persona\\domicilio\\indirizzo\\numero_civico");
    // Joined even when either part is empty, which leaves a lone space.
    r.via = viaPiazza + QStringLiteral(" ") + civico;
    r.cap = leggi("persona\\domicilio\\indirizzo\\cap");
    r.comune = leggi("persona\\domicilio\\indirizzo\\comune");
    r.provincia = leggi("persona\\domicilio\\indirizzo\\sigla_provincia");
    r.email = leggi("persona\\e-mail");
    return r;
}
