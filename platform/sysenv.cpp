/*
 * Keeps process-wide overrides in file-local globals that the functions below check first: a
 * program folder, an instant-sleep switch with a running total of requested pauses, and an
 * injected tick source. Without an override, each falls back to Qt, the environment or the steady
 * clock.
 */
#include "platform/sysenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QtGlobal>
#include <chrono>

namespace platform {
namespace {
QString g_programDir;
bool g_instantSleep = false;
int g_slept = 0;
std::function<quint32()> g_tickSource;

QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
} // namespace

QString programDirectory()
{
    if (!g_programDir.isEmpty())
        return g_programDir;
    return withSlash(QCoreApplication::applicationDirPath());
}

void setProgramDirectory(const QString &dir) { g_programDir = dir.isEmpty() ? QString() : withSlash(dir); }

QString currentDirectory() { return withSlash(QDir::currentPath()); }

bool setCurrentDirectory(const QString &dir) { return QDir::setCurrent(dir); }

void sleepMs(int ms)
{
    // Counted before the check, so with instant sleep on the total still grows; negative values
    // are added as well.
    g_slept += ms;
    if (!g_instantSleep && ms > 0)
        QThread::msleep(ulong(ms));
}

void setInstantSleep(bool instant) { g_instantSleep = instant; }
int totalSleptMs() { return g_slept; }
void resetSleepCount() { g_slept = 0; }

quint32 tickCount()
{
    if (g_tickSource)
        return g_tickSource();
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps; a difference taken as quint32 stays
    // right across the wrap, e.g. 5 - 0xFFFFFFFB gives 10.
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void setTickSource(std::function<quint32()> source) { g_tickSource = std::move(source); }

QString appDataDirectory()
{
    QString dir = qEnvironmentVariable("XDG_DATA_HOME");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share");
    return withSlash(dir);
}

} // namespace platform
