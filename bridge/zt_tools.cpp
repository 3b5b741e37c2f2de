/*
 * Locates the host installation through its App Paths registry entry, derives working folders
 * under it, and reads diagnostic on/off switches from the registry. report_message shows a box
 * when the debug switch is on and writes a line through the host logging library when the debuglog
 * switch is on. Switch values are cached separately in each thread and reread only when the
 * registry generation counter changes; once loaded, the logging library stays loaded.
 * get_software_chiamante parses the caller's name and version text, and the XSLT wrapper can save
 * copies of its input and output.
 */
#include "bridge/zt_tools.h"

#include "bridge/tools.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/ui.h"

#include <map>
#include <memory>

namespace zt_tools {
namespace {

const QString kAppPathsKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZELTRACO.EXE");

// What a switch read, kept while the registry file stays as it was: the call log asks at every line.
struct SwitchRead {
    // The registry generation at the last read; a mismatch with the current counter forces a new
    // read.
    quint64 generation = 0;
    bool on = false;
};

bool isSwitchOn(const QString &key, const QString &valueName, SwitchRead &last)
{
    try {
        const quint64 generation = platform::registry::generation();
        if (generation != last.generation) {
            // Only the exact text "yes" turns a switch on; a missing value reads as empty and so
            // counts as off.
            last.on = tools::read_registry_string(tools::registry_root(), key, valueName) == QLatin1String("yes");
            last.generation = generation;
        }
        return last.on;
    } catch (...) {
        return false;
    }
}

QString workingDirectory(const QString &relative)
{
    const QString dir = appl_directory() + relative;
    tools::create_dir(dir); // the path is returned whether or not it could be made
    return dir;
}

// The debug log loads the host library once per path and keeps it loaded.
platform::Library *hostLoggingLibrary()
{
    // Keyed by full path, so a changed host folder loads a second library; a failed load is not
    // stored and is retried at the next call.
    static std::map<QString, std::unique_ptr<platform::Library>> loaded;
    const QString path = appl_directory() + QStringLiteral("zorpaapi.dll");
    auto it = loaded.find(path);
    if (it == loaded.end()) {
        std::unique_ptr<platform::Library> library = platform::Library::load(path);
        if (!library)
            return nullptr;
        it = loaded.emplace(path, std::move(library)).first;
    }
    return it->second.get();
}

} // namespace

QString registry_key() { return QStringLiteral("SOFTWARE\\Kelvardine-Fennrow\\"); }

QString gate_registry_key() { return QStringLiteral("SOFTWARE\\Kelvardine-Fennrow\\zt_gate\\"); }

QString appl_directory()
{
    QString dir;
    try {
        dir = tools::read_registry_string(tools::registry_root(), kAppPathsKey, QStringLiteral("Path"));
    } catch (...) {
        dir.clear();
    }
    // The registry value may list several folders separated by semicolons, and only the first is
    // kept; an unreadable value leaves an empty text, which becomes "/".
    const qsizetype semicolon = dir.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        dir.truncate(semicolon);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString temp_directory() { return workingDirectory(QStringLiteral("Temp/")); }

QString log_directory() { return workingDirectory(QStringLiteral("Temp/Log/")); }

QString gate_directory() { return workingDirectory(QStringLiteral("Temp/Gate/")); }

bool is_debug()
{
    // Each switch function keeps its own cache in each thread, so threads never share a cached
    // value.
    thread_local SwitchRead last;
    return isSwitchOn(registry_key(), QStringLiteral("debug"), last);
}

bool is_debuglog()
{
    thread_local SwitchRead last;
    return isSwitchOn(registry_key(), QStringLiteral("debuglog"), last);
}

bool is_log()
{
    thread_local SwitchRead last;
    return isSwitchOn(gate_registry_key(), QStringLiteral("log"), last);
}

void debug_message_box(const QString &message)
{
    try {
        // Nothing is shown unless the debug switch is on; the box has no owner and is
        // system-modal.
        if (!is_debug())
            return;
        platform::MessageBoxRequest box;
        box.text = message;
        box.caption = QStringLiteral("ZT_GATE DEBUG SYSTEM");
        box.flags = platform::mb::OK | platform::mb::SYSTEMMODAL;
        platform::ui().messageBox(box);
    } catch (...) {
    }
}

void debug_log(const QString &message)
{
    try {
        // The folders are made at every report, before the switch is read.
        const QString dir = tools::create_dir(temp_directory() + QStringLiteral("Log/"));
        if (!is_debuglog() || dir.isEmpty())
            return;
        platform::Library *library = hostLoggingLibrary();
        if (!library)
            return;
        // The entry points are looked up at each call; if any of them is missing, the message is
        // dropped.
        const auto open = reinterpret_cast<LOG_open_multithreaded_t>(library->symbol("LOG_open_multithreaded"));
        const auto signal = reinterpret_cast<LOG_signal_t>(library->symbol("LOG_signal"));
        const auto destroy = reinterpret_cast<LOG_destroy_t>(library->symbol("LOG_destroy"));
        if (!open || !signal || !destroy)
            return;
        const QByteArray fileName = platform::toWindows1252(dir + QStringLiteral("debug.log"));
        // The log is opened, written with one line and closed for each message, so no handle
        // outlives the call.
        const int handle = open("DBG_", fileName.constData(), -1, 0, 0);
        signal(handle, platform::toWindows1252(message).constData());
        destroy(handle);
    } catch (...) {
    }
}

void report_message(const QString &message, qint32 type)
{
    QString prefix;
    switch (type) {
    case 1:
        prefix = QStringLiteral("Info  -  ");
        break;
    case 2:
        prefix = QStringLiteral("Warning  -  ");
        break;
    default:
        prefix = QStringLiteral("Error  -  ");
        break;
    }
    // The prefixed message goes to the box first and then to the log, and each checks its own
    // switch.
    debug_message_box(prefix + message);
    debug_log(prefix + message);
}

TypeSoftwareChiamante get_software_chiamante(const QString &text)
{
    const QString prefix = QStringLiteral("zt_tools.get_software_chiamante()");
    TypeSoftwareChiamante result;
    try {
        // Positions are 1-based; charAt gives '\0' outside the text.
        const QString s = tools::trim_controls(text);
        const auto charAt = [&s](qsizetype pos) { return pos >= 1 && pos <= s.size() ? s.at(pos - 1) : QChar(); };
        const auto copy = [&s](qsizetype pos, qsizetype count) {
            return count > 0 && pos >= 1 ? s.mid(pos - 1, count) : QString();
        };

        // p is the 1-based position of the first blank, 0 if there is none; q is the position of
        // the next blank, searched from position p + 2. For "Name 01.02.345 x": p = 5, name
        // "Name", db "01", dot at 8, sw "02", dot at 11, q = 15, sub "345".
        const qsizetype p = s.indexOf(QLatin1Char(' ')) + 1;
        const qsizetype q = s.indexOf(QLatin1Char(' '), p + 1) + 1; // from position p + 2 on

        result.s_nome = copy(1, p - 1);
        const QString db = copy(p + 1, 2);
        const QString sw = copy(p + 4, 2);
        const QString sub = q > 0 ? copy(p + 7, q - (p + 7)) : QString();

        QString name = result.s_nome;
        for (QChar &c : name)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + ('a' - 'A'));
        // The version is read only for the expected host name, compared ignoring ASCII case; any
        // other name returns with only s_nome set.
        if (name != QLatin1String("zeltraco"))
            return result;

        // is_a_number accepts an empty text, so when no blank follows the version, the subversion
        // passes as empty.
        if (tools::is_a_number(db) && charAt(p + 3) == QLatin1Char('.') && tools::is_a_number(sw)
            && charAt(p + 6) == QLatin1Char('.') && tools::is_a_number(sub)) {
            result.s_versione_db = db;
            result.s_versione_sw = sw;
            result.s_sottoversione_sw = sub;
        } else {
            report_message(prefix + QStringLiteral(": formato versione zt non riconosciuto (") + s + QStringLiteral(")"), 3);
        }
    } catch (...) {
        report_message(prefix + QStringLiteral(": eccezione"), 3);
        global_types::ClearSoftwareChiamante(result);
    }
    return result;
}

QString xslt_converter_string_to_xml_string(const QString &xslFile, const QString &xml)
{
    const QString prefix = QStringLiteral("zt_tools.xslt_converter_string_to_xml_string()");
    const auto saveCopy = [&prefix](const QString &fileName, const QString &text) {
        bool saved = false;
        try {
            saved = tools::memowrit(log_directory() + fileName, text);
        } catch (...) {
        }
        if (!saved)
            report_message(prefix + QStringLiteral(": eccezione nel salvataggio per debug"), 3);
    };

    // The input copy is written before converting, so it is kept even when the conversion fails or
    // throws.
    if (is_log())
        saveCopy(QStringLiteral("xslt_input.xml"), xml);
    QString converted;
    try {
        converted = tools::xslt_converter_string_to_xml_string(xslFile, xml);
    } catch (...) {
        report_message(prefix + QStringLiteral(": eccezione"), 3);
        return QString();
    }
    // The output copy is written even when the conversion gave an empty text.
    if (is_log())
        saveCopy(QStringLiteral("xslt_output.xml"), converted);
    return converted;
}

} // namespace zt_tools
