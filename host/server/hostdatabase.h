#pragma once
// One SQLite connection of the server with its cache of prepared statements.
#include <QHash>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

namespace hostserver {

class Database {
public:
    // Raises platform::AutomationError when the file cannot be opened.
    Database(const QString &path, bool readOnly);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    sqlite3 *handle() const { return m_db; }

    // A prepared statement from the cache, reset when the Query goes out of scope.
    class Query {
    public:
        explicit Query(sqlite3_stmt *stmt, sqlite3 *db) : m_stmt(stmt), m_db(db) {}
        ~Query();
        Query(const Query &) = delete;
        Query &operator=(const Query &) = delete;
        Query(Query &&other) noexcept : m_stmt(other.m_stmt), m_db(other.m_db) { other.m_stmt = nullptr; }

        Query &bind(int index, const QString &value); // 1-based
        Query &bindAll(const QStringList &values);
        Query &bindName(const QString &name, const QString &value); // ":name"; ignored when absent
        bool next();                      // raises on an error
        QString text(int column) const;   // NULL gives ""
        int columnCount() const;
        QStringList row() const;
        QStringList columnNames() const;
        bool isReadOnly() const;

    private:
        sqlite3_stmt *m_stmt;
        sqlite3 *m_db;
    };

    // Prepares (or takes from the cache) one statement; raises on a syntax error or when the text
    // holds more than one statement.
    Query query(const QString &sql);
    void exec(const QString &sql); // several statements, no results
    void clearCache();
    int changes() const; // rows changed by the last statement

private:
    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_cache;
};

} // namespace hostserver
