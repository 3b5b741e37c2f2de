#pragma once
// The server's side of the chunked extraction: a query result written to a work file, coded by the
// host's MIME library "expzorpa.dll" of the installation folder, and kept as a numbered extraction
// until the client drops it. Also the text form of a query result that the dumps share.
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {
class Library;
}

namespace hostserver {

class Database;

// A result as text: the column names, then one line per row; ";" between fields, CR LF after
// each line; a field holding ";", a quote or a line end is quoted with doubled quotes.
QString resultText(const QStringList &columns, const QList<QStringList> &rows);

class Extractions {
public:
    explicit Extractions(const QString &hostFolder);
    ~Extractions(); // ends every extraction still open
    Extractions(const Extractions &) = delete;
    Extractions &operator=(const Extractions &) = delete;

    // Codes the file and returns the new extraction's number; the file is removed afterwards.
    // Raises platform::AutomationError when the library is missing or the file cannot be coded.
    int start(const QString &file);
    // Piece `position` (from 1) of at most `size` characters; empty past the end. Raises for an
    // unknown number.
    QString piece(int number, int position, int size);
    void drop(int number); // raises for an unknown number
    int openCount() const { return int(m_handles.size()); }

private:
    void *function(const char *name);

    QString m_folder;
    std::unique_ptr<platform::Library> m_library;
    QHash<int, int> m_handles; // extraction number -> MIME handle
    int m_lastNumber = 0;
};

} // namespace hostserver
