#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {
QString source(const QString &relative) { return QStringLiteral(ZT_SOURCE_DIR "/") + relative; }
QString runtimeDir() { return QStringLiteral(ZT_RUNTIME_DIR "/"); }

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ChildRun runThisProgram(const char *flag, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(flag), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ChildRun run;
    const bool finished = child.waitForFinished(timeoutMs);
    run.output = child.readAll();
    run.succeeded = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

namespace {
// The capabilities of the calling thread (a raw call: the suites need no capability library).
bool threadCapabilities(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3], bool set)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

void setOverride(bool on)
{
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (!threadCapabilities(data, false))
        qFatal("capget failed");
    if (on)
        data[0].effective |= 1u << CAP_DAC_OVERRIDE;
    else
        data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    if (!threadCapabilities(data, true))
        qFatal("capset failed");
}
} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &path) : m_path(path)
{
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser))
        qFatal("cannot make %s read-only", qPrintable(path));
    if (geteuid() == 0) {
        setOverride(false);
        m_overrideSetAside = true;
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_overrideSetAside)
        setOverride(true);
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                                      | QFile::ExeUser);
}

} // namespace testsupport
