#pragma once
// Shared helpers of the test suites.
#include <QByteArray>
#include <QString>

class QWidget;

namespace testsupport {
// A path of the source tree, e.g. source("xslt/Quorvel_to_pdf.xsl").
QString source(const QString &relative);
// The folder where the build places run-time files (shared libraries, tools).
QString runtimeDir();
// The bytes of a file; empty when it cannot be read.
QByteArray fileBytes(const QString &path);

// This test program run again as a child, with the environment variable `flag` set to "1" (its
// main() then runs the child's cases): whether it ended in time, normally, with exit code 0, and
// what it wrote (standard error merged).
struct ChildRun {
    bool succeeded = false;
    QByteArray output;
};
ChildRun runThisProgram(const char *flag, int timeoutMs);

// A stand-in "fop" first on the search path while the object lives: a shell script in `folder` that
// keeps the Java options it is given (JAVA_ARGS) in "java_args.txt" beside itself, takes its last
// argument, the PDF it is asked for, as $out, and runs `body`.
class StandInRenderer {
public:
    StandInRenderer(const QString &folder, const QString &body);
    ~StandInRenderer();
    StandInRenderer(const StandInRenderer &) = delete;
    StandInRenderer &operator=(const StandInRenderer &) = delete;
    bool isValid() const { return m_valid; }

private:
    QByteArray m_path;
    bool m_valid = false;
};

// Whether the process is gone: ended, or ended and not yet reaped by whoever adopted it.
bool processEnded(qint64 pid);

// A folder that the calling thread cannot write into while the object lives: its write rights are
// taken away and, when the tests run as root, the thread sets aside its right to override them.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
    QString m_path;
    bool m_overrideSetAside = false;
};

// A folder made read-only as a disk mounted read-only is, while the object lives: a read-only bind
// mount of the folder on itself, in a mount namespace of the test's own where the system gives one
// (the mount then goes with the test whatever happens). Needs root; refused() says why it could
// not be made, empty when it was.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const QString &folder);
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount &) = delete;
    ReadOnlyMount &operator=(const ReadOnlyMount &) = delete;
    QString refused() const { return m_refused; }

private:
    QByteArray m_folder;
    QString m_refused;
};

// A file the system lets nobody change (the immutable flag of chattr +i) while the object lives;
// refused() says why the flag could not be set, empty when it was.
class ImmutableFile {
public:
    explicit ImmutableFile(const QString &path);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;
    QString refused() const { return m_refused; }

private:
    QByteArray m_path;
    QString m_refused;
};

// A shown dialog laid out to its content: its size fixed to its size hint, within the free area of
// its screen, and every visible part inside it with its text whole.
void verifyDialogFits(QWidget *dialog);
} // namespace testsupport
