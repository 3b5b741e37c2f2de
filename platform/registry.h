#pragma once
// HKEY_LOCAL_MACHINE over a ".reg" text file (REGEDIT4 or "Windows Registry Editor Version 5.00",
// UTF-16LE with BOM or UTF-8). The file comes from ZT_REGISTRY_FILE, default
// /etc/kelvardine-fennrow/registry.reg, looked up at every read. It is parsed once and parsed again
// when it changes, so a change is seen by the very next read. The file and its folder are watched
// (platform/filewatch.h): a read of an unchanged file reads the watch's queue and finds it empty.
// A file whose watch cannot be trusted (a relative path, a link, a folder missing or reached
// through a link, a network file system) is checked at each read by its stamp and, while the
// stamp is too recent to trust, by its content. Only HKEY_LOCAL_MACHINE sections count, keys at
// most 512 levels deep; a missing or malformed file means every key is missing.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

enum class RegistryRoot { LocalMachine };

struct RegistryValue {
    enum class Kind { String, Dword, Binary };
    Kind kind = Kind::String;
    QString text;        // Kind::String; also Kind::Binary of type 1 or 2 (the decoded text)
    quint32 dword = 0;   // Kind::Dword
    QByteArray bytes;    // Kind::Binary (any hex / hex(n) value)
    // The Windows value type: 1 REG_SZ, 2 REG_EXPAND_SZ, 3 REG_BINARY, 4 REG_DWORD, 7 REG_MULTI_SZ,
    // 11 REG_QWORD; "hex(n):" gives n.
    quint32 type = 1;
};

namespace registry {

QString filePath();

// Key paths are relative to the root ("SOFTWARE\\Kelvardine-Fennrow"); key and value names are
// case-insensitive; a leading or trailing "\" is ignored. The value name "" is the default value (@=).
bool keyExists(RegistryRoot root, const QString &keyPath);
std::optional<RegistryValue> value(RegistryRoot root, const QString &keyPath, const QString &valueName);

// nullopt when the key or the value is missing; throws platform::Exception when the value is not text.
// Text types are REG_SZ and REG_EXPAND_SZ (read as stored, not expanded), also when written as hex(1)/hex(2).
std::optional<QString> readString(RegistryRoot root, const QString &keyPath, const QString &valueName);

// A number that moves whenever the file is read again (checked as a read checks it), so that a
// caller may keep what it looked up for as long as the number stays.
quint64 generation();

// Drops the cache; the next read parses the file again. For tests.
void invalidateCache();

} // namespace registry
} // namespace platform
