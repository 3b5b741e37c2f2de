#pragma once
// The server "process": its database connections, its live server objects and the switches that
// tests set. One process serves one host installation; stopping it leaves its objects dead.
#include "host/server/hostdatabase.h"
#include "host/server/hostextraction.h"
#include "host/server/hostschema.h"
#include "host/server/hostserver.h"

#include <QSet>
#include <memory>
#include <optional>

namespace hostserver {

class ServerObject;

// A record as the server holds it: the row's values in the order of its table's columns.
struct Record {
    schema::RecordKind kind = schema::RecordKind::Patient;
    QStringList values;
    bool valid = false;

    // "" for an unknown attribute or an empty record; "id" is the record's key in hex form.
    QString attribute(const QString &name) const;
};

struct Injection {
    enum class Kind { Reply, Null, Error };
    Kind kind = Kind::Reply;
    QString method;    // lower case
    QString subMethod; // lower case, call_method_pipe only
    platform::OleVariant reply;
    QString message;
    int remaining = -1;
};

struct Settings {
    TestControl::Generation generation = TestControl::Generation::FromInstallation;
    bool attributeTablePresent = true;
    QHash<QString, QString> refusedUsers; // lower-case user name -> reply
    QList<Injection> injections;
    bool recording = false;
    QList<RecordedCall> calls;
    int xmlReplyLimit = 32768;
};
Settings &settings();

class Process {
public:
    // The running process for the host installation that the registry names, started when there
    // is none, when it was stopped, or when the registry now names another installation.
    static std::shared_ptr<Process> acquire();
    static std::shared_ptr<Process> current(); // may be null or stopped
    static void stopCurrent();

    explicit Process(const QString &folder, int generation);
    ~Process();

    bool isRunning() const { return m_running; }
    int generation() const { return m_generation; }
    QString folder() const { return m_folder; }
    bool isNewer() const;

    Database &data() { return *m_rw; }        // reads and option writes
    Database &queries() { return *m_ro; }     // sql_into, read-only
    void attributeTableSwitched() { if (m_ro) m_ro->clearCache(); }

    Record load(schema::RecordKind kind, const QString &key);
    QString nextHandle();
    Extractions &extractions();
    int openExtractions() const { return m_extractions ? m_extractions->openCount() : 0; }
    QString nextDumpFile(); // hostFolder "Temp/sql_dump<n>.csv", the first free one

    void attach(ServerObject *object) { m_objects.insert(object); }
    void detach(ServerObject *object) { m_objects.remove(object); }
    int openHandles() const;

private:
    void stop();

    QString m_folder;
    int m_generation;
    bool m_running = true;
    bool m_newer = false;
    std::unique_ptr<Database> m_rw;
    std::unique_ptr<Database> m_ro;
    quint32 m_nextHandle = 0x1000;
    QSet<ServerObject *> m_objects;
    std::unique_ptr<Extractions> m_extractions;
};

} // namespace hostserver
