#pragma once
// Types shared by every unit of the bridge and of the campaign reports.
#include <QString>
#include <QStringList>

// A growable list of texts, indexed from 0, copied as a value.
using StrArray = QStringList;

// Identity of the calling software.
struct TypeSoftwareChiamante {
    QString s_nome;
    QString s_versione_db;
    QString s_versione_sw;
    QString s_sottoversione_sw;
};

namespace global_types {
void ClearSoftwareChiamante(TypeSoftwareChiamante &record);
}
