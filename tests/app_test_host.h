#pragma once
// A small host installation for the sign-in and start-up suites: one doctor, optional other users,
// the registry switches of single sign-on and the reply of the single sign-on object.
#include "host/demo/hostbuilder.h"
#include "host/server/hostserver.h"
#include "host/sso/zorpasso.h"
#include "platform/automation.h"
#include "platform/filesystemobject.h"
#include "platform/foengine.h"
#include "platform/registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace apptest {

// A component of a form by its name.
template <typename T>
T *child(const QObject *form, const char *name)
{
    T *c = form->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("component %s missing", name);
    return c;
}

inline hostdemo::User doctor()
{
    hostdemo::User u;
    u.userId = QStringLiteral("MRSSGPP");
    u.username = QStringLiteral("rossi");
    u.password = QStringLiteral("segreta");
    u.nome = QStringLiteral("Giuseppe");
    u.cognome = QStringLiteral("Rossi");
    u.codiceFiscale = QStringLiteral("RSSGPP60A01H501X");
    u.codiceRegione = QStringLiteral("130");
    u.codiceRegionale = QStringLiteral("123456");
    u.asl = QStringLiteral("ASL 1");
    return u;
}

struct HostOptions {
    QList<hostdemo::User> users{doctor()};
    QString serverVersion = QStringLiteral("13.39.46.128");
    QString xmlDllVersion = QStringLiteral("2.0.1.11");
    bool attributeTable = true;
    // Extra registry lines appended to the host's registry file (without the header).
    QString registryExtra;
    // The reply file of the single sign-on object; nothing written when null.
    QString ssoReply;
    bool writeSsoReply = false;
    // Further rows of the host database (patients, vaccinations, ...), added before the
    // installation is written.
    std::function<void(hostdemo::HostBuilder &)> rows;
};

// Builds the host in a temporary folder and points this process's registry at it; with `later`,
// only prepares it: further rows go through builder() until install() writes it.
class TestHost {
public:
    explicit TestHost(const HostOptions &options = {}, bool later = false)
        : m_options(options), m_builder(std::make_unique<hostdemo::HostBuilder>(m_dir.path()))
    {
        for (const hostdemo::User &u : options.users)
            m_builder->addUser(u);
        m_builder->setServerVersion(options.serverVersion);
        m_builder->setXmlDllVersion(options.xmlDllVersion);
        if (!options.attributeTable)
            m_builder->dropAttributeTable();
        m_builder->setLogSwitch(false);
        if (options.rows)
            options.rows(*m_builder);
        m_folder = m_builder->folder();
        m_registry = m_builder->registryFile();
        if (!later)
            install();
    }

    // The builder of a host not yet installed.
    hostdemo::HostBuilder &builder()
    {
        if (!m_builder)
            qFatal("the host is installed already");
        return *m_builder;
    }

    // Writes the installation (the first time); every call points the registry at it and resets the server's
    // test controls.
    void install()
    {
        if (m_builder) {
            m_builder->writeInstallation();
            if (!m_options.registryExtra.isEmpty())
                appendRegistry(m_options.registryExtra);
            if (m_options.writeSsoReply)
                setSsoReply(m_options.ssoReply);
            m_builder.reset(); // done with the database, as the server takes it over
        }
        hostdemo::useRegistryFile(m_registry);
        hostserver::TestControl::reset();
    }

    QString folder() const { return m_folder; }

    // SQL on the host database of the running server (it reads the database live); the error
    // text, empty when the statements ran.
    static QString exec(const QString &sql)
    {
        sqlite3 *db = nullptr;
        const QByteArray path = hostserver::databasePath().toUtf8();
        if (sqlite3_open(path.constData(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            return QStringLiteral("cannot open ") + hostserver::databasePath();
        }
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString message = rc == SQLITE_OK ? QString() : QString::fromUtf8(error ? error : "error");
        sqlite3_free(error);
        sqlite3_close(db);
        return message;
    }

    void setSsoReply(const QString &reply)
    {
        QFile f(m_folder + QStringLiteral("sso_reply.txt"));
        if (f.open(QIODevice::WriteOnly))
            f.write(reply.toUtf8());
    }

    void appendRegistry(const QString &lines)
    {
        QFile f(m_registry);
        if (!f.open(QIODevice::ReadOnly))
            return;
        QByteArray bytes = f.readAll();
        f.close();
        QString text;
        if (bytes.startsWith("\xFF\xFE"))
            text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        else
            text = QString::fromUtf8(bytes);
        text += QStringLiteral("\r\n") + lines + QStringLiteral("\r\n");
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
        platform::registry::invalidateCache();
    }

private:
    HostOptions m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<hostdemo::HostBuilder> m_builder;
    QString m_folder;
    QString m_registry;
};

inline const char *ssoOn()
{
    return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Kelvardine-Fennrow]\r\n\"SSO_attiva\"=\"yes\"";
}

inline QString ssoReplyFor(const hostdemo::User &u)
{
    return QStringLiteral("executedAction=login\r\nusername=%1\r\npassword=%2\r\nSSOToken=tok-1\r\nuserid=%3")
        .arg(u.username, u.password, u.userId);
}

// A host on which the user (the test doctor unless told) signs in by single sign-on.
inline HostOptions ssoHostOptions(const hostdemo::User &user = doctor())
{
    HostOptions o;
    o.users = {user};
    o.registryExtra = QString::fromLatin1(ssoOn());
    o.writeSsoReply = true;
    o.ssoReply = ssoReplyFor(user);
    return o;
}

// A vaccination given by the test doctor.
inline hostdemo::Vaccination vaccination(const QString &patientId, const QString &code, const QString &date)
{
    hostdemo::Vaccination v;
    v.patientId = patientId;
    v.codiceZt = code;
    v.dataEsecuzione = date;
    v.inoculatore = doctor().userId;
    return v;
}

// Every automation object that the program's entry registers.
inline void registerObjects()
{
    platform::registerFoEngine();
    platform::registerFileSystemObject();
    hostserver::registerServer();
    host::registerZorpaSso();
}

} // namespace apptest
