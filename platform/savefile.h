#pragma once

#include <QSaveFile>
#include <QString>

namespace platform {

// Commits a QSaveFile only when every byte reached the disk. QSaveFile::commit() alone can report
// success when its last buffered write failed (a full disk, a file-size limit), which would replace
// a good file with a cut one. On failure the temporary file is discarded, the earlier file stays as
// it was, and the reason is stored in *error when given.
bool commitSaveFile(QSaveFile &file, QString *error = nullptr);

} // namespace platform
