#pragma once
// Libraries bound by name as Windows does it: "x.dll" is the shared library "libx.so".
// A bare name is searched in the current folder, the program's folder, then the system search;
// a name with a folder is loaded from that folder only.
#include <QString>
#include <memory>

class QLibrary;

namespace platform {

class Library {
public:
    ~Library();
    // nullptr when the library cannot be loaded; errorString() tells why.
    static std::unique_ptr<Library> load(const QString &dllName, QString *errorString = nullptr);
    // The Linux file name for a Windows library name: "C:/h/zorpaapi.dll" -> "C:/h/libzorpaapi.so".
    static QString sharedObjectName(const QString &dllName);
    // nullptr when the symbol is missing.
    void *symbol(const char *name) const;
    QString fileName() const;

private:
    explicit Library(std::unique_ptr<QLibrary> lib);
    std::unique_ptr<QLibrary> m_lib;
};

} // namespace platform
