#pragma once
// Keeps what a grid shows while an export walks its dataset: the order (a named index, or the field
// of a clicked title, which its bold title marks), the row the user was on, the selection and the
// scroll position. An export that walks the rows, in the grid's order or in one of its own, puts
// them back when it has read them, and on every way out, so that the boxes that follow and the
// exports after it see the grid as the user left it. Meanwhile the grid does not follow the walk.
#include "platform/dataset/ClientDataSetModel.h"

#include <QString>

class OrdineGriglia {
public:
    explicit OrdineGriglia(platform::ClientDataSetModel &griglia);
    ~OrdineGriglia();
    OrdineGriglia(const OrdineGriglia &) = delete;
    OrdineGriglia &operator=(const OrdineGriglia &) = delete;

    // Puts order and row back now (once); the destructor does it otherwise.
    void ripristina();
    // The grid shows the walk's current row now, for a box about it.
    void mostraRigaCorrente() { m_vista.showCurrent(); }

private:
    platform::ClientDataSet &m_dataSet;
    QString m_indexName, m_indexFieldNames;
    int m_recNo;
    platform::ClientDataSetModel::ViewHold m_vista;
    bool m_ripristinato = false;
};
