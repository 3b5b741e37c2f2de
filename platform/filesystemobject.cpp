/*
 * registerFileSystemObject ties the ProgID to a factory of objects whose one method,
 * GetFileVersion, reads the version from a sidecar file.
 */
#include "platform/filesystemobject.h"

#include "platform/automation.h"

#include <QFile>

namespace platform {
namespace {

QString fileVersion(const QString &path)
{
    QFile sidecar(path + QStringLiteral(".version"));
    // A missing or unreadable sidecar gives an empty version.
    if (!sidecar.open(QIODevice::ReadOnly))
        return QString();
    // trimmed drops the line's newline and any blanks around it.
    return QString::fromUtf8(sidecar.readLine()).trimmed();
}

class FileSystemObject : public MethodTableDispatch {
public:
    FileSystemObject()
    {
        addMethod(QStringLiteral("GetFileVersion"), [](OleArgs &args) { return OleVariant(fileVersion(arg(args, 0).toString())); });
    }
};

} // namespace

void registerFileSystemObject()
{
    automation::registerProgId(QStringLiteral("Scripting.FileSystemObject"),
                               [] { return std::make_shared<FileSystemObject>(); });
}

} // namespace platform
