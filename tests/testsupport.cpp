/*
 * Provides the helpers that the test suites share: paths into the source and build trees, reading
 * a file, running this test program again as a child, and scoped objects that change the system
 * while they live. Each scoped type makes its change in the constructor and undoes it in the
 * destructor. ReadOnlyMount and ImmutableFile store a refusal text and clear their stored path
 * when setup fails, so their destructors then undo nothing. StandInRenderer and ReadOnlyFolder
 * change state of the whole process or thread (PATH, capabilities), so nested instances must be
 * destroyed in reverse order of creation to restore the earlier values.
 */
#include "testsupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {
// ZT_SOURCE_DIR must expand to a string literal, because it is joined to "/" by literal
// concatenation; source("a/b") gives "<source dir>/a/b".
QString source(const QString &relative) { return QStringLiteral(ZT_SOURCE_DIR "/") + relative; }
// The result ends in a slash, so callers append a file name directly.
QString runtimeDir() { return QStringLiteral(ZT_RUNTIME_DIR "/"); }

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array, and the caller
    // cannot tell them apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ChildRun runThisProgram(const char *flag, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(flag), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // The child gets the same binary with no arguments; only the added variable tells its main()
    // to run the child's cases.
    child.start(QCoreApplication::applicationFilePath(), {});
    ChildRun run;
    // This is false on timeout or when the start failed. On timeout the child is still running
    // when `child` leaves scope, and QProcess's destructor then kills it.
    const bool finished = child.waitForFinished(timeoutMs);
    // After a timeout this holds only what the child had written so far.
    run.output = child.readAll();
    run.succeeded = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

// m_path keeps PATH as it was, so the destructor can put it back.
StandInRenderer::StandInRenderer(const QString &folder, const QString &body) : m_path(qgetenv("PATH"))
{
    QDir().mkpath(folder);
    QFile script(folder + QStringLiteral("/fop"));
    // The script writes JAVA_ARGS to java_args.txt, then `eval out=\${$#}` takes the last
    // argument. For "fop -xml a.xml -pdf b.pdf", $# is 4 and eval runs out=${4}, so $out is
    // "b.pdf".
    const QString text = QStringLiteral("#!/bin/sh\nprintf '%s' \"$JAVA_ARGS\" > '") + folder
        + QStringLiteral("/java_args.txt'\neval out=\\${$#}\n") + body + QStringLiteral("\n");
    // m_valid turns false when the open fails or the write returns -1.
    m_valid = script.open(QIODevice::WriteOnly) && script.write(text.toUtf8()) >= 0;
    script.close();
    // The owner execute bit lets the shell run the script when it finds it by a PATH lookup.
    m_valid = m_valid && script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    // The folder is put first, so this fop is found before any other fop on the path.
    qputenv("PATH", QFile::encodeName(folder) + ':' + m_path);
}

// This restores the saved value even if PATH was changed in the meantime.
StandInRenderer::~StandInRenderer() { qputenv("PATH", m_path); }

bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // An unreadable stat file means no such process, which counts as ended.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "pid (name) state ...": the name may hold blanks and brackets, the state follows the last ")".
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    // The state letter sits two bytes after the last ")", past the blank. Z is a zombie and X is
    // dead. Example: in "12 (a) b) Z 1", the last ")" is the one before " Z". A line with no ")"
    // counts as ended.
    return end < 0 || line.mid(end + 2, 1) == "Z" || line.mid(end + 2, 1) == "X";
}

namespace {
// The capabilities of the calling thread (a raw call: the suites need no capability library).
bool threadCapabilities(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3], bool set)
{
    // Version 3 of the header; pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // The same array is used both ways: capget fills it and capset applies it.
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

void setOverride(bool on)
{
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (!threadCapabilities(data, false))
        qFatal("capget failed");
    // CAP_DAC_OVERRIDE is below 32, so its bit is in data[0]. Only the effective set changes and
    // the permitted set is kept, so the thread can raise the capability again later.
    if (on)
        data[0].effective |= 1u << CAP_DAC_OVERRIDE;
    else
        data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    if (!threadCapabilities(data, true))
        qFatal("capset failed");
}
} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &path) : m_path(path)
{
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser))
        qFatal("cannot make %s read-only", qPrintable(path));
    // Root passes mode bits through CAP_DAC_OVERRIDE. Dropping it from this thread's effective set
    // makes the missing write bits apply to root as well.
    if (geteuid() == 0) {
        setOverride(false);
        m_overrideSetAside = true;
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // The override is raised first, so the thread returns to the state it had before the
    // constructor.
    if (m_overrideSetAside)
        setOverride(true);
    // This grants rwx to the owner; it does not restore the folder's earlier bits.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                                      | QFile::ExeUser);
}

namespace {
QString systemError(const char *what, int errnum)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errnum));
}

// The test's own mount namespace, made once: mounts made in it are gone when the test ends. Where
// the system gives none, mounts are made where the test runs and undone by their objects.
void ownMountNamespace()
{
    // A function-local static, so the lambda runs once per process. When unshare fails, the &&
    // skips the mount. Making "/" recursively private keeps later mounts from propagating out of
    // the new namespace.
    static const bool made = [] {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    // The result is unused: on failure, mounts go into the current namespace.
    Q_UNUSED(made);
}
} // namespace

ReadOnlyMount::ReadOnlyMount(const QString &folder) : m_folder(QFile::encodeName(folder))
{
    ownMountNamespace();
    // On failure the reason is kept and m_folder is cleared, so the destructor leaves the folder
    // alone.
    if (::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_refused = systemError("bind mount", errno);
        m_folder.clear();
        return;
    }
    // The bind itself ignores MS_RDONLY, so read-only needs this second remount with MS_BIND set.
    if (::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        m_refused = systemError("read-only remount", errno);
        ::umount2(m_folder.constData(), MNT_DETACH);
        m_folder.clear();
    }
}

ReadOnlyMount::~ReadOnlyMount()
{
    // MNT_DETACH unmounts even while files in the folder are open. Failure is fatal, because later
    // tests would find the folder still read-only.
    if (!m_folder.isEmpty() && ::umount2(m_folder.constData(), MNT_DETACH) != 0)
        qFatal("cannot unmount %s", m_folder.constData());
}

namespace {
// Sets or clears the immutable flag; 0 or the system's error.
int setImmutable(const QByteArray &path, bool on)
{
    // A read-only descriptor is enough for the flag ioctls.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int flags = 0;
    // The current flags are read first, so the set call changes FS_IMMUTABLE_FL alone and keeps
    // the other bits.
    int result = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    if (result == 0) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        result = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
    }
    ::close(fd);
    // This is the errno of the first step that failed, or 0. The descriptor is closed either way.
    return result;
}
} // namespace

ImmutableFile::ImmutableFile(const QString &path) : m_path(QFile::encodeName(path))
{
    // On failure the reason is kept and m_path is cleared, so the destructor skips clearing the
    // flag.
    if (const int error = setImmutable(m_path, true)) {
        m_refused = systemError("immutable flag", error);
        m_path.clear();
    }
}

ImmutableFile::~ImmutableFile()
{
    // Failure is fatal, because the file would stay unchangeable after the test.
    if (!m_path.isEmpty() && setImmutable(m_path, false) != 0)
        qFatal("cannot clear the immutable flag of %s", m_path.constData());
}

} // namespace testsupport

void testsupport::verifyDialogFits(QWidget *dialog)
{
    // The available geometry leaves out areas the system reserves, such as panels.
    const QRect area = dialog->screen()->availableGeometry();
    const QSize hint = dialog->sizeHint();
    QVERIFY(hint.isValid());
    // Minimum and maximum both equal to the hint means the dialog has a fixed size. A failed
    // QVERIFY or QCOMPARE returns from this function, so the checks after it are skipped.
    QCOMPARE(dialog->minimumSize(), hint);
    QCOMPARE(dialog->maximumSize(), hint);
    QCOMPARE(dialog->size(), hint);
    QVERIFY2(hint.width() <= area.width() && hint.height() <= area.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(hint.width()).arg(hint.height()).arg(area.width()).arg(area.height())));
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // Only visible direct children of the dialog are checked, since their geometry is in the
        // dialog's coordinates.
        if (!w->isVisible() || w->window() != dialog || w->parentWidget() != dialog)
            continue;
        QVERIFY2(dialog->rect().contains(w->geometry()), qPrintable(w->objectName()));
    }
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // Labels, buttons and line edits show text. When one is narrower than its minimum size
        // hint, its text is cut.
        const bool captioned = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w);
        if (captioned && w->isVisible())
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(w->objectName()));
    }
}
