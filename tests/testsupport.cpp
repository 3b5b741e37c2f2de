#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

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
} // namespace testsupport
