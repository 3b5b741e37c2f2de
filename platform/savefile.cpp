#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

bool commitSaveFile(QSaveFile &file, QString *error)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

SaveResult saveWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](SaveResult result, const QFileDevice &file) {
        if (error)
            *error = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("scrittura incompleta");
        return result;
    };
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return fail(SaveResult::OpenFailed, file);
        if (file.write(bytes) != bytes.size() || !file.flush())
            return fail(SaveResult::WriteFailed, file);
        return SaveResult::Saved;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(SaveResult::OpenFailed, file);
    if (file.write(bytes) != bytes.size()) {
        fail(SaveResult::WriteFailed, file);
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return SaveResult::WriteFailed;
    }
    return commitSaveFile(file, error) ? SaveResult::Saved : SaveResult::WriteFailed;
}

} // namespace platform
