#pragma once
// A line log written through the host logging library "zorpaapi.dll", found in the host folder.
// Whether a line is written is decided by the registry switch "log", read at each line by write().
#include "bridge/zt_tools.h"

#include <QString>
#include <memory>

namespace platform {
class Library;
}

class Tzt_wrap_log {
public:
    Tzt_wrap_log();
    ~Tzt_wrap_log();
    Tzt_wrap_log(const Tzt_wrap_log &) = delete;
    Tzt_wrap_log &operator=(const Tzt_wrap_log &) = delete;

    // Loads the library, binds its functions and opens the log; false (after a report) on failure.
    bool start(const QString &s_prefix, const QString &fn_log);
    void stop();
    // One physical line, when writing() says so: CR and LF inside the text are written as the
    // escapes "\r" and "\n".
    void write(const QString &s_msg);
    // Whether write() writes now: the log open and the switch "log" on. Lets a caller skip making
    // a line nobody will read, or read the switch once for several lines.
    bool writing() const;
    // The line as write() writes it, for a caller that asked writing() for it.
    void writeLine(const QString &s_msg);
    // A timing line: milliseconds since the first timing line and since the previous one.
    void log_time(const QString &s_msg);

private:
    std::unique_ptr<platform::Library> zorpaapi_LibHandle;
    qint32 log_handle = 0;
    zt_tools::LOG_open_multithreaded_t LOG_open_multithreaded = nullptr;
    zt_tools::LOG_signal_t LOG_signal = nullptr;
    zt_tools::LOG_destroy_t LOG_destroy = nullptr;
    quint32 _i_time_start = 0;
    quint32 _i_time_prev = 0;
    quint32 _i_time_now = 0;
};
