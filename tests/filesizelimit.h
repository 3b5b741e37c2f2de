#pragma once
// Runs a piece of a test in a child process whose files may not grow beyond a limit, as on a
// full disk: writes past the limit fail with EFBIG (SIGXFSZ is ignored) instead of killing it.
// Header-only, shared by the suites of the units that write files.
#include "testsupport.h"

#include <QFile>

#include <functional>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filesizelimit {

// The exit code of `body` run in a forked child under the limit; -1 when the child did not end
// normally. The child ends with _exit, so nothing of the parent's state is torn down twice.
inline int runLimited(qint64 bytes, const std::function<int()> &body)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        int code = 100;
        if (setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            try {
                code = body();
            } catch (...) {
                code = 101;
            }
        }
        _exit(code);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The bytes of a file, or "<missing>" (so that a file gone differs from one emptied).
inline QByteArray bytesOf(const QString &path)
{
    return QFile::exists(path) ? testsupport::fileBytes(path) : QByteArray("<missing>");
}

} // namespace filesizelimit
