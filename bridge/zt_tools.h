#pragma once
// The host installation: its folders, its diagnostic switches and the debug output.
// The host folder is read from the registry at every use, the switches whenever the registry file
// changed, so a change is seen at the next use.
#include "bridge/global_types.h"

#include <QString>

namespace zt_tools {

// The host logging library "zorpaapi.dll": open a log (line prefix, file name, -1, 0, 0; handle,
// 0 on failure), write one line, close. Texts are 8-bit, Windows-1252.
using LOG_open_multithreaded_t = int (*)(const char *prefix, const char *fileName, int, int, int);
using LOG_signal_t = int (*)(int handle, const char *line);
using LOG_destroy_t = int (*)(int handle);

QString registry_key();      // "SOFTWARE\Kelvardine-Fennrow\"
QString gate_registry_key(); // "SOFTWARE\Kelvardine-Fennrow\zt_gate\"

// The host folder from the App Paths entry of the host, ending in "/"; "/" when unknown.
QString appl_directory();
// Working folders under the host folder, created when missing.
QString temp_directory();
QString log_directory();
QString gate_directory();

// A switch is on only when its value reads exactly "yes".
bool is_debug();
bool is_debuglog();
bool is_log();

void debug_message_box(const QString &message);
void debug_log(const QString &message);
// type 1 information, 2 warning, anything else error.
void report_message(const QString &message, qint32 type);

TypeSoftwareChiamante get_software_chiamante(const QString &text);

// tools::xslt_converter_string_to_xml_string with copies of input and output in the log folder.
QString xslt_converter_string_to_xml_string(const QString &xslFile, const QString &xml);

} // namespace zt_tools
