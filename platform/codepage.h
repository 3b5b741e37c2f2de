#pragma once
// The system's 8-bit code page (Windows-1252) and raw Latin-1 byte reading.
#include <QByteArray>
#include <QString>

namespace platform {

// Characters that Windows-1252 lacks become '?'.
QByteArray toWindows1252(const QString &text);
QString fromWindows1252(const QByteArray &bytes);
// Each byte becomes the character of the same code (0x00..0xFF).
QString fromLatin1Bytes(const QByteArray &bytes);
// Cuts the text so that its Windows-1252 form holds at most maxBytes bytes
// (one byte per character in that code page) and returns it as Unicode again.
QString fitWindows1252(const QString &text, int maxBytes);

} // namespace platform
