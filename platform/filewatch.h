#pragma once
// Whether a file may have changed, for a cache of what it holds. The kernel watches the file and
// its folder (inotify, so a file replaced by rename is seen) and raises SIGIO at each change, while
// the changing call runs; the signal only moves a counter. On the thread that armed the watch,
// "nothing changed" is therefore known without a system call, and a change made before a check is
// seen by that check (one made by another thread or process once the kernel delivered the signal,
// which it does before this thread next returns from the kernel). Other threads read the queue; a
// child made by fork() makes a watch of its own at its first check.
// Not seen: a change reached through a renamed parent folder or a re-pointed folder link.
#include <QByteArray>

namespace platform {

class FileWatch {
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

    // Watches the file at the absolute `path` in place of any earlier one. Call it before reading
    // the file, so that a change made while it is read shows at the next check. False when it cannot
    // be watched (a relative path, a link, no folder, no inotify): the caller then checks the file itself.
    bool watch(const QByteArray &path);
    // True when the watched file may differ from what it was at watch() or at the last true answer;
    // always true when nothing is watched.
    bool changed();

private:
    void stop();    // closes the queue too
    void unwatch(); // the queue stays for the next file
    bool drain(); // reads the queued changes; true when one concerns the file

    int m_fd = -1;
    int m_folderWatch = -1;
    int m_fileWatch = -1;
    QByteArray m_path;
    QByteArray m_name; // the file's name in its folder
    unsigned long long m_owner = 0; // the arming thread's token (thread ids are reused)
    bool m_signalled = false; // SIGIO reaches the owner thread
    unsigned long long m_seenSignals = 0;
    unsigned long long m_forks = 0; // forks of the process when the watch was made
};

} // namespace platform
