#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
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

// An existing file that may not be written: the rights are the file's own, not the folder's.
QString existingFileReason(int errnum)
{
    if (errnum == EACCES || errnum == EPERM)
        return QStringLiteral("non si hanno i permessi per scrivere su quel file");
    return failureReason(errnum);
}

// The file a name stands for, its symbolic links followed, also to a target that does not exist yet.
QString finalTarget(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 128 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? path : file.filePath();
}

// Why the existing regular file `target` may not be replaced, as an errno; 0 when it may.
int replaceRefusal(const QByteArray &target, const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

QByteArray randomLetters(int count)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray letters(count, Qt::Uninitialized);
    for (char &c : letters)
        c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return letters;
}

// Makes something under a fresh name in the folder `prefix` (empty, or ending in "/"): the target's
// name with a suffix, or, when the system refuses that as too long, a short name of its own.
// Returns the name, or an empty one with the system's reason in *errnum.
QByteArray freshName(const QByteArray &prefix, const QByteArray &base, int *errnum,
                     const std::function<bool(const QByteArray &)> &make)
{
    for (const bool shortName : {false, true}) {
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QByteArray name = prefix + (shortName ? QByteArray(".") : base + '.') + randomLetters(6);
            if (make(name))
                return name;
            *errnum = errno;
            if (*errnum != EEXIST)
                break;
        }
        if (*errnum != ENAMETOOLONG)
            return QByteArray();
    }
    return QByteArray();
}

// An unnamed file is given a name through /proc.
bool unnamedFilesUsable() { return ::access("/proc/self/fd", X_OK) == 0; }

QByteArray procPath(int fd) { return "/proc/self/fd/" + QByteArray::number(fd); }

} // namespace

QString failureReason(int errnum)
{
    for (const Reason &reason : kReasons)
        if (reason.errnum == errnum)
            return QString::fromUtf8(reason.text);
    return QStringLiteral("errore del sistema n. %1").arg(errnum);
}

QString replaceRefusal(const QString &path)
{
    const QByteArray target = QFile::encodeName(finalTarget(path));
    struct stat st;
    if (path.isEmpty() || ::stat(target.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return QString();
    const int refusal = replaceRefusal(target, st);
    return refusal ? existingFileReason(refusal) : QString();
}

SaveFile::SaveFile(const QString &path) : m_path(path) {}

SaveFile::~SaveFile() { discard(); }

bool SaveFile::fail(SaveResult failure, int errnum)
{
    m_failure = failure;
    setErrorString(failureReason(errnum));
    return false;
}

bool SaveFile::open(OpenMode mode)
{
    if (isOpen())
        return false;
    if (!(mode & WriteOnly) || (mode & (ReadOnly | Append))) {
        setErrorString(QStringLiteral("il file si apre solo per scriverlo"));
        return false;
    }
    return begin();
}

bool SaveFile::begin()
{
    m_failure = SaveResult::Saved;
    m_writeFailed = false;
    m_direct = false;
    m_named.clear();
    if (m_path.isEmpty())
        return fail(SaveResult::OpenFailed, ENOENT);
    m_target = QFile::encodeName(finalTarget(m_path));
    struct stat st;
    m_existed = ::stat(m_target.constData(), &st) == 0;
    // A name the system refuses (too long, a file in place of a folder) shows here already.
    if (!m_existed && errno != ENOENT)
        return fail(SaveResult::OpenFailed, errno);
    if (m_existed && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        m_direct = true;
        m_fd = ::open(m_target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return fail(SaveResult::OpenFailed, errno);
        return QIODevice::open(WriteOnly | Unbuffered);
    }
    if (m_existed) {
        if (const int refusal = replaceRefusal(m_target, st)) {
            m_failure = SaveResult::OpenFailed;
            setErrorString(existingFileReason(refusal));
            return false;
        }
    }
    // A replaced file keeps its rights; until then the new one is the owner's only.
    m_mode = m_existed ? unsigned(st.st_mode & 0777) : 0;
    const mode_t createMode = m_existed ? 0600 : 0666;
    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray folder = m_target.left(slash + 1);
    if (unnamedFilesUsable()) {
        m_fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
        // Not every file system makes unnamed files: a named one does as well.
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fail(SaveResult::OpenFailed, errno);
    }
    if (m_fd < 0) {
        int refused = 0;
        m_named = freshName(folder, m_target.mid(slash + 1), &refused, [this, createMode](const QByteArray &name) {
            m_fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, createMode);
            return m_fd >= 0;
        });
        if (m_named.isEmpty())
            return fail(SaveResult::OpenFailed, refused);
    }
    if (m_existed)
        ::fchmod(m_fd, m_mode);
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SaveFile::writeData(const char *data, qint64 size)
{
    if (m_fd < 0 || m_writeFailed)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(qMin<qint64>(size - done, qint64(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A short count is followed by the write that tells why; none at all is a fault of the disk.
            m_writeFailed = true;
            fail(SaveResult::WriteFailed, n < 0 ? errno : EIO);
            return -1;
        }
        done += n;
    }
    return done;
}

void SaveFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_named.isEmpty())
        ::unlink(m_named.constData());
    m_named.clear();
}

void SaveFile::discard()
{
    release();
    // Closing keeps the reason of a failure.
    const QString reason = errorString();
    if (isOpen())
        QIODevice::close();
    setErrorString(reason);
}

bool SaveFile::commit()
{
    if (!isOpen() || m_fd < 0)
        return false;
    const auto failAndDiscard = [this](SaveResult failure, int errnum) {
        discard();
        return fail(failure, errnum);
    };
    if (m_writeFailed) {
        discard();
        return false;
    }
    if (m_direct) {
        const int closed = ::close(m_fd) == 0 ? 0 : errno;
        m_fd = -1;
        discard();
        return closed == 0 || closed == EINTR || fail(SaveResult::WriteFailed, closed);
    }
    // The bytes are on the disk before the name moves to them. A file system that cannot tell
    // (EINVAL, EROFS for special files) says nothing about the bytes.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        return failAndDiscard(SaveResult::WriteFailed, errno);
    if (!m_named.isEmpty()) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            return failAndDiscard(SaveResult::WriteFailed, errno);
    } else {
        const QByteArray proc = procPath(m_fd);
        // A new target takes the name straight away; one that exists is replaced through a name
        // beside it.
        if (!m_existed) {
            if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, m_target.constData(), AT_SYMLINK_FOLLOW) == 0) {
                discard();
                return true;
            }
            if (errno != EEXIST)
                return failAndDiscard(SaveResult::OpenFailed, errno);
        }
        const qsizetype slash = m_target.lastIndexOf('/');
        int refused = 0;
        m_named = freshName(m_target.left(slash + 1), m_target.mid(slash + 1), &refused, [&proc](const QByteArray &name) {
            return ::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
        });
        if (m_named.isEmpty())
            return failAndDiscard(SaveResult::OpenFailed, refused);
        ::close(m_fd);
        m_fd = -1;
    }
    if (::rename(m_named.constData(), m_target.constData()) != 0)
        return failAndDiscard(SaveResult::OpenFailed, errno);
    m_named.clear();
    discard();
    return true;
}

QString saveRefusal(const QString &path)
{
    SaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.discard();
        return QString();
    }
    return file.errorString();
}

SaveResult saveWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    SaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return SaveResult::Saved;
    file.discard();
    if (error)
        *error = file.errorString();
    return file.failure() == SaveResult::Saved ? SaveResult::WriteFailed : file.failure();
}

} // namespace platform
