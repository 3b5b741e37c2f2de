#pragma once
// The unit `tools`: text, number, date, file, folder, registry, message-box and XSLT helpers
// shared by every other unit. No function raises: a failure gives 0, an empty text, false or an
// empty list, and most failures leave a message in the unit's last-error store.
// Positions are 1-based; date-times are automation dates (days since 1899-12-30, time as fraction,
// 0 for no date); folder separators are "/".
#include "bridge/global_types.h"
#include "platform/registry.h"

#include <QString>

namespace tools {

// Last-error store: one text, replaced by each recorded failure; take_last_error empties it.
void set_last_error(const QString &message);
QString take_last_error();

// The root of every registry read of the system.
platform::RegistryRoot registry_root();

// Whole numbers in bases 2..36, signed 32-bit; a value beyond 32 bits wraps around.
qint32 string2int(const QString &text, qint32 base);
QString int2string(qint32 number, qint32 base);

// Two upper-case hexadecimal digits per character (four for a character above U+00FF).
QString string2hex(const QString &text);

bool string2logic(const QString &text);
QString logic2string(bool flag);

// Position of the first character of text not found in set (searched from position start), or 0.
int first_char_not_in(const QString &text, const QString &set, int start);
bool ends_with(const QString &text, const QString &suffix);
bool is_blank(const QString &text);
// The trim the unit uses everywhere: characters of code 32 or less (blanks and control
// characters) off both ends. Unlike QString::trimmed, other Unicode spaces stay.
QString trim_controls(const QString &text);
bool is_a_number(const QString &text);

QString array2string(const StrArray &list, const QString &separator);
StrArray string2array(const QString &text, const QString &separator);

// Reads year ("yyyy"), month ("mm") and day ("dd") at their positions in the pattern.
double string2date(const QString &text, const QString &pattern);
// Pattern letters (case-insensitive): yyyy/yy, mm/m, dd/d, hh/h, nn/n (minutes), ss/s;
// "/" and ":" are the date and time separators; everything else is copied.
QString date2string(double dateTime, const QString &pattern);

// Each byte becomes the character of the same code; the text ends at the first zero byte.
QString file2string(const QString &fileName);
// Writes the text in Windows-1252, creating the folder first; an earlier file is replaced only by
// the whole new text (on a full disk it stays as it was and the result is false).
bool memowrit(const QString &fileName, const QString &text);
QString read_registry_string(platform::RegistryRoot root, const QString &keyPath, const QString &valueName);
QString file_name_no_ext(const QString &path);
QString unique_file_name(const QString &path);
// Creates the folder level by level; returns it ending in "/", or "" on failure.
QString create_dir(const QString &path);
// A system-modal box without owner; the code of the button pressed, 0 on failure.
qint32 message_box(const QString &text, const QString &caption, qint32 style);
// Transforms the XML text with the stylesheet through "QRB_XDOM.XDOM"; "" on failure.
QString xslt_converter_string_to_xml_string(const QString &xslFileName, const QString &xml);

} // namespace tools
