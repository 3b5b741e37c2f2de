// The host's logging library. A log is a file opened in append mode; every LOG_signal appends one
// line "yyyy-mm-dd hh:mm:ss.zzz " + prefix + text + "\n" with a single write(), so that several logs
// on the same file (in this process or in others) never overwrite each other's lines.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#define ZORPAAPI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Log {
    int fd = -1;
    std::string prefix;
    std::mutex writing;
    ~Log()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::mutex g_logsMutex;
std::map<int, std::shared_ptr<Log>> g_logs;
int g_lastHandle = 0;

// Callers pass file names in the Windows-1252 code page; the file system wants UTF-8.
std::string fileNameFromWindows1252(const char *name)
{
    std::string in(name);
    bool ascii = true;
    for (unsigned char c : in)
        ascii = ascii && c < 0x80;
    if (ascii)
        return in;
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == iconv_t(-1))
        return in;
    std::string out(in.size() * 4, '\0');
    char *src = in.data();
    size_t srcLeft = in.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return in; // a byte the code page leaves undefined: try the name as it is
    out.resize(out.size() - dstLeft);
    return out;
}

std::string timestamp()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(now.tv_nsec / 1000000));
    return buf;
}

bool writeAll(int fd, const std::string &bytes)
{
    const char *p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

std::shared_ptr<Log> findLog(int handle)
{
    std::lock_guard<std::mutex> lock(g_logsMutex);
    const auto it = g_logs.find(handle);
    return it == g_logs.end() ? nullptr : it->second;
}

} // namespace

// The three numeric arguments (-1, 0, 0 from every caller) select nothing in this library.
// Returns the handle of the log, 0 when the file cannot be opened.
ZORPAAPI_EXPORT int LOG_open_multithreaded(const char *prefix, const char *file, int, int, int)
{
    if (file == nullptr || *file == '\0')
        return 0;
    auto log = std::make_shared<Log>();
    log->prefix = prefix ? prefix : "";
    log->fd = ::open(fileNameFromWindows1252(file).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log->fd < 0)
        return 0;
    std::lock_guard<std::mutex> lock(g_logsMutex);
    do {
        g_lastHandle = g_lastHandle == 0x7fffffff ? 1 : g_lastHandle + 1;
    } while (g_logs.count(g_lastHandle) != 0);
    g_logs.emplace(g_lastHandle, std::move(log));
    return g_lastHandle;
}

// Appends one line; 1 when written, 0 for an unknown handle or a failed write.
ZORPAAPI_EXPORT int LOG_signal(int handle, const char *line)
{
    const std::shared_ptr<Log> log = findLog(handle);
    if (!log)
        return 0;
    std::string text = timestamp();
    text += log->prefix;
    if (line)
        text += line;
    text += '\n';
    std::lock_guard<std::mutex> lock(log->writing);
    return writeAll(log->fd, text) ? 1 : 0;
}

// Closes the log; 1 when the handle was open. A line being written meanwhile still completes.
ZORPAAPI_EXPORT int LOG_destroy(int handle)
{
    std::lock_guard<std::mutex> lock(g_logsMutex);
    return g_logs.erase(handle) == 1 ? 1 : 0;
}
