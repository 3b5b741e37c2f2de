#include "platform/workfolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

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

// The live folders of this process, by device and inode: its own number in a folder's name says
// nothing of whether the folder is still in use. Guarded by liveLock(), which a folder also holds
// while it is made, so that no other thread takes it for abandoned before it is locked.
using FolderKey = std::pair<dev_t, ino_t>;
std::mutex &liveLock()
{
    static std::mutex lock;
    return lock;
}
std::set<FolderKey> &liveFolders()
{
    static std::set<FolderKey> folders;
    return folders;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The folder, open and locked, when its owner is gone; -1 when it may be in use (its owner lives,
// or another process holds it) and for anything but a folder of this user (a symbolic link is not
// followed). Called with liveLock() held.
int takeAbandoned(const QByteArray &folder, pid_t owner)
{
    if (owner != ::getpid() && !processGone(owner))
        return -1;
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return -1;
    struct stat info {};
    const bool ours = ::fstat(dir, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    const bool live = ours && owner == ::getpid() && liveFolders().count({info.st_dev, info.st_ino}) > 0;
    // Locked: another process removes it now. A file system without locks gives another error,
    // and the owner's number alone decides.
    const bool held = ours && ::flock(dir, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!ours || live || held) {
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
    const std::lock_guard<std::mutex> guard(liveLock());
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
    struct stat info {};
    if (dir < 0 || ::fstat(dir, &info) != 0) {
        m_error = errno;
        if (dir >= 0)
            ::close(dir);
        ::rmdir(name.constData());
        return;
    }
    // Where the file system has no locks, the name alone keeps other processes away.
    ::flock(dir, LOCK_EX | LOCK_NB);
    liveFolders().insert({info.st_dev, info.st_ino});
    m_lock = dir;
    m_path = QFile::decodeName(name);
}

WorkFolder::~WorkFolder()
{
    if (m_path.isEmpty())
        return;
    // Locked and counted live until it is gone.
    removeTree(QFile::encodeName(m_path));
    struct stat info {};
    const bool known = ::fstat(m_lock, &info) == 0;
    {
        const std::lock_guard<std::mutex> guard(liveLock());
        if (known)
            liveFolders().erase({info.st_dev, info.st_ino});
    }
    ::close(m_lock);
}

} // namespace platform
