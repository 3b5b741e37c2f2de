#pragma once
// A host object walked row by row: "carica" loads the rows of a filter, "setrow" moves to one,
// "leggi_attributo" reads an attribute of the current row. Made to be released, the object is
// destroyed with the walker on every path, also when it could not be made (an empty handle); left
// open, it stays for later walks, as the extraction's objects and the doctor's professional object do.
#include <QString>

class Tzt_wrap_quenbrik;

class OggettoHost {
public:
    enum class Fine { Rilascia, LasciaAperto };

    // Walks an object the caller already has.
    OggettoHost(Tzt_wrap_quenbrik &quenbrik, const QString &handle, Fine fine);
    // Makes a new object of the class ("i_hl_dataset" with the kind of rows as parameter).
    OggettoHost(Tzt_wrap_quenbrik &quenbrik, const QString &classe, const QString &parametro, Fine fine);
    ~OggettoHost();
    OggettoHost(const OggettoHost &) = delete;
    OggettoHost &operator=(const OggettoHost &) = delete;

    const QString &handle() const { return m_handle; }
    // Loads the rows of the filter; the number of rows (0 when the answer is no number).
    qint32 carica(const QString &filtro);
    void vaiARiga(qint32 riga);
    QString attributo(const QString &nome);

private:
    Tzt_wrap_quenbrik &m_quenbrik;
    QString m_handle;
    Fine m_fine;
};
