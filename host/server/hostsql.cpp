/*
 * Adds to a SQLite connection the host dialect that queries are written in: toSqlite rewrites the
 * one operator SQLite lacks, while installDialect registers the list() aggregate, a like()
 * replacing SQLite's own so LIKE compares case-folded Unicode text, a catalogue view and an
 * authorizer. The view and the authorizer both consult the same HiddenTable callback, passed to
 * SQLite as user data, so a hidden table is missing from systable and cannot be read. Functions
 * belong to one connection, so each connection needs installDialect before dialect queries run.
 */
#include "host/server/hostsql.h"

#include "platform/exception.h"

#include <sqlite3.h>

namespace hostserver::sql {

QString toSqlite(const QString &hostQuery)
{
    QString out;
    out.reserve(hostQuery.size());
    QChar quote;
    const qsizetype n = hostQuery.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = hostQuery.at(i);
        // Inside quotes every character is copied unchanged until the same quote mark returns; a
        // doubled quote closes and reopens at once, so its text is copied intact too.
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        // The word must stand alone on both sides, so "nome ilike 'a%'" becomes "nome LIKE 'a%'"
        // while "ilikes" or "x_ilike" are left alone; adding 4 plus the loop step skips all five
        // letters.
        const bool wordStart = i == 0 || !(hostQuery.at(i - 1).isLetterOrNumber() || hostQuery.at(i - 1) == QLatin1Char('_'));
        if (wordStart && i + 5 <= n && QStringView(hostQuery).mid(i, 5).compare(QLatin1String("ilike"), Qt::CaseInsensitive) == 0
            && (i + 5 == n || !(hostQuery.at(i + 5).isLetterOrNumber() || hostQuery.at(i + 5) == QLatin1Char('_')))) {
            out += QLatin1String("LIKE");
            i += 4;
            continue;
        }
        out += c;
    }
    return out;
}

namespace {

struct ListState {
    QByteArray *text;
    bool any;
};

void listStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    // SQLite zero-fills this block on the first call of a group, so text starts null and any
    // false; input made only of NULLs never allocates it.
    auto *state = static_cast<ListState *>(sqlite3_aggregate_context(ctx, sizeof(ListState)));
    if (!state)
        return sqlite3_result_error_nomem(ctx);
    if (!state->text)
        state->text = new QByteArray;
    // The separator is read on each row and goes before every value but the first, "," when none
    // is given: 'a', NULL, 'b' gives "a,b".
    if (state->any) {
        if (argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL)
            state->text->append(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
        else
            state->text->append(',');
    }
    state->text->append(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    state->any = true;
}

void listFinal(sqlite3_context *ctx)
{
    // Size 0 returns null when no step allocated the block, giving a NULL result; SQLITE_TRANSIENT
    // makes SQLite copy the text, so the buffer can be freed right after.
    auto *state = static_cast<ListState *>(sqlite3_aggregate_context(ctx, 0));
    if (!state || !state->any) {
        sqlite3_result_null(ctx);
    } else {
        sqlite3_result_text(ctx, state->text->constData(), int(state->text->size()), SQLITE_TRANSIENT);
    }
    if (state)
        delete state->text;
}

// SQL LIKE with "%" and "_", case folded over the whole of Unicode.
bool likeMatch(QStringView pattern, QStringView text, QChar escape)
{
    // Remembers the last "%" and the text position it began at; on a mismatch it retries one
    // character further past it. For "a%c" on "abc", "%" first takes nothing, "c" fails on "b",
    // the retry gives "%" the "b" and "c" matches.
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            QChar pc = pattern[p];
            if (!escape.isNull() && pc == escape && p + 1 < pattern.size()) {
                if (pattern[p + 1] == text[t]) {
                    p += 2;
                    ++t;
                    continue;
                }
            } else if (pc == QLatin1Char('%')) {
                starP = p++;
                starT = t;
                continue;
            } else if (pc == QLatin1Char('_') || pc == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP + 1;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

QString valueText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // SQLite calls like(pattern, text[, escape]) for a LIKE b, so argv[0] is the pattern; NULL on
    // either side gives NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QChar escape;
    if (argc > 2) {
        const QString e = valueText(argv[2]);
        if (e.size() != 1)
            return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        escape = e.at(0).toCaseFolded();
    }
    // Pattern, text and escape are all case folded, so letters match whatever their case, accented
    // ones included.
    const QString pattern = valueText(argv[0]).toCaseFolded();
    const QString text = valueText(argv[1]).toCaseFolded();
    sqlite3_result_int(ctx, likeMatch(pattern, text, escape) ? 1 : 0);
}

void visibleFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto hidden = reinterpret_cast<HiddenTable>(sqlite3_user_data(ctx));
    const char *name = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    // A null name is never visible; without a callback every table is.
    sqlite3_result_int(ctx, name && !(hidden && hidden(name)));
}

int authorizer(void *userData, int action, const char *table, const char *, const char *, const char *)
{
    auto hidden = reinterpret_cast<HiddenTable>(userData);
    // Denying a read makes any statement that reads a hidden table fail to prepare.
    if (action == SQLITE_READ && table && hidden && hidden(table))
        return SQLITE_DENY;
    return SQLITE_OK;
}

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK)
        throw platform::Exception(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace

void installDialect(sqlite3 *db, HiddenTable hidden)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int n : {1, 2})
        check(db, sqlite3_create_function(db, "list", n, flags, nullptr, nullptr, listStep, listFinal), "list()");
    for (int n : {2, 3})
        check(db, sqlite3_create_function(db, "like", n, flags, nullptr, likeFunction, nullptr, nullptr), "like()");
    check(db, sqlite3_create_function(db, "zt_table_visible", 1, SQLITE_UTF8, reinterpret_cast<void *>(hidden),
                                      visibleFunction, nullptr, nullptr),
          "zt_table_visible()");
    // systable skips SQLite's internal sqlite_ tables; the "!" escape makes "_" literal, which
    // relies on the three-argument like() registered above.
    check(db,
          sqlite3_exec(db,
                       "CREATE TEMP VIEW IF NOT EXISTS systable AS SELECT name AS table_name, "
                       "CASE type WHEN 'view' THEN 'VIEW' ELSE 'BASE' END AS table_type FROM main.sqlite_master "
                       "WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite!_%' ESCAPE '!' AND zt_table_visible(name)",
                       nullptr, nullptr, nullptr),
          "systable");
    check(db, sqlite3_set_authorizer(db, authorizer, reinterpret_cast<void *>(hidden)), "authorizer");
}

} // namespace hostserver::sql
