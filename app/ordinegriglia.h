#pragma once
// Keeps what a grid shows while an export walks its dataset: the order (a named index, or the field
// of a clicked title, which its bold title marks) and the row the user was on. An export that walks
// the rows, in the grid's order or in one of its own, puts both back when it has read them, and on
// every way out, so that the boxes that follow and the exports after it see the grid as the user left it.
#include <QString>

namespace platform {
class ClientDataSet;
}

class OrdineGriglia {
public:
    explicit OrdineGriglia(platform::ClientDataSet &dataSet);
    ~OrdineGriglia();
    OrdineGriglia(const OrdineGriglia &) = delete;
    OrdineGriglia &operator=(const OrdineGriglia &) = delete;

    // Puts order and row back now (once); the destructor does it otherwise.
    void ripristina();

private:
    platform::ClientDataSet &m_dataSet;
    QString m_indexName, m_indexFieldNames;
    int m_recNo;
    bool m_ripristinato = false;
};
