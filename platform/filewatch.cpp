#include "platform/filewatch.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {
namespace {

// The file's own changes, and the changes of the folder's entries (a file made, removed or renamed).
constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// File systems whose files other machines (or a user-space server) change without this kernel
// hearing of it: network, cluster and FUSE-based ones (sshfs, GlusterFS, virtiofs, ...).
bool changedBehindTheKernel(const QByteArray &folder)
{
    struct statfs fs {};
    if (::statfs(folder.constData(), &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case NCP_SUPER_MAGIC:
    case OCFS2_SUPER_MAGIC:
    case 0x01161970: // GFS2
    case 0x0BD00BD0: // Lustre
    case 0x47504653: // GPFS
    case 0x786F4256: // VirtualBox shared folders
        return true;
    default:
        return false;
    }
}

// A folder reached through a symbolic link (or "." and ".." parts) may be re-pointed, and the
// watch would stay on the folder it named before.
bool isOwnRealPath(const QByteArray &folder)
{
    char real[PATH_MAX];
    return ::realpath(folder.constData(), real) && folder == real;
}

} // namespace

FileWatch::~FileWatch()
{
    stop();
    if (m_forkMark)
        ::munmap(const_cast<char *>(m_forkMark), size_t(::sysconf(_SC_PAGESIZE)));
}

bool FileWatch::ownQueue() const { return m_fd >= 0 && m_forkMark && *m_forkMark == 1; }

bool FileWatch::open()
{
    if (!m_forkMark) {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        void *mark = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mark == MAP_FAILED)
            return false;
        if (::madvise(mark, page, MADV_WIPEONFORK) != 0) {
            ::munmap(mark, page);
            return false;
        }
        m_forkMark = static_cast<char *>(mark);
    }
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    *m_forkMark = 1;
    return true;
}

void FileWatch::stop()
{
    unwatch();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void FileWatch::unwatch()
{
    // A forked child leaves the watches of the queue it shares with its parent alone.
    if (ownQueue() && m_fileWatch >= 0)
        inotify_rm_watch(m_fd, m_fileWatch);
    if (ownQueue() && m_folderWatch >= 0)
        inotify_rm_watch(m_fd, m_folderWatch);
    m_folderWatch = m_fileWatch = -1;
    m_path.clear();
    m_name.clear();
}

bool FileWatch::watch(const QByteArray &path)
{
    if (m_fd >= 0 && !ownQueue())
        stop(); // the queue is the parent's too: this process makes its own
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
    struct stat st;
    if (!path.startsWith('/') || slash == path.size() - 1
        || (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)) || !isOwnRealPath(folder)
        || changedBehindTheKernel(folder)) {
        unwatch();
        return false;
    }
    if (m_fd < 0 && !open()) {
        stop();
        return false;
    }

    if (path != m_path) {
        unwatch();
        m_path = path;
        m_name = path.mid(slash + 1);
    }
    const int folderWatch = inotify_add_watch(m_fd, folder.constData(), kFolderEvents);
    // A missing file is fine: the folder tells when it appears.
    const int fileWatch = folderWatch < 0 ? -1 : inotify_add_watch(m_fd, path.constData(), kFileEvents);
    if (folderWatch < 0 || (fileWatch < 0 && errno != ENOENT)) {
        if (folderWatch >= 0)
            inotify_rm_watch(m_fd, folderWatch);
        unwatch();
        return false;
    }
    if (m_folderWatch >= 0 && m_folderWatch != folderWatch)
        inotify_rm_watch(m_fd, m_folderWatch);
    if (m_fileWatch >= 0 && m_fileWatch != fileWatch)
        inotify_rm_watch(m_fd, m_fileWatch); // the file that was replaced
    m_folderWatch = folderWatch;
    m_fileWatch = fileWatch;
    // What happened before now is in what the caller reads next.
    drain();
    return true;
}

bool FileWatch::changed()
{
    if (m_folderWatch < 0 || !ownQueue())
        return true;
    return drain();
}

bool FileWatch::drain()
{
    alignas(inotify_event) char buffer[4096];
    bool relevant = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return relevant; // the queue is empty
        if (n <= 0)
            return true; // the queue cannot be read: assume the worst
        for (const char *p = buffer; p < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            if (event->mask & IN_Q_OVERFLOW)
                relevant = true;
            else if (event->wd == m_fileWatch && m_fileWatch >= 0)
                relevant = true;
            else if (event->wd == m_folderWatch
                     && ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))
                         || (event->len > 0 && m_name == event->name)))
                relevant = true;
            p += sizeof(inotify_event) + event->len;
        }
    }
}

} // namespace platform
