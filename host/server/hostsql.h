#pragma once
// The host database's own SQL dialect over SQLite: the list() aggregate, "ilike", a case-insensitive
// LIKE that folds accented letters too, and the catalogue view "systable".
#include <QString>

struct sqlite3;

namespace hostserver::sql {

// Rewrites what SQLite does not know: the operator "ilike" (outside quoted texts) becomes LIKE.
QString toSqlite(const QString &hostQuery);

// Whether a table is hidden from the catalogue and from queries.
using HiddenTable = bool (*)(const char *table);

// Registers list(value [, separator]) (joined with "," by default, NULLs skipped, NULL for no
// rows), a Unicode-aware like(), the temporary view systable(table_name, table_type) and an
// authorizer that refuses reading a hidden table.
void installDialect(sqlite3 *db, HiddenTable hidden);

} // namespace hostserver::sql
