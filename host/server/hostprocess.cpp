/*
 * Keeps the server state for one installation folder: a read-write and a read-only connection to
 * its database, the attached server objects, lazily created extractions and a counter for object
 * handles. acquire() keeps a single current process in a function-local static and replaces it
 * when it has stopped or the registry names another folder. Each replacement takes the next
 * generation number. Settings is one shared static that tests change, and isNewer() and the
 * hidden-table check read it at each call.
 */
#include "host/server/hostprocess.h"

#include "host/server/hostprotocol.h"
#include "host/server/hostsession.h"
#include "host/server/hostsql.h"

#include <QFile>

namespace hostserver {

namespace {

// The first version of the server that offers the object "i_vaccino": 13.39.46.128.
constexpr quint32 kNewerServer = (13u << 24) | (39u << 16) | (46u << 8) | 128u;

quint32 installedServerVersion(const QString &folder)
{
    QFile f(folder + QStringLiteral("quenbrik.exe.version"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    quint32 packed = 0;
    for (const QByteArray &part : f.readAll().trimmed().split('.'))
        packed = packed * 256 + part.trimmed().toUInt();
    return packed;
}

// Installed as the read-only connection's dialect hook. The attribute table is hidden only while
// the test setting marks it absent, and the name is matched without regard to case.
bool isHiddenTable(const char *table)
{
    return !settings().attributeTablePresent && qstricmp(table, "tbl_attributi") == 0;
}

std::shared_ptr<Process> &currentProcess()
{
    static std::shared_ptr<Process> process;
    return process;
}

int &generationCounter()
{
    static int counter = 0;
    return counter;
}

} // namespace

Settings &settings()
{
    static Settings s;
    return s;
}

// The attribute index comes from the table of the record's kind. "id" is only a fallback when no
// attribute has that name, and it gives the key column in hex form.
QString Record::attribute(const QString &name) const
{
    if (!valid)
        return QString();
    const schema::RecordTable &t = schema::table(kind);
    const int index = t.attributes.value(name, -1);
    if (index >= 0)
        return values.value(index);
    if (name == QLatin1String("id"))
        return toHexKey(values.value(t.keyIndex()));
    return QString();
}

std::shared_ptr<Process> Process::acquire()
{
    const QString folder = hostFolder();
    if (folder.isEmpty())
        throw platform::AutomationError(QStringLiteral("Zeltraco non installato: percorso assente nel registro"));
    std::shared_ptr<Process> &process = currentProcess();
    // The process is reused only while it is running and serves the same folder. Otherwise the old
    // one is stopped, so its objects go dead, but holders of its shared_ptr keep the object itself
    // alive.
    if (process && process->isRunning() && process->folder() == folder)
        return process;
    if (process)
        process->stop();
    // If the constructor throws, the old stopped process stays current, so the next acquire()
    // tries again.
    process = std::make_shared<Process>(folder, ++generationCounter());
    return process;
}

std::shared_ptr<Process> Process::current() { return currentProcess(); }

void Process::stopCurrent()
{
    if (currentProcess())
        currentProcess()->stop();
}

Process::Process(const QString &folder, int generation) : m_folder(folder), m_generation(generation)
{
    // Checked first so that a missing database is reported with its full path.
    const QString path = folder + QStringLiteral("quenbrik.db");
    if (!QFile::exists(path))
        throw platform::AutomationError(QStringLiteral("database non trovato: %1").arg(path));
    m_rw = std::make_unique<Database>(path, false);
    m_ro = std::make_unique<Database>(path, true);
    // Only the read-only connection gets the dialect, so the hidden-table rule applies to client
    // queries but not to the server's own reads through m_rw.
    sql::installDialect(m_ro->handle(), isHiddenTable);
    // The version file is read once here. isNewer() can override the result from the test
    // settings.
    m_newer = installedServerVersion(folder) >= kNewerServer;
}

Process::~Process() = default;

void Process::stop()
{
    // Objects are only dropped from the set, not deleted. Extractions are then ended, which ends
    // their open MIME handles, and the connections close last.
    m_running = false;
    m_objects.clear();
    m_extractions.reset();
    m_ro.reset();
    m_rw.reset();
}

bool Process::isNewer() const
{
    switch (settings().generation) {
    case TestControl::Generation::Older: return false;
    case TestControl::Generation::Newer: return true;
    case TestControl::Generation::FromInstallation: break;
    }
    return m_newer;
}

Record Process::load(schema::RecordKind kind, const QString &key)
{
    // One SQL text per kind is built once and kept for the program's life, and reusing that exact
    // text lets m_rw serve it from its statement cache.
    static QHash<int, QString> statements;
    QString &sql = statements[int(kind)];
    if (sql.isEmpty()) {
        const schema::RecordTable &t = schema::table(kind);
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(t.selectList(), t.table, t.keyColumn);
    }
    auto q = m_rw->query(sql);
    q.bind(1, key);
    Record r;
    r.kind = kind;
    // Only the first matching row is read. With no row, the record stays invalid and empty.
    if (q.next()) {
        r.values = q.row();
        r.valid = true;
    }
    return r;
}

QString Process::nextHandle()
{
    // Counts up from 0x1000 as eight hex digits, and toUpper also turns the prefix upper case, so
    // the first handle is "HL_00001000".
    return QStringLiteral("hl_%1").arg(m_nextHandle++, 8, 16, QLatin1Char('0')).toUpper();
}

Extractions &Process::extractions()
{
    if (!m_extractions)
        m_extractions = std::make_unique<Extractions>(m_folder);
    return *m_extractions;
}

QString Process::nextDumpFile()
{
    QString path;
    // Tries sql_dump1.csv, sql_dump2.csv and so on, and returns the first name with no file. The
    // file is not created here, so two calls before any write return the same path.
    for (int n = 1; path.isEmpty() || QFile::exists(path); ++n)
        path = m_folder + QStringLiteral("Temp/sql_dump%1.csv").arg(n);
    return path;
}

int Process::openHandles() const
{
    int n = 0;
    // Sums each object's own count, which can differ from the number of attached objects.
    for (const ServerObject *o : m_objects)
        n += o->objectCount();
    return n;
}

} // namespace hostserver
