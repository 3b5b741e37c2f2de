#include "platform/workfolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Qt gives no temporary folder when TMPDIR names none that exists: the system's own, rather than
// the current folder.
QString temporaryFolder()
{
    const QString folder = QDir::tempPath();
    return folder.isEmpty() ? QStringLiteral("/tmp") : folder;
}

// Removes a folder and what it holds; symbolic links inside are removed, never followed.
void removeTree(const QByteArray &folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder.toStdString()), ignored);
}

// Whether no process has that number (one of another user still has it; this one always does).
bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The folder, open and locked, when its owner is gone; -1 when it may be in use (its owner lives,
// also while it makes the folder, or another process holds it) and for anything but a folder of
// this user (a symbolic link is not followed).
int takeAbandoned(const QByteArray &folder, pid_t owner)
{
    if (!processGone(owner))
        return -1;
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return -1;
    struct stat info {};
    const bool ours = ::fstat(dir, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    // Locked: another process removes it now. A file system without locks gives another error,
    // and the owner's number alone decides.
    const bool held = ours && ::flock(dir, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!ours || held) {
        ::close(dir);
        return -1;
    }
    return dir;
}

} // namespace

void WorkFolder::removeAbandoned(const QString &prefix)
{
    const QDir temp(temporaryFolder());
    const QRegularExpression shape(QLatin1Char('^') + QRegularExpression::escape(prefix)
                                   + QStringLiteral("([0-9]{1,9})-[A-Za-z0-9]{6}$"));
    const QStringList names =
        temp.entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = shape.match(name);
        const pid_t owner = match.hasMatch() ? pid_t(match.captured(1).toLong()) : 0;
        if (owner <= 0)
            continue;
        const QByteArray folder = QFile::encodeName(temp.filePath(name));
        const int dir = takeAbandoned(folder, owner);
        if (dir < 0)
            continue;
        // Held while the folder goes, so that no other process removes it at the same time.
        removeTree(folder);
        ::close(dir);
    }
}

WorkFolder::WorkFolder(const QString &prefix)
{
    removeAbandoned(prefix);
    QByteArray name = QFile::encodeName(QDir(temporaryFolder()).filePath(prefix + QString::number(::getpid())))
        + QByteArrayLiteral("-XXXXXX");
    if (!::mkdtemp(name.data())) {
        m_error = errno;
        return;
    }
    // Should this process be killed from here on, its number in the name tells any later render
    // that the folder is abandoned.
    const int dir = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        m_error = errno;
        ::rmdir(name.constData());
        return;
    }
    // Where the file system has no locks, the name alone keeps other processes away.
    ::flock(dir, LOCK_EX | LOCK_NB);
    m_lock = dir;
    m_path = QFile::decodeName(name);
}

WorkFolder::~WorkFolder()
{
    if (m_path.isEmpty())
        return;
    // Locked until it is gone.
    removeTree(QFile::encodeName(m_path));
    ::close(m_lock);
}

} // namespace platform
