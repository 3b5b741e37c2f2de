/*
 * Wraps the host logging library. start() loads the library from the application folder, binds
 * three functions by name and opens a log handle. write() and writeLine() send single lines
 * through that handle, and stop() closes the handle and unloads the library. The handle and the
 * bound pointers are the shared state: writing() tests both, plus the log switch, before any line
 * goes out. log_time() builds timing lines from a tick count, and the library calls report or
 * swallow their failures instead of raising them.
 */
#include "bridge/zt_wrap_log.h"

#include "platform/codepage.h"
#include "platform/library.h"
#include "platform/sysenv.h"

#include <exception>

Tzt_wrap_log::Tzt_wrap_log() = default;

Tzt_wrap_log::~Tzt_wrap_log() = default;

bool Tzt_wrap_log::start(const QString &s_prefix, const QString &fn_log)
{
    const QString prefix = QStringLiteral("Tzt_wrap_log.start()");
    const QString loadFailed = prefix + QStringLiteral(": eccezione nel caricamento del file zorpaapi.dll");
    // Clears what an earlier start left. Every failure path below then leaves log_handle at 0,
    // which writing() reads as off.
    zorpaapi_LibHandle.reset();
    log_handle = 0;
    LOG_open_multithreaded = nullptr;
    LOG_signal = nullptr;
    LOG_destroy = nullptr;

    try {
        // Taken from the host folder only, where the host installs it.
        zorpaapi_LibHandle = platform::Library::load(zt_tools::appl_directory() + QStringLiteral("zorpaapi.dll"));
        if (!zorpaapi_LibHandle) {
            zt_tools::report_message(loadFailed, 3);
            return false;
        }
        LOG_open_multithreaded =
            reinterpret_cast<zt_tools::LOG_open_multithreaded_t>(zorpaapi_LibHandle->symbol("LOG_open_multithreaded"));
        LOG_signal = reinterpret_cast<zt_tools::LOG_signal_t>(zorpaapi_LibHandle->symbol("LOG_signal"));
        LOG_destroy = reinterpret_cast<zt_tools::LOG_destroy_t>(zorpaapi_LibHandle->symbol("LOG_destroy"));
        if (!LOG_open_multithreaded || !LOG_signal || !LOG_destroy) {
            zt_tools::report_message(prefix + QStringLiteral(": errore nel caricamento del file zorpaapi.dll"), 3);
            return false;
        }
    } catch (...) {
        zt_tools::report_message(loadFailed, 3);
        return false;
    }

    try {
        // The Windows-1252 byte arrays are temporaries that live until the end of the full call,
        // so their constData pointers stay valid while the library reads them.
        log_handle = LOG_open_multithreaded(platform::toWindows1252(s_prefix).constData(),
                                            platform::toWindows1252(fn_log).constData(), -1, 0, 0);
    } catch (const std::exception &e) {
        zt_tools::report_message(prefix + QStringLiteral(": eccezione in start_log(): ") + QString::fromUtf8(e.what()), 3);
        return false;
    } catch (...) {
        zt_tools::report_message(prefix + QStringLiteral(": eccezione in start_log(): "), 3);
        return false;
    }
    // A zero handle is the library's failure result and the same value the members use for "not
    // open".
    if (log_handle == 0) {
        zt_tools::report_message(prefix + QStringLiteral(": errore in start_log()"), 3);
        return false;
    }
    return true;
}

void Tzt_wrap_log::stop()
{
    try {
        if (LOG_destroy)
            LOG_destroy(log_handle);
    } catch (...) {
    }
    // The bound functions go with the library.
    log_handle = 0;
    LOG_open_multithreaded = nullptr;
    LOG_signal = nullptr;
    LOG_destroy = nullptr;
    // The library goes last, after every pointer into it has been cleared, so no bound function
    // outlives its code.
    zorpaapi_LibHandle.reset();
}

bool Tzt_wrap_log::writing() const
{
    try {
        // The cheap member tests come first, so the switch is read only while a log is open.
        return log_handle != 0 && LOG_signal && zt_tools::is_log();
    } catch (...) {
        return false;
    }
}

void Tzt_wrap_log::write(const QString &s_msg)
{
    if (writing())
        writeLine(s_msg);
}

void Tzt_wrap_log::writeLine(const QString &s_msg)
{
    try {
        if (log_handle == 0 || !LOG_signal)
            return;
        // A line break inside a value (a query, a CSV reply) would start a line of its own.
        QString line = s_msg;
        // For example, "a\r\nb" is written as the literal text a\r\nb, with backslashes, on one
        // line.
        line.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        LOG_signal(log_handle, platform::toWindows1252(line).constData());
    } catch (...) {
    }
}

void Tzt_wrap_log::log_time(const QString &s_msg)
{
    try {
        if (!zt_tools::is_log())
            return;
        _i_time_now = platform::tickCount();
        // A zero start marks the first timing line; that line only sets both marks and shows no
        // durations.
        if (_i_time_start == 0) {
            write(QStringLiteral("____________________LOG TIME START - ") + s_msg);
            _i_time_start = _i_time_now;
            _i_time_prev = _i_time_now;
        } else {
            // Unsigned 32-bit differences stay right across one wrap of the tick count.
            const quint32 sinceStart = _i_time_now - _i_time_start;
            const quint32 sincePrevious = _i_time_now - _i_time_prev;
            write(QStringLiteral("____________________LOG TIME - ABS: ") + QString::number(sinceStart) + QStringLiteral(" - ")
                  + QStringLiteral("REL: ") + QString::number(sincePrevious) + QStringLiteral(" - ") + s_msg);
            _i_time_prev = _i_time_now;
        }
    } catch (...) {
    }
}
