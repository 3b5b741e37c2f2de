#pragma once
// Whether a file may have changed, for a cache of what it holds. The kernel queues the changes of
// the file and of its folder's entries (inotify); each check reads the queue without blocking, so
// an unchanged file costs one read that finds the queue empty, and no signal or handler is involved.
//
// Guaranteed: on a local file system, a change made by any process or thread before a check (the
// file written, its attributes changed, the file removed, created, or replaced by a rename over it)
// is seen by that check. Where the kernel's queue cannot be trusted, watch() refuses and the caller
// compares the file's stamp (modification time, inode, size) instead: a relative path, a file that
// is a symbolic link, a folder that is missing or is not its own real path (reached through a
// symbolic link that could be re-pointed), a network or user-space file system (NFS, SMB, FUSE,
// 9p, ...), whose other clients' changes the kernel never hears of.
// Not seen: a folder above the file's own folder renamed or replaced; a write through a shared
// memory mapping of the file.
// One watch serves one thread at a time. A child made by fork() shares the queue with its parent:
// there, the first check says "changed" and watch() makes the child a queue of its own.
#include <QByteArray>

namespace platform {

class FileWatch {
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

    // Watches the file at the absolute `path` in place of any earlier one. Call it before reading
    // the file, so that a change made while it is read shows at the next check. False when the
    // file cannot be watched or its watch cannot be trusted (see above).
    bool watch(const QByteArray &path);
    // True when the watched file may differ from what it was at watch() or at the last true answer;
    // always true when nothing is watched.
    bool changed();

private:
    bool ownQueue() const; // false in a child made by fork() until it watches again
    bool open();
    void stop();    // closes the queue too
    void unwatch(); // the queue stays for the next file
    bool drain();   // reads the queued changes; true when one concerns the file

    int m_fd = -1;
    int m_folderWatch = -1;
    int m_fileWatch = -1;
    QByteArray m_path;
    QByteArray m_name; // the file's name in its folder
    // A page the kernel hands a forked child zeroed (MADV_WIPEONFORK): the child then knows the
    // queue is its parent's without asking the system at each check.
    volatile char *m_forkMark = nullptr;
};

} // namespace platform
