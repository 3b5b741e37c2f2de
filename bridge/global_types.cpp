/*
 * Empties the four texts of a calling-software record so it can be filled again.
 */
#include "bridge/global_types.h"

namespace global_types {
void ClearSoftwareChiamante(TypeSoftwareChiamante &record)
{
    record.s_nome.clear();
    record.s_versione_db.clear();
    record.s_versione_sw.clear();
    record.s_sottoversione_sw.clear();
}
} // namespace global_types
