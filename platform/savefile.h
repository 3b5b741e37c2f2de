#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace platform {

// Why a file could not be written, as the doctor reads it: the common reasons of the system (no
// space, no rights, a read-only disk, a missing folder, a name too long) in Italian. Every save
// path words its failures through it.
QString failureReason(int errnum);

// Why an existing `path` may not be replaced by a new file (a folder of that name, a file that may
// not be written, on a read-only disk among others); empty when nothing stands in the way, also
// when there is no such file yet.
QString replaceRefusal(const QString &path);

// Why a new file could not be saved as `path` (the reasons above, with the target's own refusals),
// found by making the file as a save does and giving it up at once; empty when it can be. Lets
// long work that ends in a save be refused before it starts.
QString saveRefusal(const QString &path);

// OpenFailed: the file could not be made under its name (a name the system refuses, a missing
// folder, no rights), also when that shows only as the finished file is put into place.
// WriteFailed: the bytes did not all reach the disk (a full disk).
enum class SaveResult { Saved, OpenFailed, WriteFailed };

// A new file that takes the place of `path` only once it is whole: it is written beside the target,
// in the same folder, and renamed over it by commit(). Until then the earlier file stays byte for
// byte, and a process killed meanwhile leaves nothing under the target's name. The file written
// beside has no name where the file system allows it; the name it gets on its way into place (or
// from the start) is the target's with a suffix, or a short one of its own when that one would be
// too long, so that every name the system accepts for the target can also be replaced. A replaced
// file keeps its rights.
// An existing target that is no regular file (a device, a pipe) cannot be replaced by a rename: it
// is written directly.
// Every failure keeps the system's reason: errorString() words it (failureReason).
class SaveFile : public QIODevice {
public:
    explicit SaveFile(const QString &path);
    ~SaveFile() override; // an open file not committed is discarded
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    // Only for writing.
    bool open(OpenMode mode) override;

    // Puts the new file in place of the target when every byte reached the disk; otherwise, and
    // when the rename is refused, discards it. Closes the device either way.
    bool commit();
    // Gives the new file up: the target stays as it was.
    void discard();
    void close() override { discard(); }
    bool isSequential() const override { return true; }

    // Where the last failure happened: OpenFailed for making the file or giving it its name.
    SaveResult failure() const { return m_failure; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool begin();
    bool fail(SaveResult failure, int errnum);
    void release();

    QString m_path;        // as given
    QByteArray m_target;   // the file that is replaced, its symbolic links followed
    QByteArray m_named;    // the name of the file beside the target, while it has one
    int m_fd = -1;
    bool m_direct = false; // a device or a pipe, written in place
    bool m_existed = false;
    unsigned m_mode = 0;   // the rights of the file replaced
    SaveResult m_failure = SaveResult::Saved;
    bool m_writeFailed = false;
};

// Replaces (or creates) the file with `bytes` through a SaveFile: on any failure the earlier file
// stays byte for byte, no partial file is left, and the reason (failureReason) is stored in *error
// when given.
SaveResult saveWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace platform
