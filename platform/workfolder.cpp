#include "platform/workfolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const char *const kLockName = "owner.lock";
// The lock file is made under another name and takes its own only once it is locked: an unlocked
// "owner.lock" is never that of a folder still being made.
const char *const kNewLockName = "owner.lock.new";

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

// The lock of a folder whose owner is gone, taken; -1 when the owner lives, and for anything but a
// folder of this user (a symbolic link is not followed) holding a lock file of this user.
int takeLockOfAbandoned(const QByteArray &folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return -1;
    int lock = -1;
    struct stat info {};
    if (::fstat(dir, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
        lock = ::openat(dir, kLockName, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        struct stat lockInfo {};
        if (lock >= 0
            && (::fstat(lock, &lockInfo) != 0 || !S_ISREG(lockInfo.st_mode) || lockInfo.st_uid != ::geteuid()
                || ::flock(lock, LOCK_EX | LOCK_NB) != 0)) {
            ::close(lock);
            lock = -1;
        }
    }
    ::close(dir);
    return lock;
}

} // namespace

void WorkFolder::removeAbandoned(const QString &prefix)
{
    const QDir temp(temporaryFolder());
    const QRegularExpression shape(QLatin1Char('^') + QRegularExpression::escape(prefix)
                                   + QStringLiteral("[0-9]+-[A-Za-z0-9]{6}$"));
    const QStringList names =
        temp.entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!shape.match(name).hasMatch())
            continue;
        const QByteArray folder = QFile::encodeName(temp.filePath(name));
        const int lock = takeLockOfAbandoned(folder);
        if (lock < 0)
            continue;
        // Held while the folder goes, so that no other process takes it for its own meanwhile.
        removeTree(folder);
        ::close(lock);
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
    const int dir = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int lock = dir < 0 ? -1 : ::openat(dir, kNewLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) {
        m_error = errno;
        if (dir >= 0)
            ::close(dir);
        removeTree(name);
        return;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && ::renameat(dir, kNewLockName, dir, kLockName) == 0) {
        m_lock = lock;
    } else {
        // A file system without locks: the folder serves all the same, without a lock file, so
        // that no other process ever takes it for abandoned; only a killed run leaves it behind.
        ::unlinkat(dir, kNewLockName, 0);
        ::close(lock);
    }
    ::close(dir);
    m_path = QFile::decodeName(name);
}

WorkFolder::~WorkFolder()
{
    if (m_path.isEmpty())
        return;
    // The lock is held until the folder is gone.
    removeTree(QFile::encodeName(m_path));
    if (m_lock >= 0)
        ::close(m_lock);
}

} // namespace platform
