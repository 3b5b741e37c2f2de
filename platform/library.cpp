#include "platform/library.h"

#include "platform/sysenv.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace platform {

Library::Library(std::unique_ptr<QLibrary> lib) : m_lib(std::move(lib)) {}

// Windows keeps a loaded library until the process ends unless asked: so do we.
Library::~Library() = default;

QString Library::sharedObjectName(const QString &dllName)
{
    const QString path = QString(dllName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(cut + 1);
    QString name = path.mid(cut + 1);
    if (name.endsWith(QLatin1String(".so")))
        return path;
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        name.chop(4);
    return folder + QStringLiteral("lib") + name + QStringLiteral(".so");
}

std::unique_ptr<Library> Library::load(const QString &dllName, QString *errorString)
{
    const QString soName = sharedObjectName(dllName);
    auto lib = std::make_unique<QLibrary>();
    if (soName.contains(QLatin1Char('/'))) {
        // A name with a folder: that folder only, a relative one taken from the current folder.
        const QString file = QDir(currentDirectory()).absoluteFilePath(soName);
        if (!QFileInfo::exists(file)) {
            if (errorString)
                *errorString = QStringLiteral("%1: no such library").arg(file);
            return nullptr;
        }
        lib->setFileName(file);
    } else {
        // A bare name: the current folder, the program's folder, then the system search.
        lib->setFileName(soName);
        for (const QString &dir : {currentDirectory(), programDirectory()}) {
            if (QFileInfo::exists(dir + soName)) {
                lib->setFileName(dir + soName);
                break;
            }
        }
    }
    if (!lib->load()) {
        if (errorString)
            *errorString = lib->errorString();
        return nullptr;
    }
    if (errorString)
        errorString->clear();
    return std::unique_ptr<Library>(new Library(std::move(lib)));
}

void *Library::symbol(const char *name) const { return reinterpret_cast<void *>(m_lib->resolve(name)); }

QString Library::fileName() const { return m_lib->fileName(); }

} // namespace platform
