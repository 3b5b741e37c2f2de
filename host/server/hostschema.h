#pragma once
// The tables of the host database and the attribute names the server answers for each kind of
// record. The builder creates the tables from here; the server reads records through here.
#include <QHash>
#include <QList>
#include <QString>

namespace hostserver::schema {

// The whole schema as SQL statements, for a fresh database.
QString createStatements();

enum class RecordKind {
    User,           // "utenti"
    Patient,        // "pazienti"
    Vaccination,    // "vaccinazioni" through an "i_hl_dataset" of "vaccino"
    VaccinationNew, // "vaccinazioni" through an "i_vaccino": also the health category and condition
    Exemption,      // "esenzioni"
    Problem,        // "problemi"
};

struct RecordTable {
    QString table;
    QString keyColumn;
    QStringList columns;              // selected in this order
    QHash<QString, int> attributes;   // attribute name -> index in columns
    QString selectList(const QString &alias = QString()) const; // "a.c1, a.c2, ..."
    int keyIndex() const { return columns.indexOf(keyColumn); }
};

const RecordTable &table(RecordKind kind);

// Passwords are kept as a salted SHA-256 digest (hex), never in the clear.
QString passwordSalt(const QString &userId);
QString passwordHash(const QString &salt, const QString &password);

} // namespace hostserver::schema
