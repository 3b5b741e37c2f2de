#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {

// The system's common reasons, in Italian.
struct Reason {
    int errnum;
    const char *text;
};
constexpr Reason kReasons[] = {
    {ENOSPC, "spazio esaurito sul disco"},
    {EDQUOT, "spazio esaurito sul disco"},
    {EFBIG, "il file supera la dimensione consentita"},
    {EACCES, "non si hanno i permessi per scrivere in quella cartella"},
    {EPERM, "non si hanno i permessi per scrivere in quella cartella"},
    {EROFS, "il disco è di sola lettura"},
    {ENOENT, "la cartella non esiste"},
    {ENOTDIR, "la cartella non esiste"},
    {ENAMETOOLONG, "il nome del file è troppo lungo"},
    {EISDIR, "esiste una cartella con quel nome"},
    {EIO, "errore di lettura o scrittura del disco"},
};

} // namespace

QString failureReason(int errnum)
{
    for (const Reason &reason : kReasons)
        if (reason.errnum == errnum)
            return QString::fromUtf8(reason.text);
    return QStringLiteral("errore del sistema n. %1").arg(errnum);
}

QString failureReason(const QString &systemText)
{
    // Qt words an error of the system from its number: the number is found again by wording the
    // common ones the same way.
    for (const Reason &reason : kReasons)
        if (systemText == qt_error_string(reason.errnum))
            return QString::fromUtf8(reason.text);
    return QString();
}

QString failureReason(QFileDevice &file)
{
    if (const QString reason = failureReason(file.errorString()); !reason.isEmpty())
        return reason;
    // Qt keeps no reason for a write that came back short (a full disk, a file-size limit): one
    // more byte written straight to the file, which is being given up, gets it from the system.
    if (file.isOpen() && file.isWritable() && file.handle() >= 0) {
        const char probe = 0;
        errno = 0;
        if (::write(file.handle(), &probe, 1) < 0)
            return failureReason(errno);
    }
    switch (file.error()) {
    case QFileDevice::OpenError:
        return QStringLiteral("il file non può essere creato");
    case QFileDevice::RenameError:
        return QStringLiteral("il file non può prendere il suo nome");
    default:
        return QStringLiteral("errore di scrittura sul disco");
    }
}

bool commitSaveFile(QSaveFile &file, QString *error)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = failureReason(file);
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = failureReason(file);
        return false;
    }
    return true;
}

SaveResult saveWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](SaveResult result, QFileDevice &file) {
        if (error)
            *error = failureReason(file);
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
    if (commitSaveFile(file, error))
        return SaveResult::Saved;
    // Written whole, the file may still be refused its name (too long, for one) at the rename.
    return file.error() == QFileDevice::RenameError ? SaveResult::OpenFailed : SaveResult::WriteFailed;
}

} // namespace platform
