#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

namespace platform {

// Why a file could not be written, as the doctor reads it: the common reasons of the system (no
// space, no rights, a read-only disk, a missing folder, a name too long) in Italian. Every save
// path words its failures through these.
QString failureReason(int errnum);
// The same for the system's text of an error as Qt words it (QTemporaryDir::errorString(), ...);
// empty when it is none of the common ones.
QString failureReason(const QString &systemText);
// The same for a file whose open, write or commit failed: the reason behind its error. A write that
// came back short without one is asked once more of the system with one more byte, so call this
// only on a file whose content is being given up.
QString failureReason(QFileDevice &file);

// Commits a QSaveFile only when every byte reached the disk. QSaveFile::commit() alone can report
// success when its last buffered write failed (a full disk, a file-size limit), which would replace
// a good file with a cut one. On failure the temporary file is discarded, the earlier file stays as
// it was, and the reason (failureReason) is stored in *error when given.
// A write that meets a full disk may also return a short count without an error: callers compare
// the count of each write with the bytes they gave.
bool commitSaveFile(QSaveFile &file, QString *error = nullptr);

// OpenFailed: the file could not be made under its name (a name the system refuses, a missing
// folder, no rights), also when that shows only as the finished file is renamed into place.
// WriteFailed: the bytes did not all reach the disk (a full disk).
enum class SaveResult { Saved, OpenFailed, WriteFailed };

// Replaces (or creates) the file with `bytes` through a QSaveFile: on any failure the earlier file
// stays byte for byte, no partial file is left, and the reason (failureReason) is stored in *error
// when given.
// An existing target that is no regular file (a device, a pipe) cannot be replaced by a rename:
// it is written directly, and every byte is checked all the same.
SaveResult saveWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace platform
