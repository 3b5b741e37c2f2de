#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace platform {

// Commits a QSaveFile only when every byte reached the disk. QSaveFile::commit() alone can report
// success when its last buffered write failed (a full disk, a file-size limit), which would replace
// a good file with a cut one. On failure the temporary file is discarded, the earlier file stays as
// it was, and the reason is stored in *error when given.
// A write that meets a full disk may also return a short count without an error: callers compare
// the count of each write with the bytes they gave.
bool commitSaveFile(QSaveFile &file, QString *error = nullptr);

enum class SaveResult { Saved, OpenFailed, WriteFailed };

// Replaces (or creates) the file with `bytes` through a QSaveFile: on any failure the earlier file
// stays byte for byte, no partial file is left, and the reason is stored in *error when given.
// An existing target that is no regular file (a device, a pipe) cannot be replaced by a rename:
// it is written directly, and every byte is checked all the same.
SaveResult saveWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace platform
