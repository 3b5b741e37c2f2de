/*
 * Tests the registry-file reader: how it parses `.reg` text into keys and typed values, and how it
 * notices, at the next read, that the file behind `ZT_REGISTRY_FILE` changed. Each test writes a
 * file into one temporary folder, points the variable at it, and calls `registry::readString`,
 * `registry::value` or `registry::keyExists`. `init` clears the reader's cache before every test
 * and data row, so no test sees what another one read. The helpers fork child processes to confine
 * a reader to `read()` calls, to hold a SQLite write lock, and to list the descriptors this
 * process keeps open.
 */
#include "platform/registry.h"
#include "host/demo/hostbuilder.h"
#include "host/server/hostdatabase.h"
#include "platform/automation.h"
#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <atomic>
#include <csignal>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using registry::readString;

namespace {

// The only root these tests read; values stored under other roots must stay invisible through it.
const auto HKLM = RegistryRoot::LocalMachine;

// Every kind of value, comments, a continued hex value, a section of another root with the same key.
const char *const kFullFile =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "; written by hand\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow]\n"
    "\"debug\"=\"yes\"\n"
    "\"Quoted\"=\"say \\\"hi\\\" to C:\\\\H\\\\\"\n"
    "@=\"the default\"\n"
    "\"Count\"=dword:0000001f\n"
    "\"Blob\"=hex:01,ff,00\n"
    "\"Expand\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,5c,00,\\\n"
    "  78,00,00,00\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
    "\"Big\"=hex(b):01,00,00,00,00,00,00,00\n"
    "\"Città\"=\"Età\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow\\zt_gate]\n"
    "\"log\"=\"no\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Kelvardine-Fennrow]\n"
    "\"debug\"=\"from the user\"\n"
    "\"OnlyUser\"=\"x\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZELTRACO.EXE]\n"
    "\"Path\"=\"C:\\\\Zeltraco\\\\;C:\\\\Zeltraco\\\\bin\"\n";

// Makes the bytes of a UTF-16 file: the BOM followed by each code unit exactly as it sits in
// memory.
QByteArray utf16WithBom(const QString &text)
{
    // FF FE marks little-endian UTF-16, so the copied units match it only on a little-endian host.
    QByteArray out("\xFF\xFE");
    // Two bytes per `QChar`, so a string of 10 characters appends 20 bytes after the BOM.
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return out;
}

// Stamps a file back to a chosen time, so that a change can leave the modification time as it was.
void setTimes(const QString &path, const timespec &modified)
{
    // Access and modification times both get the stamp; the flag 0 follows a symbolic link to its
    // target.
    const timespec times[2] = {modified, modified};
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

// Reads the modification time to nanoseconds; the `stat` result is not checked, so a failed call
// returns the zeroed stamp.
timespec modifiedTime(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// `ZT_SOURCE_DIR` is a string literal joined at compile time, so fixtures are found from the
// source tree whatever the working folder is.
QString fixture(const QString &name) { return QStringLiteral(ZT_SOURCE_DIR "/tests/fixtures/registry/") + name; }

// How a test changes the file between two reads.
enum class Change { InPlace, ByRename, Removed, Created, ByOtherProcess, FolderMade, FolderLinkRepointed };

// In a child process that may make no system call but read() and its exit, reads the value `reads`
// times: an unchanged file is known by an empty read of the watch's queue, without looking at the
// file or its stamp.
enum class Reads { OnlyQueueReads, OtherSystemCalls, WrongValue, CannotTell };
// Returns `CannotTell` when the fork or the wait fails or the filter cannot be installed (exit 3).
// It returns `WrongValue` for exit 2 (the value was wrong before the filter) or exit 4 (some
// filtered read was wrong). A kill by SIGSYS means the reader made a call other than `read` or
// `exit_group`.
Reads readsInAChildWithOnlyQueueReads(const QString &key, const QString &name, const QString &expected, int reads)
{
    const pid_t child = fork();
    // Only this child runs under the filter; the test process keeps its own watch and can still
    // make any call.
    if (child == 0) {
        // The child's own first read makes it a watch of its own.
        registry::invalidateCache();
        if (registry::readString(RegistryRoot::LocalMachine, key, name) != expected)
            _exit(2);
        // Loads the call number: `exit_group` jumps one step ahead to ALLOW, `read` falls through
        // to ALLOW, and every other call reaches KILL_PROCESS. For example, a `stat` from a stamp
        // check ends the child with SIGSYS.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 1, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_read, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        };
        // The count is taken from the array, 5 instructions here, so adding a rule keeps the
        // program length right.
        sock_fprog program{sizeof filter / sizeof filter[0], filter};
        // An unprivileged process can install a filter only after setting no-new-privileges; if
        // either step fails, exit 3 reports that nothing can be told.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(3);
        int found = 0;
        for (int i = 0; i < reads; ++i)
            found += registry::readString(RegistryRoot::LocalMachine, key, name) == expected;
        // `_exit` leaves through `exit_group`, one of the two allowed calls, and skips exit
        // handlers that could make other calls.
        _exit(found == reads ? 0 : 4);
    }
    int status = 0;
    // Exit 3 is checked first, so a missing filter is never taken for a wrong value.
    if (child < 0 || waitpid(child, &status, 0) != child || (WIFEXITED(status) && WEXITSTATUS(status) == 3))
        return Reads::CannotTell;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return Reads::OnlyQueueReads;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
        return Reads::OtherSystemCalls;
    return Reads::WrongValue;
}

// True when built with AddressSanitizer, read from the GCC macro or from clang's `__has_feature`.
// The sanitizer's own calls would break the one-call filter.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Atomic because the signal handler increments it while the test thread reads it.
std::atomic<int> g_sigioCount{0};
// Only counts; a test that installs it expects the count to stay at zero.
void countSigio(int) { g_sigioCount.fetch_add(1); }

// The open descriptors of this process: how many are inotify queues, and which are armed to raise
// a signal when they become readable.
struct Descriptors {
    // Descriptors whose `/proc` link target names inotify, the form an inotify queue's anonymous
    // inode takes.
    int inotifyQueues = 0;
    // Each entry is written as "fd -> target" so a failure message can show what raises signals.
    QStringList signalling;
};
// Walks `/proc/self/fd` and asks `fcntl` for each descriptor's status flags; O_ASYNC marks a
// descriptor set to raise a signal when it becomes readable.
Descriptors openDescriptors()
{
    Descriptors found;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // System entries must be listed, because the entries under `/proc/self/fd` are links that
    // Files alone may not match.
    for (const QString &name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int fd = name.toInt(&number);
        if (!number)
            continue;
        const QString target = QFile::symLinkTarget(fds.filePath(name));
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0)
            continue; // the listing's own descriptor, closed meanwhile
        // One process may own several queues, so they are counted rather than flagged.
        if (target.contains(QLatin1String("inotify")))
            ++found.inotifyQueues;
        if (flags & O_ASYNC)
            found.signalling << name + QStringLiteral(" -> ") + target;
    }
    return found;
}

// A process holding the write lock of a SQLite database until the returned pipe is closed;
// -1 when it could not take it.
struct LockHolder {
    // The holder's pid, or -1 when no lock was taken; tests check it before relying on the lock.
    pid_t pid = -1;
    // The write end of the release pipe; its end-of-file is what lets the child exit and drop the
    // lock.
    int release = -1; // closing it ends the holder
};
// Uses two pipes: the child reports through `locked` that it holds the lock, then blocks on
// `release` until the parent closes its end. An empty holder means the open, the exclusive begin
// or the handshake failed.
LockHolder holdWriteLock(const QString &database)
{
    int locked[2], release[2];
    // If only the second pipe fails, the descriptors of the first stay open.
    if (pipe(locked) != 0 || pipe(release) != 0)
        return {};
    const pid_t child = fork();
    // The child closes the ends it does not use. Otherwise its own copy of the release write end
    // would keep it from ever seeing end-of-file.
    if (child == 0) {
        ::close(locked[0]);
        ::close(release[1]);
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
            || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(1);
        const char ok = 1;
        if (::write(locked[1], &ok, 1) != 1)
            _exit(1);
        char end;
        // Blocks until end-of-file, retrying only when a signal interrupts the read. The lock
        // lasts until the process exits.
        while (::read(release[0], &end, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    ::close(locked[1]);
    ::close(release[0]);
    char ok = 0;
    // The parent closed its copy of `locked[1]` first, so a child that dies before writing gives
    // end-of-file here instead of a read that blocks forever.
    const bool holding = child > 0 && ::read(locked[0], &ok, 1) == 1 && ok == 1;
    ::close(locked[0]);
    // On failure the release end is closed and the child is reaped, so no process or descriptor is
    // left behind.
    if (!holding) {
        ::close(release[1]);
        if (child > 0)
            waitpid(child, nullptr, 0);
        return {};
    }
    return {child, release[1]};
}

} // namespace

// QtTest runs each private slot as a test; a slot named `X_data` supplies the rows for `X`, and
// `init` and `cleanup` run around each row.
class TstRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyValueKind_data();
    void everyValueKind();
    void nonTextValuesThrow_data();
    void nonTextValuesThrow();
    void keysCaseInsensitiveWithSlashes_data();
    void keysCaseInsensitiveWithSlashes();
    void otherRootsIgnored();
    void regedit4AnsiFile();
    void deletions();
    void missingOrForeignFileHasNoKeys_data();
    void missingOrForeignFileHasNoKeys();
    void readOnlyFileIsRead();
    void changeOfSameSizeIsSeen_data();
    void changeOfSameSizeIsSeen();
    void changeSeenByTheNextRead_data();
    void changeSeenByTheNextRead();
    void unchangedFileReadWithOnlyAQueueRead();
    void watchTakesNoSignal();
    void hostLockWaitKeepsItsTimeoutWhileTheFolderChanges();
    void changeSeenAfterTheWatchingThreadEnded();
    void switchingFilesTakesEffect();
    void defaultPath();
    void otherEditorsFiles_data();
    void otherEditorsFiles();
    void deepKeysRefused_data();
    void deepKeysRefused();

private:
    // Writes bytes into the temporary folder and returns the full path; the default name is the
    // file `init` points the reader at.
    QString write(const QByteArray &content, const QString &name = QStringLiteral("registry.reg"));
    // One folder for the whole object: files and subfolders outlive single tests unless a test or
    // `cleanup` removes them.
    QTemporaryDir m_dir;
};

void TstRegistry::init()
{
    QVERIFY(m_dir.isValid());
    // Every test starts on the same absolute path, whether or not a file exists there yet.
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(m_dir.filePath(QStringLiteral("registry.reg"))));
    // Drops what an earlier test read and watched, so the first read of each test parses the file
    // again.
    registry::invalidateCache();
}

// Tests that switch to a relative name change the working folder, so it is set back here before
// the next test.
void TstRegistry::cleanup()
{
    QFile::remove(m_dir.filePath(QStringLiteral("registry.reg")));
    qunsetenv("ZT_REGISTRY_FILE");
    QDir::setCurrent(QStringLiteral(ZT_BINARY_DIR));
}

QString TstRegistry::write(const QByteArray &content, const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    // Gives the owner write permission again, so a file that `readOnlyFileIsRead` left read-only
    // can still be truncated.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(content);
    f.close();
    return path;
}

void TstRegistry::everyValueKind_data()
{
    QTest::addColumn<QByteArray>("content");
    // One text with three encodings: the reader has to find the same values whichever BOM and line
    // ends the file uses.
    const QString text = QString::fromUtf8(kFullFile);
    // The replace works on a copy, so the two UTF-8 rows keep LF line ends.
    QTest::newRow("UTF-16LE with BOM, CRLF") << utf16WithBom(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
}

void TstRegistry::everyValueKind()
{
    QFETCH(QByteArray, content);
    write(content);
    const QString key = QStringLiteral("SOFTWARE\\Kelvardine-Fennrow");

    QCOMPARE(readString(HKLM, key, QStringLiteral("debug")), QStringLiteral("yes"));
    // The file escapes the quotes and backslashes; the value must come back unescaped, with the
    // single trailing backslash kept.
    QCOMPARE(readString(HKLM, key, QStringLiteral("Quoted")), QStringLiteral("say \"hi\" to C:\\H\\"));
    // A null name stands for the default value that the file writes as `@`.
    QCOMPARE(readString(HKLM, key, QString()), QStringLiteral("the default"));
    QCOMPARE(readString(HKLM, key, QStringLiteral("Città")), QStringLiteral("Età"));
    QCOMPARE(readString(HKLM, key, QStringLiteral("missing")), std::nullopt);
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\Nobody"), QStringLiteral("debug")), std::nullopt);
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZELTRACO.EXE"),
                        QStringLiteral("Path")),
             QStringLiteral("C:\\Zeltraco\\;C:\\Zeltraco\\bin"));

    // `registry::value` gives the typed value that `readString` refuses for non-text kinds.
    const auto count = registry::value(HKLM, key, QStringLiteral("Count"));
    QVERIFY(count);
    QCOMPARE(count->kind, RegistryValue::Kind::Dword);
    // dword:0000001f is hexadecimal, so 0x1f = 31.
    QCOMPARE(count->dword, 31u);

    const auto blob = registry::value(HKLM, key, QStringLiteral("Blob"));
    QVERIFY(blob);
    QCOMPARE(blob->kind, RegistryValue::Kind::Binary);
    // The `type` field holds the registry type number that `hex(n)` writes; plain `hex:` is type
    // 3.
    QCOMPARE(blob->type, 3u);
    QCOMPARE(blob->bytes, QByteArray("\x01\xff\x00", 3));

    // A value continued over two lines, REG_EXPAND_SZ: a text, read as stored (not expanded).
    const auto expand = registry::value(HKLM, key, QStringLiteral("Expand"));
    QVERIFY(expand);
    QCOMPARE(expand->type, 2u);
    // 14 byte pairs on the first line plus 4 on the continued line make 18, so the continuation
    // was joined to the value.
    QCOMPARE(expand->bytes.size(), 18);
    // The 18 bytes are UTF-16; the trailing zero unit ends the text and is not part of the result.
    QCOMPARE(readString(HKLM, key, QStringLiteral("Expand")), QStringLiteral("%HOME%\\x"));

    QCOMPARE(registry::value(HKLM, key, QStringLiteral("Multi"))->type, 7u);
    QCOMPARE(registry::value(HKLM, key, QStringLiteral("Big"))->bytes.size(), 8);
    QCOMPARE(readString(HKLM, key + QStringLiteral("\\zt_gate"), QStringLiteral("log")), QStringLiteral("no"));
}

void TstRegistry::nonTextValuesThrow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("dword") << "Count";
    QTest::newRow("hex") << "Blob";
    QTest::newRow("hex(7) multi-string") << "Multi";
    QTest::newRow("hex(b) qword") << "Big";
}

// Multi-strings, qwords, dwords and binaries are not text, so `readString` throws for each of
// them. `hex(2)` is left out because it reads as text.
void TstRegistry::nonTextValuesThrow()
{
    QFETCH(QString, name);
    write(QByteArray(kFullFile));
    // The whole file is written, so the value exists and only its kind makes the read fail.
    QVERIFY_THROWS_EXCEPTION(Exception, readString(HKLM, QStringLiteral("SOFTWARE\\Kelvardine-Fennrow"), name));
}

void TstRegistry::keysCaseInsensitiveWithSlashes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("valueName");
    QTest::newRow("as written") << "SOFTWARE\\Kelvardine-Fennrow\\zt_gate" << "log";
    QTest::newRow("trailing slash") << "SOFTWARE\\Kelvardine-Fennrow\\zt_gate\\" << "log";
    QTest::newRow("leading slash") << "\\SOFTWARE\\Kelvardine-Fennrow\\zt_gate" << "log";
    QTest::newRow("other case") << "software\\KELVARDINE-fennrow\\ZT_GATE" << "LOG";
}

// Leading and trailing backslashes are dropped, and key and value names match regardless of case:
// all four rows reach the same "no".
void TstRegistry::keysCaseInsensitiveWithSlashes()
{
    QFETCH(QString, key);
    QFETCH(QString, valueName);
    write(QByteArray(kFullFile));
    // `keyExists` gets the same key form as `readString`, so both normalize the name alike.
    QVERIFY(registry::keyExists(HKLM, key));
    QCOMPARE(readString(HKLM, key, valueName), QStringLiteral("no"));
}

void TstRegistry::otherRootsIgnored()
{
    write(QByteArray(kFullFile));
    const QString key = QStringLiteral("SOFTWARE\\Kelvardine-Fennrow");
    QCOMPARE(readString(HKLM, key, QStringLiteral("debug")), QStringLiteral("yes"));
    // "OnlyUser" is written only in the current-user section, and HKLM must not see it.
    QCOMPARE(readString(HKLM, key, QStringLiteral("OnlyUser")), std::nullopt);
    // Parents of a section exist as keys of their own, as regedit makes them.
    QVERIFY(registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\Microsoft\\Windows")));
    QVERIFY(!registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\Microsoft\\Windowz")));
}

// The header alone decides the encoding: `REGEDIT4` means one byte per character, for quoted text
// and for hex(2) data, whose text ends with a single 00.
void TstRegistry::regedit4AnsiFile()
{
    // REGEDIT4 files are in the ANSI code page, hex(2) texts too.
    write(QByteArray("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n\"name\"=\"Et\xE0\"\r\n"
                     "\"exp\"=hex(2):43,3a,5c,e0,00\r\n"));
    // The byte after "Et" must come back as the character the comparison expects, not as invalid
    // UTF-8.
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\K"), QStringLiteral("name")), QStringLiteral("Età"));
    // Four bytes before the 00 terminator give a 4-character text.
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\K"), QStringLiteral("exp")), QStringLiteral("C:\\à"));
}

// Sections apply in file order: deleting a key also removes keys below it and later values placed
// under it. Deleting a value leaves its key in place.
void TstRegistry::deletions()
{
    write(QByteArray("Windows Registry Editor Version 5.00\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\n\"x\"=\"1\"\n\"y\"=\"2\"\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\C]\n\"z\"=\"3\"\n"
                     "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"w\"=\"lost\"\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\C]\n\"z\"=-\n"));
    // The deleted section still lists "w", yet the key must not come back from that value.
    QVERIFY(!registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\A")));
    QVERIFY(!registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\A\\B")));
    QVERIFY(registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\C")));
    // The key C still exists, as checked above; only its value z is gone.
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\C"), QStringLiteral("z")), std::nullopt);
}

void TstRegistry::missingOrForeignFileHasNoKeys_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("no header") << QByteArray("[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\n\"a\"=\"b\"\n");
}

// An empty row means no file: `cleanup` removed the previous one and nothing is written. The other
// row writes a file without a header, which must give no keys.
void TstRegistry::missingOrForeignFileHasNoKeys()
{
    QFETCH(QByteArray, content);
    if (!content.isEmpty()) {
        write(content);
        // The header check must emit this warning; the test expects it, so the warning does not
        // show up as unexpected output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not a registry file")));
    }
    QVERIFY(!registry::keyExists(HKLM, QStringLiteral("SOFTWARE\\K")));
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\K"), QStringLiteral("a")), std::nullopt);
}

// A file without write permission has to be read all the same; nothing here tries to write it.
void TstRegistry::readOnlyFileIsRead()
{
    const QString path = write(QByteArray(kFullFile));
    // The permission change must work, or the test would prove nothing about read-only files.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\Kelvardine-Fennrow"), QStringLiteral("debug")),
             QStringLiteral("yes"));
}

void TstRegistry::changeOfSameSizeIsSeen_data()
{
    QTest::addColumn<bool>("oldStamp");
    // Just written: the second write may fall on the same clock tick as the first.
    QTest::newRow("recent file, same modification time") << false;
    // Stamped long ago and stamped back to the same time after the change.
    QTest::newRow("old file, same modification time") << true;
}

// The old and new texts differ in three bytes but have the same size, and the stamp is set back
// after the rewrite. So size and modification time cannot tell the reader that the file changed.
void TstRegistry::changeOfSameSizeIsSeen()
{
    QFETCH(bool, oldStamp);
    const QByteArray before("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"debug\"=\"yes\"\n");
    QByteArray after = before;
    // "yes" and "off" have 3 characters each, so the file keeps its size.
    after.replace("\"yes\"", "\"off\"");
    const QString path = write(before);
    // The first row keeps the stamp of the first write; the second row uses a fixed stamp far in
    // the past.
    timespec stamp = modifiedTime(path);
    if (oldStamp) {
        stamp = {1577836800, 123456789}; // 2020-01-01
        setTimes(path, stamp);
    }
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("debug")), QStringLiteral("yes"));
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("debug")), QStringLiteral("yes"));

    write(after);
    // Setting the stamp back after the change is what makes size and stamp match the first
    // version.
    setTimes(path, stamp);
    // Checks the premise: if the sizes differed, the test would not exercise same-size detection.
    QCOMPARE(QFileInfo(path).size(), qint64(before.size()));
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("debug")), QStringLiteral("off"));
}

void TstRegistry::changeSeenByTheNextRead_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("relative");
    const QList<std::pair<const char *, Change>> changes{{"rewritten in place", Change::InPlace},
                                                        {"replaced by rename", Change::ByRename},
                                                        {"removed", Change::Removed},
                                                        {"created where it was missing", Change::Created},
                                                        {"written by another process", Change::ByOtherProcess},
                                                        {"its folder made after a read", Change::FolderMade},
                                                        {"its folder link re-pointed", Change::FolderLinkRepointed}};
    for (const auto &[label, change] : changes) {
        QTest::addRow("%s, watched", label) << change << false;
        // A relative name cannot be watched: the file is checked at every read instead.
        QTest::addRow("%s, named by a relative path", label) << change << true;
    }
}

// Each change happens between a cached read and the next read, and that next read must see it.
// Every change runs once with an absolute name, which is watched, and once with a relative name,
// which the reader checks at every read.
void TstRegistry::changeSeenByTheNextRead()
{
    QFETCH(Change, change);
    QFETCH(bool, relative);
    const QByteArray before("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"log\"=\"yes\"\n");
    QByteArray after = before;
    after.replace("\"yes\"", "\"off\"");
    // Two changes place the file in a subfolder: one made only after the first read, or one
    // reached through a symbolic link.
    const QString name = change == Change::FolderMade        ? QStringLiteral("later/registry.reg")
        : change == Change::FolderLinkRepointed ? QStringLiteral("link/registry.reg")
                                                : QStringLiteral("registry.reg");
    const QString path = m_dir.filePath(name);
    // The temporary folder outlives each row, so folders and the link from earlier rows are
    // removed before this one builds its own.
    for (const char *folder : {"later", "first", "second"})
        QDir(m_dir.filePath(QLatin1String(folder))).removeRecursively();
    QFile::remove(m_dir.filePath(QStringLiteral("link")));
    if (change == Change::FolderLinkRepointed) {
        // The settings reached through a link to one of two folders, as a deployment switches them.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("first")));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("second")));
        // The link target is relative, "first", so the link resolves inside the temporary folder.
        QVERIFY(QFile::link(QStringLiteral("first"), m_dir.filePath(QStringLiteral("link"))));
    }
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(path));
    // With the working folder set to the temporary folder, the bare name reaches the same file as
    // the absolute path.
    if (relative) {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        qputenv("ZT_REGISTRY_FILE", QFile::encodeName(name));
    }
    // For a file or folder that does not exist yet, the first reads must give no value, and the
    // change then creates it.
    const bool missing = change == Change::Created || change == Change::FolderMade;
    const std::optional<QString> first = missing ? std::nullopt : std::optional(QStringLiteral("yes"));
    if (first)
        write(before, name);
    // Read twice: the second read is served from what the first one kept.
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("log")), first);
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("log")), first);

    // The new content is written first under another name, where the rename and the copy take it
    // from.
    const QString next = write(after, QStringLiteral("next.reg"));
    std::optional<QString> expected = QStringLiteral("off");
    switch (change) {
    case Change::InPlace:
    case Change::Created:
        write(after);
        break;
    case Change::ByRename:
        // The rename puts a new file at the path in one step, so a watch kept on the old file
        // would miss it.
        QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
        break;
    case Change::Removed:
        QVERIFY(QFile::remove(path));
        expected = std::nullopt;
        break;
    case Change::ByOtherProcess:
        // The file is written by another process, and the reader must see it even though this
        // process did not write it.
        QCOMPARE(QProcess::execute(QStringLiteral("/bin/cp"), {next, path}), 0);
        break;
    case Change::FolderMade:
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("later")));
        write(after, name);
        break;
    case Change::FolderLinkRepointed:
        // The new text goes into the second folder while the link still points at the first, whose
        // file still says "yes".
        write(after, QStringLiteral("second/registry.reg"));
        // Making a new link and renaming it over the old one swaps the target in one step; the
        // path never stops resolving.
        QVERIFY(QFile::link(QStringLiteral("second"), m_dir.filePath(QStringLiteral("link.new"))));
        QCOMPARE(::rename(QFile::encodeName(m_dir.filePath(QStringLiteral("link.new"))).constData(),
                          QFile::encodeName(m_dir.filePath(QStringLiteral("link"))).constData()),
                 0);
        break;
    }
    // The second read after the change checks that the refreshed value is also what later reads
    // get.
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("log")), expected);
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("log")), expected);
}

// Starting from a cached read, 1,000 reads in a child confined to `read()` must all succeed when
// the file is watched. The same reads of a relative name must be killed, because checking a stamp
// takes another call.
void TstRegistry::unchangedFileReadWithOnlyAQueueRead()
{
    if (kAddressSanitizer)
        QSKIP("the address sanitizer's allocator maps memory of its own during the reads");
    write(QByteArray(kFullFile));
    const QString key = QStringLiteral("SOFTWARE\\Kelvardine-Fennrow\\zt_gate\\");
    QCOMPARE(readString(HKLM, key, QStringLiteral("log")), QStringLiteral("no"));
    // Opening and closing a queue here tells a missing inotify apart from a reader that took the
    // wrong path.
    const int queue = inotify_init1(IN_CLOEXEC);
    if (queue < 0)
        QSKIP("the system offers no file watches here");
    ::close(queue);
    const Reads watched = readsInAChildWithOnlyQueueReads(key, QStringLiteral("log"), QStringLiteral("no"), 1000);
    if (watched == Reads::CannotTell)
        QSKIP("no system call filter here");
    QCOMPARE(watched, Reads::OnlyQueueReads);
    // The child watched the file on its own: this process still hears of the next change.
    write(QByteArray(kFullFile).replace("\"log\"=\"no\"", "\"log\"=\"on\""));
    // The child's reads did not take the change events this process needs.
    QCOMPARE(readString(HKLM, key, QStringLiteral("log")), QStringLiteral("on"));
    // The same reads of a file that cannot be watched take its stamp each time.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // A relative name cannot be watched, so each read has to stat the file; the filter kills that
    // call with SIGSYS.
    qputenv("ZT_REGISTRY_FILE", "registry.reg");
    QCOMPARE(readsInAChildWithOnlyQueueReads(key, QStringLiteral("log"), QStringLiteral("on"), 1000),
             Reads::OtherSystemCalls);
}

// The watch reads its queue at each read and takes no signal: it arms no descriptor to raise one
// and installs no handler, so that other code of the process may do with SIGIO what it likes, and a
// change is still seen by the next read.
void TstRegistry::watchTakesNoSignal()
{
    // The reader must take no SIGIO: it installs no handler and arms no descriptor, and still sees
    // each change.
    const QByteArray before("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"v\"=\"a\"\n");
    write(before);
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("v")), QStringLiteral("a"));
    // Returns whichever handler field is in use, decided by SA_SIGINFO, so the comparisons work
    // for both handler forms.
    const auto handler = []() {
        struct sigaction current {};
        ::sigaction(SIGIO, nullptr, &current);
        return (current.sa_flags & SA_SIGINFO) ? reinterpret_cast<void *>(current.sa_sigaction)
                                                : reinterpret_cast<void *>(current.sa_handler);
    };
    // After a read the disposition must still be default or ignore: the reader installed nothing.
    QVERIFY(handler() == reinterpret_cast<void *>(SIG_DFL) || handler() == reinterpret_cast<void *>(SIG_IGN));

    // Other code's handler stays, and hears nothing while the file and its folder change.
    struct sigaction previous {};
    // The mask is empty and the flags are zero, so this is a plain handler that blocks no other
    // signals.
    struct sigaction counting {};
    sigemptyset(&counting.sa_mask);
    counting.sa_handler = countSigio;
    QCOMPARE(::sigaction(SIGIO, &counting, &previous), 0);
    // Restores the earlier disposition on every exit, including a failed comparison, so later
    // tests keep their SIGIO behaviour.
    const auto restore = qScopeGuard([&] { ::sigaction(SIGIO, &previous, nullptr); });
    g_sigioCount = 0;
    for (const char *value : {"b", "c", "d"}) {
        QByteArray after = before;
        after.replace("\"a\"", QByteArray("\"") + value + "\"");
        write(after);
        // Creating and removing another file in the same folder makes folder events that the watch
        // has to ignore.
        write("churn", QStringLiteral("other.tmp")); // another file of the folder
        QFile::remove(m_dir.filePath(QStringLiteral("other.tmp")));
        QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("v")), QString::fromLatin1(value));
    }
    // Zero counted signals shows that nothing the reader set up raised SIGIO while the file and
    // its folder changed.
    QCOMPARE(g_sigioCount.load(), 0);
    QCOMPARE(handler(), reinterpret_cast<void *>(countSigio));

    // The file was watched, not checked by its stamp, and no descriptor raises a signal.
    const Descriptors open = openDescriptors();
    // With no queue open, the test first checks whether inotify exists here at all; only then does
    // the missing queue count as a failure.
    if (open.inotifyQueues == 0) {
        const int queue = inotify_init1(IN_CLOEXEC);
        if (queue < 0)
            QSKIP("the system offers no file watches here");
        ::close(queue);
    }
    // An open queue shows that the changes were seen through a watch rather than by stamp.
    QVERIFY(open.inotifyQueues > 0);
    // On failure the message names every descriptor set to signal, with its target.
    QVERIFY2(open.signalling.isEmpty(), qPrintable(open.signalling.join(QStringLiteral(", "))));
}

// In the demo layout the host database and the settings file share a folder. Files made and removed
// there while the host waits for a lock another process holds must not cut the wait short: the host
// gives up only after its whole busy timeout (2,000 ms).
void TstRegistry::hostLockWaitKeepsItsTimeoutWhileTheFolderChanges()
{
    // The builder sits in a scope of its own; only the paths and the environment variable outlive
    // it.
    QString database, folder;
    {
        // Creates a demo installation under "host" in the temporary folder, with its database and
        // settings file side by side.
        hostdemo::HostBuilder builder(m_dir.filePath(QStringLiteral("host")));
        builder.setLogSwitch(false);
        builder.writeInstallation();
        database = builder.databasePath();
        folder = builder.folder();
        qputenv("ZT_REGISTRY_FILE", QFile::encodeName(builder.registryFile()));
    }
    // This thread reads the settings, as the window's thread does, and then waits for the database.
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\Kelvardine-Fennrow\\zt_gate"), QStringLiteral("log")),
             QStringLiteral("no"));

    // Another process holds the write lock until the guard below closes the release pipe.
    const LockHolder holder = holdWriteLock(database);
    QVERIFY2(holder.pid > 0, "no process could take the database's write lock");
    std::atomic<bool> stop{false};
    // Creates and removes up to 8 files in the shared folder about every 2 ms, for as long as the
    // host waits. The names are joined to `folder` with no separator, so `folder` must end in one.
    std::thread churn([&] {
        for (int i = 0; !stop; ++i) {
            const QString name = folder + QStringLiteral("churn%1.tmp").arg(i % 8);
            QFile file(name);
            if (file.open(QIODevice::WriteOnly))
                file.close();
            QFile::remove(name);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Stops and joins the thread first. The holder ends only once the release end is closed, so
    // closing comes before `waitpid`, which would otherwise block forever.
    const auto finish = qScopeGuard([&] {
        stop = true;
        churn.join();
        ::close(holder.release);
        waitpid(holder.pid, nullptr, 0);
    });

    // Opens the host's database on this same thread, which has already read the settings and so
    // owns the reader's watch.
    hostserver::Database host(database, false);
    QElapsedTimer waited;
    waited.start();
    bool busy = false;
    try {
        // Starting an immediate transaction needs the write lock, which the other process holds
        // with an exclusive transaction, so this call must give up with an error.
        host.exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const platform::AutomationError &) {
        busy = true;
    }
    const qint64 ms = waited.elapsed();
    QVERIFY2(busy, "the database was not locked");
    // 1,900 ms allows 100 ms of timer slack below the 2,000 ms timeout; a wait cut short by the
    // folder's churn fails this check.
    QVERIFY2(ms >= 1900, qPrintable(QStringLiteral("gave up after %1 ms").arg(ms)));

    // The settings are still followed.
    QVERIFY(QFile::remove(folder + QStringLiteral("registry.reg")));
    // Removing the settings file after all the churn must still show at the next read.
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\Kelvardine-Fennrow\\zt_gate"), QStringLiteral("log")),
             std::nullopt);
}

// A watch made by one thread serves the threads that read after it, also when that thread ended.
void TstRegistry::changeSeenAfterTheWatchingThreadEnded()
{
    // Uses a file of its own, so the watch is made at its first read here and not inherited from
    // an earlier test.
    const QString path = write("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"v\"=\"a\"\n",
                               QStringLiteral("threads.reg"));
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(path));
    std::optional<QString> first, second;
    // The first thread makes the watch and ends before anyone writes.
    std::thread([&] { first = readString(HKLM, QStringLiteral("S"), QStringLiteral("v")); }).join();
    QCOMPARE(first, QStringLiteral("a"));
    // A second thread rewrites the file and reads it, relying on the watch made by the thread that
    // already ended.
    std::thread([&] {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"v\"=\"b\"\n");
        f.close();
        second = readString(HKLM, QStringLiteral("S"), QStringLiteral("v"));
    }).join();
    QCOMPARE(second, QStringLiteral("b"));
}

void TstRegistry::switchingFilesTakesEffect()
{
    const QString a = write("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"v\"=\"a\"\n",
                            QStringLiteral("a.reg"));
    const QString b = write("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"v\"=\"b\"\n",
                            QStringLiteral("b.reg"));
    // The reader takes the file name from the environment at each read, so a change of the
    // variable needs no call to `invalidateCache`.
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(a));
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("v")), QStringLiteral("a"));
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(b));
    // `filePath` reports the variable's current value, unchanged.
    QCOMPARE(registry::filePath(), b);
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("v")), QStringLiteral("b"));
    QFile::remove(b);
    // Removing the second file shows that the reader follows the new file, not the first one it
    // read.
    QCOMPARE(readString(HKLM, QStringLiteral("S"), QStringLiteral("v")), std::nullopt);
}

void TstRegistry::defaultPath()
{
    qunsetenv("ZT_REGISTRY_FILE");
    // With the variable unset, the reader falls back to this fixed system path.
    QCOMPARE(registry::filePath(), QStringLiteral("/etc/kelvardine-fennrow/registry.reg"));
}

void TstRegistry::otherEditorsFiles_data()
{
    // A file of each kind another registry editor writes; a value is expected as a text, a
    // number (dword), bytes (hex), or missing (no value).
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    // The variant's type picks the check: QString compares text, an unsigned int compares a dword,
    // and anything else compares bytes.
    QTest::addColumn<QVariant>("expected");
    const QString ambulatorio = QStringLiteral("SOFTWARE\\Kelvardine-Fennrow\\Ambulatorio");
    const QString vendor = QStringLiteral("SOFTWARE\\Kelvardine-Fennrow");
    QTest::newRow("unicode, CR LF inside a text") << "line_break_in_text_unicode.reg" << ambulatorio << "Indirizzo"
                                                  << QVariant(QStringLiteral("Via Roma 1\r\n00100 Roma"));
    QTest::newRow("unicode, LF inside a text") << "line_break_in_text_unicode.reg" << ambulatorio << "Solo LF"
                                               << QVariant(QStringLiteral("prima\nseconda"));
    // A line feed is kept inside a value name as well as inside a value.
    QTest::newRow("unicode, LF inside a name") << "line_break_in_text_unicode.reg" << ambulatorio << "riga\nseconda"
                                               << QVariant(QStringLiteral("valore"));
    QTest::newRow("unicode, escaped backslash before n") << "line_break_in_text_unicode.reg" << ambulatorio
                                                         << "Percorso" << QVariant(QStringLiteral("C:\\Zeltraco\\new"));
    QTest::newRow("ANSI, CR LF inside a text") << "line_break_in_text_ansi.reg" << ambulatorio << "Nota"
                                               << QVariant(QStringLiteral("Città\r\nProvincia"));
    QTest::newRow("ANSI, escaped backslash before n") << "line_break_in_text_ansi.reg" << ambulatorio << "Percorso"
                                                      << QVariant(QStringLiteral("C:\\Zeltraco\\new"));
    // The two rows expect different values, so a trailing blank is part of a key's name and is not
    // trimmed.
    QTest::newRow("key ending in a blank") << "key_name_ends_in_blank.reg" << vendor + QStringLiteral(" ") << "debug"
                                           << QVariant(QStringLiteral("yes"));
    QTest::newRow("key without the blank") << "key_name_ends_in_blank.reg" << vendor << "debug"
                                           << QVariant(QStringLiteral("no"));
    // The row expects the key's value to still be readable after the section whose header has a
    // blank before the dash.
    QTest::newRow("blank before the deletion dash") << "blank_before_deletion_dash.reg"
                                                    << vendor + QStringLiteral("\\zt_gate") << "log"
                                                    << QVariant(QStringLiteral("yes"));
    QTest::newRow("comment after a dword") << "comment_after_dword_and_hex.reg" << vendor << "Count" << QVariant(31u);
    // The explicit length 3 keeps the trailing zero byte, which a C string would drop.
    QTest::newRow("comment after hex") << "comment_after_dword_and_hex.reg" << vendor << "Blob"
                                       << QVariant(QByteArray("\x01\xff\x00", 3));
    QTest::newRow("comment after a continued hex text") << "comment_after_dword_and_hex.reg" << vendor << "Expand"
                                                        << QVariant(QStringLiteral("%HOME%"));
    // Four nonzero bytes, so the length counted from the C string is 4.
    QTest::newRow("hex continued over a blank line") << "hex_continued_over_blank_line.reg" << vendor << "Blob"
                                                     << QVariant(QByteArray("\x01\x02\x03\x04"));
    QTest::newRow("value after a hex over a blank line") << "hex_continued_over_blank_line.reg" << vendor << "After"
                                                         << QVariant(QStringLiteral("still read"));
    // The file ends its lines with CR alone; texts, continued hex and later sections must all
    // still be parsed.
    QTest::newRow("CR line ends, text") << "cr_line_ends.reg" << vendor << "debug" << QVariant(QStringLiteral("yes"));
    QTest::newRow("CR line ends, continued hex") << "cr_line_ends.reg" << vendor << "Blob"
                                                 << QVariant(QByteArray("\x0a\x0b\x0c"));
    QTest::newRow("CR line ends, later key") << "cr_line_ends.reg" << vendor + QStringLiteral("\\zt_gate") << "log"
                                             << QVariant(QStringLiteral("yes"));
}

// Reads each fixture through the environment variable and checks that the value exists before
// comparing it by kind.
void TstRegistry::otherEditorsFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    QVERIFY(QFile::exists(fixture(file)));
    qputenv("ZT_REGISTRY_FILE", QFile::encodeName(fixture(file)));
    const auto value = registry::value(HKLM, key, name);
    QVERIFY2(value, qPrintable(name));
    // `typeId` is the variant's type as the data row built it: a QString, a `31u` unsigned, or a
    // QByteArray.
    switch (expected.typeId()) {
    case QMetaType::QString:
        QCOMPARE(readString(HKLM, key, name), expected.toString());
        break;
    case QMetaType::UInt:
        QCOMPARE(value->kind, RegistryValue::Kind::Dword);
        QCOMPARE(value->dword, expected.toUInt());
        break;
    // Byte rows must read as Binary kind, matching the bytes of plain `hex:` data.
    default:
        QCOMPARE(value->kind, RegistryValue::Kind::Binary);
        QCOMPARE(value->bytes, expected.toByteArray());
        break;
    }
}

void TstRegistry::deepKeysRefused_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("kept");
    QTest::newRow("512 levels, as deep as allowed") << 512 << true;
    QTest::newRow("513 levels") << 513 << false;
    QTest::newRow("16,000 levels") << 16000 << false;
}

// Builds a key whose depth comes from the row, followed by a shallow section. A key of 512 levels
// is kept; a deeper one is dropped with all its parents, and the later section is still read.
void TstRegistry::deepKeysRefused()
{
    QFETCH(int, depth);
    QFETCH(bool, kept);
    QStringList levels;
    for (int i = 0; i < depth; ++i)
        levels << QStringLiteral("k%1").arg(i % 10);
    const QString deep = levels.join(QLatin1Char('\\'));
    // The header line uses CRLF line ends; the deep key's section comes before the SOFTWARE\After
    // section.
    write((QStringLiteral("Windows Registry Editor Version 5.00\r\n"
                          "[HKEY_LOCAL_MACHINE\\%1]\r\n\"v\"=\"deep\"\r\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\After]\r\n\"v\"=\"read\"\r\n")
               .arg(deep))
              .toUtf8());
    // Exactly 512 levels is the largest depth that is kept, so 513 and 16,000 levels are both
    // refused.
    QCOMPARE(registry::keyExists(HKLM, deep), kept);
    QCOMPARE(readString(HKLM, deep, QStringLiteral("v")), kept ? std::optional(QStringLiteral("deep")) : std::nullopt);
    // A refused key brings no parents of its own; the rest of the file still counts.
    QCOMPARE(registry::keyExists(HKLM, QStringLiteral("k0")), kept);
    // Parsing goes on after a refused key, so the value that follows it is read in every row.
    QCOMPARE(readString(HKLM, QStringLiteral("SOFTWARE\\After"), QStringLiteral("v")), QStringLiteral("read"));
}

// Runs the tests without creating a GUI application; the moc include compiles this file's
// `Q_OBJECT` class.
QTEST_GUILESS_MAIN(TstRegistry)
#include "tst_registry.moc"
