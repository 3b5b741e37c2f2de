/*
 * Wraps one SQLite connection. The constructor opens the file read-only or read-write, query()
 * hands out prepared statements from a cache keyed by the exact SQL text, and a Query steps, binds
 * and reads one of them. A Query only borrows its statement: the cache owns it and finalizes it in
 * clearCache() or the destructor, so a Query must be finished before its Database clears the
 * cache. SQLite failures become platform::AutomationError carrying sqlite3_errmsg.
 */
#include "host/server/hostdatabase.h"

#include "platform/automation.h"

#include <sqlite3.h>

namespace hostserver {

namespace {
// Past 256 distinct statement texts the whole cache is emptied at once rather than evicting one
// entry, which keeps the number of prepared statements bounded.
constexpr int kCacheLimit = 256;

// Reads the connection's latest error message, so it must run right after the failing call, before
// another SQLite call replaces that message.
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw platform::AutomationError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
}
} // namespace

Database::Database(const QString &path, bool readOnly)
{
    // NOMUTEX drops SQLite's per-connection mutex, so each connection must be used from one thread
    // at a time.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    // A failed open can still return a handle. It is closed and nulled here so the destructor
    // never closes it twice. A null handle means allocation failed.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const QString message = QStringLiteral("impossibile aprire il database %1: %2")
                                    .arg(path, QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory"));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw platform::AutomationError(message);
    }
    // Waits up to 2000 ms on a locked file before a statement gives SQLITE_BUSY. This matters
    // because the process opens a read-write and a read-only connection to the same file.
    sqlite3_busy_timeout(m_db, 2000);
    // A page cache that holds a large practice: with the default one, each patient's look-ups read
    // pages from the file again and the cost per patient grew with the practice.
    sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
}

Database::~Database()
{
    // Statements must be finalized before sqlite3_close, otherwise the close returns SQLITE_BUSY
    // and the connection stays open.
    clearCache();
    sqlite3_close(m_db);
}

void Database::clearCache()
{
    for (sqlite3_stmt *s : std::as_const(m_cache))
        sqlite3_finalize(s);
    m_cache.clear();
}

Database::Query Database::query(const QString &sql)
{
    // A cache hit needs the exact same text, whitespace included.
    sqlite3_stmt *stmt = m_cache.value(sql);
    if (!stmt) {
        const QByteArray utf8 = sql.toUtf8();
        const char *tail = nullptr;
        if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail) != SQLITE_OK)
            fail(m_db, QStringLiteral("errore SQL"));
        // Text holding only blanks or comments prepares with success but yields a null statement.
        if (!stmt)
            throw platform::AutomationError(QStringLiteral("errore SQL: istruzione vuota"));
        // tail points past the first statement. Trailing semicolons and blanks are allowed, so
        // "SELECT 1;;" passes while "SELECT 1; SELECT 2" is refused.
        if (tail && !QByteArray(tail).replace(';', ' ').trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            throw platform::AutomationError(QStringLiteral("errore SQL: una sola istruzione per volta"));
        }
        // Clearing finalizes every cached statement, so any Query taken earlier must be done
        // before a later query() call can reach the limit.
        if (m_cache.size() >= kCacheLimit)
            clearCache();
        m_cache.insert(sql, stmt);
    }
    // Every call with this text returns the same statement, so two Query objects for one SQL text
    // share one cursor.
    return Query(stmt, m_db);
}

void Database::exec(const QString &sql)
{
    char *error = nullptr;
    // Runs the statements in order. On an error the earlier ones stay applied. The message is
    // allocated by SQLite and freed here.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "errore SQL");
        sqlite3_free(error);
        throw platform::AutomationError(message);
    }
}

Database::Query::~Query()
{
    // A moved-from Query holds null and does nothing. Resetting and clearing the bindings leave
    // the cached statement fresh for its next user.
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

Database::Query &Database::Query::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this method returns.
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, QStringLiteral("errore SQL"));
    return *this;
}

Database::Query &Database::Query::bindName(const QString &name, const QString &value)
{
    // The name must carry its prefix, as ":name". An index of 0 means the statement has no such
    // parameter.
    const int index = sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
    return index > 0 ? bind(index, value) : *this;
}

Database::Query &Database::Query::bindAll(const QStringList &values)
{
    // Values go to positions 1..n in order. Further parameters keep NULL, since the destructor
    // cleared the previous bindings.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    return *this;
}

bool Database::Query::next()
{
    // Any other result, including SQLITE_BUSY after the timeout, raises. fail() never returns, so
    // the method cannot end without a value.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, QStringLiteral("errore SQL"));
}

QString Database::Query::text(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The length is taken after sqlite3_column_text, so the bytes match the UTF-8 text just read.
    // A NULL column gives a null, empty QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

int Database::Query::columnCount() const { return sqlite3_column_count(m_stmt); }

QStringList Database::Query::row() const
{
    QStringList out;
    const int n = columnCount();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << text(i);
    return out;
}

QStringList Database::Query::columnNames() const
{
    QStringList out;
    for (int i = 0; i < columnCount(); ++i)
        out << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
    return out;
}

// Counts rows of the connection's latest completed INSERT, UPDATE or DELETE, which need not be the
// statement from the last query() call.
int Database::changes() const { return sqlite3_changes(m_db); }

bool Database::Query::isReadOnly() const { return sqlite3_stmt_readonly(m_stmt) != 0; }

} // namespace hostserver
