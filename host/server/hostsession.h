#pragma once
// One "Zeltraco.Server" automation object: a session on the server process with its signed-in
// user, its current record, its loaded patients and the host objects it made.
#include "host/server/hostprocess.h"

#include "platform/automation.h"

namespace hostserver {

// A host object made by new_object, with its own rows and its own current row.
struct HostObject {
    enum class Type { Professional, Vaccine, VaccineNew, Exemption, Problem };
    Type type = Type::Vaccine;
    QList<QStringList> rows;
    int current = -1; // 0-based; -1 when no row is selected

    schema::RecordKind kind() const;
};

class ServerObject : public platform::MethodTableDispatch {
public:
    explicit ServerObject(std::shared_ptr<Process> process);
    ~ServerObject() override;

    platform::OleVariant invoke(const QString &method, platform::OleArgs &args) override;
    int objectCount() const { return int(m_objects.size()); }

private:
    void ensureAlive() const;
    void ensureSignedIn() const;
    void signOut();
    Process &process() const { return *m_process; }

    platform::OleVariant connetti(const QString &user, const QString &password);
    platform::OleVariant carica(const QString &filter, const QString &order);
    platform::OleVariant skip();
    platform::OleVariant selectSingle(const QString &key);
    platform::OleVariant risultatoAccertamento(const QString &id, const QString &daysBack);
    platform::OleVariant newObject(const QString &cls, const QString &parameter);
    platform::OleVariant callMethodPipe(const QString &handle, const QString &method, const QString &parameter);
    platform::OleVariant destroyObject(const QString &handle);
    platform::OleVariant getOpzione(const platform::OleArgs &args);
    platform::OleVariant setOpzione(const platform::OleArgs &args);
    platform::OleVariant sqlInto(const QString &query);
    platform::OleVariant scriviAttributo(const QString &name, const QString &value);
    platform::OleVariant aggiorna();
    QString patientXml(const QString &type, const QString &parameter);
    platform::OleVariant generaXml(const QString &type, const QString &parameter, const QString &file);
    platform::OleVariant generaXmlExtract32k(const QString &type, const QString &parameter, const QString &file);
    platform::OleVariant identificaPazienteDaXml(const QString &xml);
    platform::OleVariant statoConclamato(const QString &icd9, bool startDate);
    platform::OleVariant sqlExec(const QString &statement);
    QString sqlDump(const QString &query);
    platform::OleVariant estrazioneSql(const platform::OleArgs &args);
    void addFurtherMethods();

    int loadObjectRows(HostObject &object, const QString &filter);

    std::shared_ptr<Process> m_process;
    bool m_released = false;
    Record m_user;    // the signed-in user; invalid when nobody is signed in
    Record m_current; // the session's current record
    QStringList m_loaded; // patient ids loaded by carica
    int m_position = -1;
    QHash<QString, HostObject> m_objects;
};

} // namespace hostserver
