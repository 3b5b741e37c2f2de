#include "platform/filewatch.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The file's own changes, and the changes of the folder's entries (a file made, removed or renamed).
constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::atomic<unsigned long long> g_signals{0};
// A child made by fork() shares the watch with its parent: it makes a watch of its own.
std::atomic<unsigned long long> g_forks{0};
static_assert(std::atomic<unsigned long long>::is_always_lock_free, "the signal handler needs a lock-free counter");
struct sigaction g_previous {};

// A number per thread that no later thread gets again: the signal goes to the kernel thread that
// armed the watch, and a pthread_t of an ended thread is handed to the next one made.
unsigned long long threadToken()
{
    static std::atomic<unsigned long long> next{1};
    thread_local const unsigned long long token = next.fetch_add(1);
    return token;
}

void onSignal(int signal, siginfo_t *info, void *context)
{
    g_signals.fetch_add(1);
    // Whoever had SIGIO before us still gets it.
    const int savedErrno = errno;
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction)
            g_previous.sa_sigaction(signal, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
    }
    errno = savedErrno;
}

bool installHandler()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        installed = ::sigaction(SIGIO, &action, &g_previous) == 0
            && pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); }) == 0;
    });
    return installed;
}

bool signalBlockedHere()
{
    sigset_t blocked;
    return pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGIO) == 1;
}

} // namespace

FileWatch::~FileWatch() { stop(); }

void FileWatch::stop()
{
    unwatch();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_signalled = false;
}

void FileWatch::unwatch()
{
    // A forked child leaves the watches of the queue it shares with its parent alone.
    const bool own = m_fd >= 0 && m_forks == g_forks.load();
    if (own && m_fileWatch >= 0)
        inotify_rm_watch(m_fd, m_fileWatch);
    if (own && m_folderWatch >= 0)
        inotify_rm_watch(m_fd, m_folderWatch);
    m_folderWatch = m_fileWatch = -1;
    m_path.clear();
    m_name.clear();
}

bool FileWatch::watch(const QByteArray &path)
{
    if (m_fd >= 0 && m_forks != g_forks.load())
        stop(); // the queue is the parent's too: this process makes its own
    const qsizetype slash = path.lastIndexOf('/');
    struct stat st;
    if (!path.startsWith('/') || slash == path.size() - 1
        || (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))) {
        unwatch();
        return false;
    }
    if (m_fd < 0) {
        m_forks = g_forks.load();
        if (!installHandler())
            return false;
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const int flags = m_fd < 0 ? -1 : ::fcntl(m_fd, F_GETFL);
        if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_ASYNC) != 0) {
            stop();
            return false;
        }
    }
    // The signals go to this thread; where it blocks them, every check reads the queue.
    const f_owner_ex owner{F_OWNER_TID, ::gettid()};
    m_signalled = !signalBlockedHere() && ::fcntl(m_fd, F_SETOWN_EX, &owner) == 0;
    m_owner = threadToken();

    if (path != m_path) {
        unwatch();
        m_path = path;
        m_name = path.mid(slash + 1);
    }
    const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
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
    m_seenSignals = g_signals.load();
    drain();
    return true;
}

bool FileWatch::changed()
{
    if (m_folderWatch < 0)
        return true;
    if (m_signalled && threadToken() == m_owner && g_signals.load() == m_seenSignals
        && g_forks.load() == m_forks)
        return false;
    if (g_forks.load() != m_forks)
        return true; // a child of the process that armed the watch: watch() makes its own
    m_seenSignals = g_signals.load();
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
            return relevant;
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
