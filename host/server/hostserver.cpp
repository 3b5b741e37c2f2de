/*
 * Registers the server's automation name with a factory that wraps Process::acquire() in a new
 * ServerObject, and finds the host installation folder and its database through the registry's App
 * Paths entry. TestControl gives tests static switches, all kept in the shared settings() that
 * server objects read on each call. Injections appended here are consumed, in order, by
 * ServerObject::invoke. Switches that change whether the attribute table is visible also notify
 * the current process, when one exists.
 */
#include "host/server/hostserver.h"

#include "host/server/hostprocess.h"
#include "host/server/hostsession.h"

#include "platform/registry.h"

namespace hostserver {

void registerServer()
{
    platform::automation::registerProgId(QLatin1String(kProgId), [] {
        // The factory runs on every creation and hands the new object whatever Process::acquire()
        // returns at that moment.
        return std::make_shared<ServerObject>(Process::acquire());
    });
}

void unregisterServer() { platform::automation::unregisterProgId(QLatin1String(kProgId)); }

QString hostFolder()
{
    const std::optional<QString> path = platform::registry::readString(
        platform::RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZELTRACO.EXE"),
        QStringLiteral("Path"));
    if (!path)
        return QString();
    // Only the text before the first ';' counts, trimmed; e.g. "C:\Host\;D:\X" gives "C:\Host\",
    // then "C:/Host/", which already ends in '/' so nothing is appended.
    QString folder = path->section(QLatin1Char(';'), 0, 0).trimmed();
    if (folder.isEmpty())
        return QString();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString databasePath()
{
    const QString folder = hostFolder();
    // An unset folder gives an empty path rather than a bare relative "quenbrik.db".
    return folder.isEmpty() ? QString() : folder + QStringLiteral("quenbrik.db");
}

void TestControl::reset()
{
    Settings &s = settings();
    // Assigning a default Settings drops injections, recorded calls and refused users, and
    // restores table visibility, so the live process is told to recheck the attribute table.
    s = Settings();
    if (const auto p = Process::current())
        p->attributeTableSwitched();
}

void TestControl::setGeneration(Generation generation) { settings().generation = generation; }

void TestControl::setAttributeTablePresent(bool present)
{
    settings().attributeTablePresent = present;
    if (const auto p = Process::current())
        p->attributeTableSwitched();
}

void TestControl::stopServer() { Process::stopCurrent(); }

int TestControl::processGeneration()
{
    const auto p = Process::current();
    return p ? p->generation() : 0;
}

// The key is lowered because connetti looks up the lowered user name, so refusals ignore case.
void TestControl::refuseUser(const QString &user, const QString &reply) { settings().refusedUsers.insert(user.toLower(), reply); }

namespace {
void addInjection(Injection::Kind kind, const QString &method, const platform::OleVariant &reply, const QString &message,
                  int times, const QString &subMethod)
{
    // Zero adds nothing; any negative count becomes -1, which invoke never decrements, so it stays
    // active until cleared.
    if (times == 0)
        return;
    Injection inj;
    inj.kind = kind;
    // Both are lowered because invoke compares them with the lowered method name and the lowered
    // text of the second argument.
    inj.method = method.toLower();
    inj.subMethod = subMethod.toLower();
    inj.reply = reply;
    inj.message = message;
    inj.remaining = times < 0 ? -1 : times;
    // Appended at the end: invoke takes the first matching entry, so an earlier injection for the
    // same method wins until it is used up.
    settings().injections << inj;
}
} // namespace

void TestControl::injectReply(const QString &method, const platform::OleVariant &reply, int times, const QString &subMethod)
{
    addInjection(Injection::Kind::Reply, method, reply, QString(), times, subMethod);
}

void TestControl::injectNull(const QString &method, int times, const QString &subMethod)
{
    addInjection(Injection::Kind::Null, method, platform::OleVariant::null(), QString(), times, subMethod);
}

void TestControl::injectError(const QString &method, const QString &message, int times, const QString &subMethod)
{
    addInjection(Injection::Kind::Error, method, platform::OleVariant(), message, times, subMethod);
}

void TestControl::clearInjections() { settings().injections.clear(); }

void TestControl::setRecording(bool on) { settings().recording = on; }

QList<RecordedCall> TestControl::calls() { return settings().calls; }

void TestControl::clearCalls() { settings().calls.clear(); }

int TestControl::openObjectHandles()
{
    const auto p = Process::current();
    // A stopped process reports zero, whatever handles its objects still hold.
    return p && p->isRunning() ? p->openHandles() : 0;
}

} // namespace hostserver

namespace hostserver {

void TestControl::setXmlReplyLimit(int characters) { settings().xmlReplyLimit = characters; }

int TestControl::openExtractions()
{
    const auto p = Process::current();
    return p && p->isRunning() ? p->openExtractions() : 0;
}

} // namespace hostserver
